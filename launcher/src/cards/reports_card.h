// The bug reports card: the engine's reports, newest first, with what a
// player can do with each (replay its save, zip it, open the prefilled bug
// form, open its folder, move it to the bin), and the crash-report switch.
// The card keeps no state and changes nothing: it returns the ReportAction
// clicked (the switch's too), which its caller carries out.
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

#include "card_rows.h"
#include "card_actions.h"
#include "card_widgets.h"
#include "rows.h"
#include "textures.h"

namespace vxl {

// What the card is handed for one frame.
struct ReportsCardInputs {
  std::uint8_t lang = 0;
  bool crash_report = false;  // the game settings' value
  std::span<const ReportRow> rows;  // the first five reports
  std::size_t more = 0;             // reports beyond those listed
  // The location picture of each row; none without a location or picture.
  std::span<const std::optional<TextureRef>> pictures;
  std::optional<std::filesystem::path> pending_delete;
  bool can_replay = false;
  StatusLine status;
};

using ReportButton = CardButton<ReportAction>;

struct ReportRowView {
  std::string id;  // the report's folder: every row repeats the same labels
  std::optional<TextureRef> picture;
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
  bool crash_report = false;  // the switch's state
  std::optional<std::string> empty;  // "Aucun rapport."
  std::vector<ReportRowView> rows;
  std::optional<std::string> more;  // "+ 3 autres"
  std::string open_folder;
  std::string refresh;
  ShownLine status;  // worded in the view's language
};

// The comment as the row shows it: in guillemets, cut after 60 characters
// (not bytes) with an ellipsis.
std::string report_comment_text(std::string_view comment);

ReportsCardView reports_view(const ReportsCardInputs& in);

// Draws the card body in the current layout; returns what was clicked.
std::optional<ReportAction> reports_card(const ReportsCardView& v);

}  // namespace vxl
