// The left column of the main page: the set-up view (the three numbered
// set-up cards) or the normal view (summary, updates, preview, saves,
// F12-menu saves, bug reports). It hands each card what it shows and
// carries out the action the card returns, in the same frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app.h"

namespace vxl {

// What every card of the column is told this frame.
struct ColumnFlags {
  bool busy = false;  // a job or the requirements check runs
  // The engine can start on a save now; the saves card gets it without the
  // game-running condition (its body is disabled while the game runs).
  bool can_play = false;
  bool can_play_saves = false;
  std::string_view version_code = "fr";  // of the recognised version
  std::string_view version_name = "?";
};
ColumnFlags column_flags(const LauncherApp& app);

// The set-up view is shown until the player leaves it (undecided counts as
// set-up).
bool shows_setup_view(const SetupPart& setup);
// The updates card goes right under the summary when a rebuilt launcher
// waits or the repository has news; otherwise it comes last.
bool updates_on_top(const UpdatesPart& updates);

enum class ColumnCard : std::uint8_t {
  SetupGame,
  SetupRequirements,
  SetupBuild,
  Updates,
  Summary,
  Preview,
  Saves,
  F12Saves,
  Reports,
};
// The cards of this frame, top to bottom.
std::vector<ColumnCard> column_cards(const SetupPart& setup, const UpdatesPart& updates,
                                     const PicturesPart& pictures);

// The F12-menu saves listed: six, or all of them when asked.
std::size_t f12_listed_count(std::size_t total, bool show_all);
// The reports beyond the five listed.
std::size_t reports_further(std::size_t total);

// The updates card in its frame, and what it asked for carried out.
void updates_section(LauncherApp& app);

// Draws the column for one frame.
void section_column(LauncherApp& app);

}  // namespace vxl
