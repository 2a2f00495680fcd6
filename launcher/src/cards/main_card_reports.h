// The bug reports card: the engine's reports, newest first, with what a
// player can do with each (replay its save, zip it, open the prefilled bug
// form, open its folder, move it to the bin), and the crash-report switch.
// The card keeps no state and changes nothing but the switch: it fills a
// ReportAction that its caller carries out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main_actions.h"
#include "main_card_widgets.h"
#include "main_rows.h"
#include "main_textures.h"

namespace vxl {

// What the card is handed for one frame.
struct ReportsCardInputs {
  std::uint8_t lang = 0;
  bool* crash_report = nullptr;  // the game settings' value, edited in place
  std::span<const ReportRow> rows;  // the first five reports
  std::size_t more = 0;             // reports beyond those listed
  // The location picture of each row; none without a location or picture.
  std::span<const std::optional<TextureRef>> pictures;
  std::optional<std::filesystem::path> pending_delete;
  std::optional<ReportAction>* action = nullptr;  // empty on entry
  bool can_replay = false;
  std::optional<std::pair<bool, std::string>> status;
};

struct ReportButton {
  std::string label;
  std::string hover;  // empty: no hover text
  ButtonLook style = ButtonLook::Plain;
  ReportAction action;
};

struct ReportRowView {
  std::string kind;
  std::string date_line;  // the date, and " · lieu n" with a location
  std::optional<std::string> comment_line;
  // Right to left: the first button sits at the right edge.
  std::vector<ReportButton> buttons;
};

// Everything the card shows, as text, in drawing order.
struct ReportsCardView {
  std::string title;
  std::string hint;
  std::string crash_label;
  std::string crash_hover;
  std::optional<std::string> empty;  // "Aucun rapport."
  std::vector<ReportRowView> rows;
  std::optional<std::string> more;  // "+ 3 autres"
  std::string open_folder;
  std::string refresh;
};

// The comment as the row shows it: in guillemets, cut after 60 characters
// (not bytes) with an ellipsis.
std::string report_comment_text(std::string_view comment);

ReportsCardView reports_view(const ReportsCardInputs& in);

// Draws the card body in the current layout.
void reports_card(const ReportsCardInputs& in);

}  // namespace vxl
