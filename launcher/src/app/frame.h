// The window around the cards: the header with its slideshow, title and
// choosers, the top bar with the status row and its right-hand group, the
// log panel and the central panel holding the main page. Each bar is a
// panel of the cards layer; here its view is made from the app record, the
// pictures and workers it needs are prepared, and what it returns is
// carried out.
#pragma once

#include <cstdint>

#include "header_panel.h"
#include "log_panel.h"
#include "app.h"
#include "status_panel.h"

namespace vxl {

// The log panel's default height, in points.
inline constexpr float kLogDefaultHeight = 180.0f;

// Asks for the header's HD pictures when what they are made from changed
// (called before the header each frame). They are decoded on a worker (a
// large picture takes most of a second): the header goes on with what it
// shows until the new ones are posted.
void refresh_hd_backdrops(LauncherApp& app);
// Makes the header's shade texture for the header spanning rows `top` to
// `bottom`, when the window makes textures and the one there is was made
// for other rows.
void prepare_header_shade(PicturesPart& pictures, float top, float bottom);

// The panels' views, made from the record.
HeaderView header_view(const LauncherApp& app, float width);
StatusView status_view(const LauncherApp& app);
LogView log_view(const LauncherApp& app);

// What the panels return, carried out.
void carry_out_header_action(LauncherApp& app, const HeaderAction& action);
void carry_out_status_action(LauncherApp& app, const StatusAction& action);
void carry_out_log_action(LauncherApp& app, const LogAction& action);

// The panels, in the order the frame adds them.
void frame_header(LauncherApp& app, float width);
void frame_top_bar(LauncherApp& app);
void frame_log(LauncherApp& app);
void central_panel(LauncherApp& app);

// The Stop action of the status bar: no further step, the running step's
// process group ended, nothing opened after the job.
void stop_running_job(LauncherApp& app);

// The menu track follows the interface language.
void music_follow_language(MusicPlayer& music, std::uint8_t lang);

}  // namespace vxl
