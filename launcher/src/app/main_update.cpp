/*
 * Applies what workers post to the GUI thread, and runs one frame's update. Each frame first
 * drains the channel, dispatching each message by type to a handler that updates the app record.
 * It then applies the zoom, polls job progress and music, and draws through the caller's callback.
 * Last, it writes game and window settings that differ from their saved copies. Handlers chain new
 * work: an ended job or a picked path starts a fresh requirements check, whose report refreshes
 * the lists and the header pictures.
 */
#include "main_update.h"

#include <algorithm>
#include <system_error>

#include "i18n.h"
#include "main_art_textures.h"
#include "main_lists.h"
#include "plat.h"
#include "version_repo_update_actions.h"

namespace vxl {
namespace fs = std::filesystem;
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

void on_log(LauncherApp& app, msg::Log& m) {
  // Progress must be read before the log append, because the line is moved into the log
  // afterwards.
  if (app.jobs.progress) read_progress_line(*app.jobs.progress, m.line, system_clock::now(), steady_clock::now());
  append_log(app, std::move(m.line));
}

void on_requirements(LauncherApp& app, msg::Requirements& m) {
  app.report = std::move(m.report);
  // The recognised version decides which saves folders are shown.
  refresh_lists(app);
  // Only the first report starts the update check, and it uses the user's setting; later reports
  // do not start one.
  if (!app.first_report_seen) {
    app.first_report_seen = true;
    spawn_update_check(app, app.settings.check_updates);
  }
  // A report that arrives while the busy state is a check ends that check; during any other job,
  // the busy state is left alone.
  if (app.jobs.busy.is_checking()) {
    app.jobs.busy = BusyState::idle();
    requirements_check_finished(app);
  }
  // This line only ever turns the setup page on: once setup_view is true, later reports leave it
  // true.
  if (!app.setup_view) app.setup_view = !ready_for_normal_page(app.report);
  load_header_pictures(app);
}

void on_picked(LauncherApp& app, msg::Picked& m) {
  if (m.kind == PickKind::InstallFolder)
    app.settings.install_dir = std::move(m.path);
  else
    app.settings.game_path = std::move(m.path);
  spawn_requirements_check(app);
}

void on_job_done(LauncherApp& app, const msg::JobDone& m) {
  const std::optional<JobKind> job = app.jobs.end(m.ok, m.stopped);
  // Both build kinds count as a build: a successful one stamps the build folder, and either one,
  // like an update or launcher job, starts a new update check.
  const bool build = job == JobKind::Build || job == JobKind::BuildNogen;
  if (app.project_root) {
    if (build && m.ok) write_build_stamp(*app.project_root, app.report.build_dir);
    if (job == JobKind::Launcher) {
      if (m.ok) {
        app.launcher_rebuilt = true;
      } else if (const auto old = std::exchange(app.old_launcher, std::nullopt); old && app.program_path) {
        // A failed rebuild may leave a partial program behind: the old one,
        // known to work, always takes its place again.
        restore_old_launcher(*old, *app.program_path);
      }
    }
    if (build || job == JobKind::Update || job == JobKind::Launcher) {
      app.update_error.reset();
      spawn_update_check(app, false);
    }
  }
  // The folder is taken and cleared whatever the outcome, so it never carries over to the next
  // job. On success it is created before opening, so a job that made nothing still opens a folder.
  const auto open = std::exchange(app.jobs.open_after_job, std::nullopt);
  if (open && m.ok) {
    std::error_code ec;
    fs::create_directories(*open, ec);
    open_path(open->string());
  }
  rescan_mods(app);
  spawn_requirements_check(app);
}

void on_game_exited(LauncherApp& app, const msg::GameExited& m) {
  app.game_running = false;
  if (std::exchange(app.music_was_playing, false)) music_start(app.music);
  app.reports = list_reports();
  app.game_settings = load_game_settings();
  refresh_lists(app);
  rescan_mods(app);
  app.game_settings_saved = app.game_settings;
  app.last_exit_code = m.code;
  // A non-zero exit shows the log, so the closing line appended below is seen.
  if (m.code != 0) app.log_visible = true;
  // Appended as is: the next Log line trims the log back to its cap.
  app.log.push_back("== " + tr(app.lang(), "jeu terminé, code", "game exited, code") + " " + std::to_string(m.code) +
                    " ==");
}

void on_hd_backdrops(LauncherApp& app, msg::HdBackdrops& m) {
  // Pictures asked for what the header no longer shows are dropped.
  if (m.key != app.art.header_hd_key || m.images.size() != app.art.backdrop_names.size()) return;
  show_hd_backdrops(app, std::move(m.key), std::move(m.images));
}

}  // namespace

void handle_message(LauncherApp& app, WorkerMsg m) {
  std::visit(
      [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, msg::Log>) on_log(app, v);
        else if constexpr (std::is_same_v<T, msg::Requirements>) on_requirements(app, v);
        else if constexpr (std::is_same_v<T, msg::Picked>) on_picked(app, v);
        else if constexpr (std::is_same_v<T, msg::JobDone>) on_job_done(app, v);
        else if constexpr (std::is_same_v<T, msg::GameExited>) on_game_exited(app, v);
        else if constexpr (std::is_same_v<T, msg::ZipDone>) app.reports_status = zip_status_line(app.lang(), v.outcome);
        else if constexpr (std::is_same_v<T, msg::HdBackdrops>) on_hd_backdrops(app, v);
        else if constexpr (std::is_same_v<T, msg::Update>) {
          app.update_info = std::move(v.info);
          app.update_check_running = false;
        }
      },
      m);
}

void drain_channel(LauncherApp& app) {
  while (auto m = app.rx.try_recv()) handle_message(app, std::move(*m));
}

void apply_interface_scale(LauncherApp& app, const WindowInfo& win) {
  if (auto z = wanted_zoom(app.settings.ui_scale, app.ctx.zoom, win.inner_size, app.scale_monitor)) app.ctx.zoom = *z;
}

void update(LauncherApp& app, const WindowInfo& win, const std::function<void(LauncherApp&)>& draw) {
  drain_channel(app);
  apply_interface_scale(app, win);
  if (app.jobs.progress) scan_job_folder(*app.jobs.progress, steady_clock::now());
  music_poll(app.music);
  request_repaints(app);
  app.ctx.focused = win.focused.value_or(true);
  app.ctx.had_input = win.had_input;
  if (draw) draw(app);
  // Nothing is written while the game runs; on exit, on_game_exited reloads the settings from disk
  // and takes them as saved, replacing edits made meanwhile.
  if (app.game_settings != app.game_settings_saved && !app.game_running) {
    if (auto err = save_game_settings(app.game_settings, app.game_settings_saved))
      append_log(app, "!! settings.ini : " + *err);
    // The saved copy is updated even after a failed write, so one failure is logged once rather
    // than every frame.
    app.game_settings_saved = app.game_settings;
  }
  copy_window_geometry(app.settings, win, app.ctx.zoom);
  if (app.settings != app.settings_saved) {
    save_settings(app.settings);
    app.settings_saved = app.settings;
  }
}

}  // namespace vxl
