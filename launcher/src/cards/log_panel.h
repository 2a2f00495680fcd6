// The log panel: its title, Clear and Copy, and the lines in their colours,
// kept at the bottom while the view is there. The panel changes nothing: it
// returns what was clicked, which its caller carries out.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

namespace vxl {

namespace log_act {
struct Clear {};
struct Copy {};  // every line, to the clipboard
}  // namespace log_act
using LogAction = std::variant<log_act::Clear, log_act::Copy>;

struct LogView {
  std::string title;
  std::string clear;
  std::string copy;
  std::span<const std::string> lines;
};

// Draws the panel's content at the cursor; returns what was clicked.
std::optional<LogAction> log_panel(const LogView& view);

}  // namespace vxl
