/*
 * Rules the window's frame update applies to its running job, zoom, saved window geometry and
 * repaint timing. read_progress_line takes each output line of a job into a JobProgress, and
 * scan_job_folder raises the same progress from PNG files found in the folder that line named.
 * wanted_zoom picks the interface zoom from a fixed scale or from the window's size.
 * copy_window_geometry copies the window's place and size into the settings, and request_repaints
 * asks for the next frame while music, a job or the game runs.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame_update.h"
#include "plat_file.h"
#include "plat_text.h"
#include "text_checks.h"

namespace vxl {
namespace fs = std::filesystem;
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

template <typename T>
T round_clamped(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  if (r <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (r >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return T(r);
}

}  // namespace

std::uint32_t round_to_u32(double v) { return round_clamped<std::uint32_t>(v); }
std::int32_t round_to_i32(double v) { return round_clamped<std::int32_t>(v); }

std::optional<std::uint64_t> parse_count(std::string_view t) {
  // Gives no count whenever vxr::parse_unsigned turns the text down, so "12a" or an empty word
  // never becomes a number.
  return vxr::parse_unsigned(t, std::numeric_limits<std::uint64_t>::max());
}

void read_progress_line(JobProgress& p, std::string_view line, system_clock::time_point wall_now,
                        steady_clock::time_point now) {
  // A "> " line starts the next step. The count, the progress and the watched folder are cleared
  // until the step names its own.
  if (line.starts_with("> ")) {
    p.step += 1;
    p.total = 0;
    p.done = 0;
    p.watch_dir.reset();
    return;
  }
  // A child's progress line: its white space is ASCII's; any other is part
  // of a count (which it makes no number) or of a folder's name.
  const std::string_view t = trim_ws(line, WhiteSpace::Ascii);
  constexpr std::string_view kUpscayl = "Upscayl (";
  // The line has the form "Upscayl (…) : <count>[ -> <folder>]". For example, "Upscayl (x) : 40 ->
  // /out" sets total 40, done 0 and the folder "/out".
  if (t.size() >= 9 && t.starts_with(kUpscayl)) {
    const std::string_view rest = t.substr(kUpscayl.size());
    const auto colon = rest.find(") : ");
    if (colon == std::string_view::npos) return;
    // The line is trimmed already: only the count's start has blanks left.
    const std::string_view after = trim_ws(rest.substr(colon + 4), WhiteSpace::Ascii);
    if (after.empty()) return;
    // The count ends at the first blank, so "40 -> /out" gives the word "40".
    const auto word = after.substr(0, after.find_first_of(" \t\r\n\v\f"));
    const auto total = parse_count(word);
    if (!total) return;
    p.total = *total;
    p.done = 0;
    // The folder is all that follows the first arrow after the count: a
    // folder name may hold " -> " itself.
    const std::string_view tail = after.substr(word.size());
    const auto arrow = tail.find(" -> ");
    if (arrow == std::string_view::npos)
      p.watch_dir.reset();
    else
      p.watch_dir = fs::path(std::string(trim_ws(tail.substr(arrow + 4), WhiteSpace::Ascii)));
    // The step's start is set two seconds before this line came, so count_new_pngs also counts a
    // PNG whose time stamp is up to two seconds earlier than the line.
    p.step_started_wall = wall_now - std::chrono::seconds(2);
    p.step_started = now;
    return;
  }
  const auto slash = t.find('/');
  if (slash == std::string_view::npos) return;
  const auto done = parse_count(t.substr(0, slash));
  const auto total = parse_count(t.substr(slash + 1));
  // A "done/total" line counts only when its total matches the step's. done never goes down, so
  // "12/40" after "15/40" leaves 15.
  if (done && total && *total == p.total) p.done = std::max(p.done, *done);
}

std::optional<float> wanted_zoom(std::uint32_t ui_scale, float zoom,
                                 const std::optional<std::pair<float, float>>& inner,
                                 std::optional<std::pair<std::int32_t, std::int32_t>>& monitor) {
  // A nonzero ui_scale is a fixed percentage: 150 asks for 1.5 unless the zoom is already within
  // 0.01 of it. The remembered size is dropped, so the next automatic choice is made afresh.
  if (ui_scale != 0) {
    monitor.reset();
    const float want = float(ui_scale) / 100.0f;
    if (std::fabs(want - zoom) > 0.01f) return want;
    return std::nullopt;
  }
  if (!inner) return std::nullopt;
  const std::pair<std::int32_t, std::int32_t> size{round_to_i32(inner->first), round_to_i32(inner->second)};
  // monitor holds the size that caused the last change. The same size asks nothing again while
  // that change takes effect.
  if (monitor == size) return std::nullopt;
  // The size is in points at the current zoom. For example, zoom 1 with 2700×1440 gives min(2, 2)
  // = 2. That is clamped to 1–2 and, being more than 0.08 away from 1, is returned rounded to the
  // nearest 0.05.
  float want = std::min(zoom * float(size.first) / 1350.0f, zoom * float(size.second) / 720.0f);
  want = std::clamp(want, 1.0f, 2.0f);
  if (std::fabs(want - zoom) > 0.08f) {
    monitor = size;
    return std::round(want * 20.0f) / 20.0f;
  }
  monitor.reset();
  return std::nullopt;
}

std::uint64_t count_new_pngs(const fs::path& dir, system_clock::time_point since) {
  std::uint64_t n = 0;
  for_each_dir_entry(dir, [&](const fs::directory_entry& entry) {
    // The extension is compared in lower case, so "A.PNG" counts and ".png" alone does not.
    std::string ext = entry.path().filename().extension().string();  // ".hidden" has no extension
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".png") return true;
    struct stat st {};
    // A file whose status cannot be read is skipped and not counted.
    if (::stat(entry.path().c_str(), &st) != 0) return true;  // follows symbolic links
    const auto wall = system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    // Only files changed at or after `since` count. Older pictures already in the folder are left
    // out.
    if (wall >= since) ++n;
    return true;
  });
  return n;
}

void scan_job_folder(JobProgress& p, steady_clock::time_point now) {
  if (!p.watch_dir) return;
  // The folder is read at most once a second. The first call reads it at once.
  if (p.last_scan && now - *p.last_scan < std::chrono::milliseconds(1000)) return;
  p.last_scan = now;
  // This keeps the larger of the line's count and the folder's count, so a slow line does not pull
  // the bar back.
  p.done = std::max(p.done, count_new_pngs(*p.watch_dir, p.step_started_wall));
}

void copy_window_geometry(LauncherSettings& s, const WindowInfo& win, float zoom) {
  // A window whose maximized state is unknown, or that is minimized or fullscreen, leaves the
  // saved values as they were.
  if (!win.maximized || win.minimized || win.fullscreen) return;
  s.maximized = *win.maximized;
  // A maximized window keeps the last normal size and place for when it is restored.
  if (s.maximized) return;
  if (win.inner_size) {
    // Points become pixels: an 800-point width at zoom 1.25 is stored as 1000.
    s.window_width = round_to_u32(double(win.inner_size->first) * zoom);
    s.window_height = round_to_u32(double(win.inner_size->second) * zoom);
  }
  if (win.outer_pos) {
    s.window_x = round_to_i32(double(win.outer_pos->first) * win.pixels_per_point);
    s.window_y = round_to_i32(double(win.outer_pos->second) * win.pixels_per_point);
  }
}

void request_repaints(GuiContext& ctx, const JobsState& jobs, const GamePart& game) {
  // request_repaint_after keeps the shortest delay asked for, so a busy job's 0.2 s wins over the
  // music's 1 s.
  if (game.music.playing) ctx.request_repaint_after(1.0);
  if (!jobs.busy.is_idle())
    ctx.request_repaint_after(0.2);
  else if (game.running)
    ctx.request_repaint_after(1.0);
}

}  // namespace vxl
