// What the window frame shows, worked out without drawing: the status items,
// the log's line colours, the header's clock and slideshow, its HD key, and
// the top bar's reserved-slot decision.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs.h"
#include "mods.h"
#include "settings_game.h"
#include "version_repo.h"
#include "version_requirements.h"

namespace vxl {

// One dot of the status bar, or a spinner while its answer is awaited.
struct StatusItem {
  bool ok = false;
  std::string label;
  bool checking = false;
};

// The three dots: game folder, requirements, build. The game's is the
// checking state until a report answers `game_path`, the box's text, when
// a check can run (`can_check`: the project root is known).
std::vector<StatusItem> status_items(const RequirementsReport& report, std::string_view game_path,
                                     bool can_check, std::uint8_t lang);
// The "update available" mark.
bool update_mark_shown(bool launcher_rebuilt, const std::optional<UpdateInfo>& info);
// The running job's label in the interface language.
std::string job_label_text(JobKind job, std::uint8_t lang);

// The running job's part of the status row: spinner, label, progress and
// Stop. It follows the status items when their row has room for it, else
// takes a row of its own; on that row the label gives way first (cut, whole
// on hover), then the progress bar. Widths in pixels; `items_width` is what
// the status items take from the row's start.
struct JobRowWidths {
  float row = 0.0f;
  float items = 0.0f;
  float spacing = 0.0f;
  float spinner = 0.0f;
  float label = 0.0f;
  float progress = 0.0f;
  float stop = 0.0f;
  float ellipsis = 0.0f;  // of "…" alone: the least a cut label keeps
};
struct JobRowPlan {
  bool own_row = false;
  float label_room = 0.0f;  // the label is cut when this is less than its width
  float progress = 0.0f;
};
JobRowPlan plan_job_row(const JobRowWidths& w);

// The header's shade: 32 bands from 35 % of the header's height down to its
// bottom, band k (0..31) in (20, 17, 36) at the alpha below.
std::uint8_t shade_band_alpha(int k);
// The bands' edges for a header spanning rows `top` to `bottom`, on whole
// pixel rows: band k covers rows [edge[k], edge[k + 1]). Bands that met
// between rows, or reached into the next, would darken a row twice and
// stripe the picture; on whole rows each row is as dark as the one above or
// darker.
using ShadeBandEdges = std::array<int, 33>;
ShadeBandEdges shade_band_edges(float top, float bottom);
// The same shade as one alpha per pixel row: row `first_row + i` gets
// `alpha[i]`, its band's.
struct ShadeRows {
  int first_row = 0;
  std::vector<std::uint8_t> alpha;
};
ShadeRows shade_rows(float top, float bottom);

// Where the header's title logo and its two chooser rows go, in points from
// the header's top left. A row (label, flag, combo box) is right-aligned 10
// from the header's right edge, at most 250 wide: the language row 10 below
// the top, the interface-scale row 34 lower, each 28 high. The logo, centred,
// its top 18 below the header's, is scaled by min(0.62 × width / its width,
// 150 / its height), and shrunk further, keeping its proportions, to keep a
// gap of 12 from the rows, whose labels would otherwise run over it in a
// narrow window. Sizes are points times `zoom`.
struct HeaderBox {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};
struct HeaderPlaces {
  HeaderBox lang, scale, logo;  // logo: empty without a logo picture
};
HeaderPlaces header_places(float width, float zoom, float lang_row, float scale_row, float logo_w, float logo_h);
// What the header's chooser labels are drawn on: a plate of the bars' colour,
// so that they read on the brightest backdrop (contrast above 4.5:1).
inline constexpr std::uint8_t kLabelPlateRgba[4] = {14, 12, 26, 210};

// The colour class of a log line.
enum class LogColour : std::uint8_t { Normal, Yellow, Red };
LogColour log_line_color(std::string_view line);

// The header clock: records input, and animates only with focus, no game
// running and input in the last minute. True when it animates (the clock
// then follows `now`, and a repaint is due in 40 ms).
bool advance_header_clock(double now, bool had_input, bool focused, bool game_running, double& last_input_time,
                          float& header_clock);

// The slideshow at a clock value for n > 0 pictures.
struct SlideFrame {
  std::size_t index = 0;   // the picture shown
  float focus = 0.0f;      // its horizontal focus point
  float fade = 0.0f;       // opacity of the next picture over it, 0 = none
  std::size_t next = 0;
  float next_focus = 0.0f;
};
SlideFrame slideshow_at(float clock, std::size_t n);

// The header's HD flag and key; the key changes whenever the HD backdrops
// must be read again.
bool header_hd_flag(const GameSettings& gs);
std::string header_hd_key(const std::optional<std::filesystem::path>& art_game_dir, bool hd_flag,
                          const std::vector<std::string>& disabled, const std::vector<std::string>& mod_keys,
                          std::string_view code);
// Whether the HD texture replaces backdrop pictures in this frame.
bool header_uses_hd(const GameSettings& gs);

// The top bar's reserved slot: the decision for the next frame from this
// frame's free width and measured slot width. True when the stored values
// change (a repaint is then due).
bool update_slot_fit(float free_width, float measured_width, float& stored_width, bool& stored_fit);

// The interface-scale chooser's closed text and its choices.
std::string ui_scale_text(std::uint32_t ui_scale);
inline constexpr std::uint32_t kUiScales[] = {0, 80, 90, 100, 110, 125, 150, 175, 200};

}  // namespace vxl
