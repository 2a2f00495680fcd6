// The window around the cards: the header with its slideshow, title and
// choosers, the top bar with the status row and its right-hand group, the
// log panel and the central panel holding the main page.
#pragma once

#include <cstdint>

#include "main_app.h"

struct ImDrawList;
struct ImVec2;

namespace vxl {

// The header's height and the log panel's default height, in points.
inline constexpr float kHeaderHeight = 220.0f;
inline constexpr float kLogDefaultHeight = 180.0f;

// Asks for the header's HD pictures when what they are made from changed
// (called by the header each frame). They are decoded on a worker (a large
// picture takes most of a second): the header goes on with what it shows
// until the new ones are posted.
void refresh_hd_backdrops(LauncherApp& app);

// The panels, in the order the frame adds them.
void header_panel(LauncherApp& app, float width);
void top_bar(LauncherApp& app);
// Where the status row's items end: on its first row, and on the job's own
// row when the job gave way to a second one (then the same as the first).
struct StatusRows {
  float first_end = 0.0f;
  float last_end = 0.0f;
  float first_y = 0.0f;
  float last_y = 0.0f;
};
StatusRows status_bar(LauncherApp& app);
void status_bar_right_group(LauncherApp& app);
void support_footer(std::uint8_t lang);
void log_panel(LauncherApp& app);
void central_panel(LauncherApp& app);

// The header's shade over [a, b]: one quad over a texture of its pixel rows
// when the window makes textures, else its 32 bands.
void paint_header_shade(PicturesPart& pictures, ImDrawList* dl, ImVec2 a, ImVec2 b);
void paint_shade_bands(ImDrawList* dl, ImVec2 a, ImVec2 b);

// The two choosers of the header.
void language_combo(SetupPart& setup, GamePart& game);
void ui_scale_combo(SetupPart& setup);

// The Stop action of the status bar: no further step, the running step's
// process group ended, nothing opened after the job.
void stop_running_job(LauncherApp& app);

// The menu track follows the interface language.
void music_follow_language(MusicPlayer& music, std::uint8_t lang);

// The donation page of the project's author, and its short form for the
// hover text.
inline constexpr const char* kSupportUrl = "https://ko-fi.com/vexwoldrecomp";
inline constexpr const char* kSupportShort = "ko-fi.com/vexwoldrecomp";
inline constexpr const char* kAuthorName = "the VexwoldRecomp team";

}  // namespace vxl
