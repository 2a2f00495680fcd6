// The per-frame update: drains the worker channel into the application
// record, applies the interface scale, advances the running job's progress,
// draws the window and writes back both settings files when they changed.
// Everything but the drawing is here, so it runs without a window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app.h"

namespace vxl {

// What the window system tells about the window in this frame. Sizes and
// positions are in points (pixels divided by the zoom).
struct WindowInfo {
  std::optional<bool> maximized;  // none: unknown
  bool minimized = false;
  bool fullscreen = false;
  std::optional<std::pair<float, float>> inner_size;
  std::optional<std::pair<float, float>> outer_pos;
  float pixels_per_point = 1.0f;
  std::optional<bool> focused;  // the window has the input focus; none: unknown
  bool had_input = false;       // this frame carries user input
};

// An unsigned decimal number with an optional leading "+", nothing else.
std::optional<std::uint64_t> parse_count(std::string_view text);

// Reads one log line of a running job for progress: a "> " echo starts the
// next step, an "Upscayl (" line announces the step's total and folder, a
// "done/total" line raises the done count.
void read_progress_line(JobProgress& p, std::string_view line, std::chrono::system_clock::time_point wall_now,
                        std::chrono::steady_clock::time_point now);

// Handles one worker message on the GUI thread.
void handle_message(LauncherApp& app, WorkerMsg m);
// Receives without waiting until the channel is empty.
void drain_channel(LauncherApp& app);

// The zoom the interface scale asks for, from the settings' `ui_scale`, the
// current zoom and the window's inner size in points; updates
// `scale_monitor`. None: keep the current zoom.
std::optional<float> wanted_zoom(std::uint32_t ui_scale, float zoom,
                                 const std::optional<std::pair<float, float>>& inner_size,
                                 std::optional<std::pair<std::int32_t, std::int32_t>>& scale_monitor);
void apply_interface_scale(SetupPart& setup, GuiContext& ctx, const WindowInfo& win);

// Counts the new PNG files of the watched folder, at most once a second.
void scan_job_folder(JobProgress& p, std::chrono::steady_clock::time_point now);

// Number of PNG files (any letter case) in `dir` modified at or after `since`.
std::uint64_t count_new_pngs(const std::filesystem::path& dir, std::chrono::system_clock::time_point since);

// Copies the window's size, position and maximised state into the settings.
void copy_window_geometry(LauncherSettings& s, const WindowInfo& win, float zoom);

// The repaint deadlines a frame asks for while music, work or the game runs.
void request_repaints(GuiContext& ctx, const JobsState& jobs, const GamePart& game);

// One frame, in order: channel, scale, job folder, music, repaints, `draw`,
// game settings, window geometry, launcher settings.
void update(LauncherApp& app, const WindowInfo& win, const std::function<void(LauncherApp&)>& draw);

// Rounded (halves away from zero) and clamped into the type's range; a
// value that is not a number gives 0.
std::uint32_t round_to_u32(double v);
std::int32_t round_to_i32(double v);

}  // namespace vxl
