#include "frame_update.h"

#include <algorithm>

#include "i18n_reason.h"
#include "i18n.h"
#include "art_textures.h"
#include "mods_jobs.h"
#include "lists.h"
#include "tasks.h"
#include "plat_system.h"
#include "version_repo_update_actions.h"
#include "visit_overloaded.h"

namespace vxl {
using std::chrono::steady_clock;
using std::chrono::system_clock;

namespace {

// How soon a settings.ini that another process kept busy is tried again.
constexpr double kBusySettingsRetry = 0.5;

void on_log(LauncherApp& app, msg::Log& m) {
  if (app.jobs.progress) read_progress_line(*app.jobs.progress, m.line, system_clock::now(), steady_clock::now());
  append_log(app, std::move(m.line));
}

void on_requirements(LauncherApp& app, msg::Requirements& m) {
  if (m.report.game_path != app.setup.settings.game_path) {
    // The answer for a text no longer in the box is never shown: the text
    // there now is checked instead, and the latest text wins.
    if (app.jobs.busy.is_checking()) app.jobs.busy = BusyState::idle();
    app.setup.requirements_recheck = false;
    spawn_requirements_check(app.setup, app.jobs, app.tx);
    return;
  }
  app.setup.report = std::move(m.report);
  // The recognised version decides which saves folders are shown.
  refresh_lists(app.saves, app.f12, app.setup);
  if (!app.setup.first_report_seen) {
    app.setup.first_report_seen = true;
    spawn_update_check(app.updates, app.setup, app.tx, app.setup.settings.check_updates);
  }
  if (app.jobs.busy.is_checking()) {
    app.jobs.busy = BusyState::idle();
    requirements_check_finished(app.setup, app.jobs, app.tx);
  }
  if (!app.setup.shown) app.setup.shown = !ready_for_normal_page(app.setup.report);
  load_header_pictures(app.pictures, app.setup);
}

void on_picked(SetupPart& setup, JobsState& jobs, const UiSender& ui, msg::Picked& m) {
  std::string& field = setup.picked_field(m.kind);
  // A name that is not text, or holds a line break, is kept out of the
  // settings: the folder as chosen cannot be written back, and no other may
  // take its place.
  if (path_text_refusal(m.path, setup.lang())) {
    setup.path_refusal = PathRefusal{std::move(m.path), m.kind, field};
    return;
  }
  setup.path_refusal.reset();
  field = std::move(m.path);
  spawn_requirements_check(setup, jobs, ui);
}

void on_job_done(LauncherApp& app, const msg::JobDone& m) {
  const std::optional<JobKind> job = app.jobs.end(m.ok, m.stopped);
  const bool build = job && is_build_job(*job);
  if (app.setup.project_root) {
    if (build && m.ok) write_build_stamp(*app.setup.project_root, app.setup.report.build_dir);
    if (job == JobKind::Launcher) {
      if (m.ok) {
        app.updates.launcher_rebuilt = true;
      } else if (const auto old = std::exchange(app.updates.old_launcher, std::nullopt);
                 old && app.updates.program_path) {
        // A failed rebuild may leave a partial program behind: the old one,
        // known to work, always takes its place again.
        restore_old_launcher(*old, *app.updates.program_path);
      }
    }
    if (build || job == JobKind::Update || job == JobKind::Launcher) {
      app.updates.error.reset();
      spawn_update_check(app.updates, app.setup, app.tx, false);
    }
  }
  // A picture job of the mods card tells its end on the card's line.
  end_mods_job(app, m.ok, m.stopped);
  const auto open = std::exchange(app.jobs.open_after_job, std::nullopt);
  if (open && m.ok) {
    // The job went well: its line stays green, the folder's failure apart.
    if (const auto why = open_folder(*open)) {
      Said failed = folder_not_opened(open->string(), why->said);
      if (app.mods.status) app.mods.status->then_failed = std::move(failed);
      else app.mods.status = ResultLine{false, std::move(failed)};
    }
  }
  rescan_mods(app.mods, app.pictures, app.setup);
  spawn_requirements_check(app.setup, app.jobs, app.tx);
}

void on_game_exited(LauncherApp& app, const msg::GameExited& m) {
  app.game.running = false;
  if (std::exchange(app.game.music_was_playing, false)) music_start(app.game.music);
  app.reports.list = list_reports();
  app.setup.game_settings = load_game_settings();
  refresh_lists(app.saves, app.f12, app.setup);
  rescan_mods(app.mods, app.pictures, app.setup);
  app.setup.game_settings_saved = app.setup.game_settings;
  app.game.last_exit_code = m.code;
  if (m.code != 0) app.log_visible = true;
  // Appended as is: the next Log line trims the log back to its cap.
  app.log.push_back("== " + tr(app.lang(), "jeu terminé, code", "game exited, code") + " " + std::to_string(m.code) +
                    " ==");
}

void on_hd_backdrops(PicturesPart& pictures, msg::HdBackdrops& m) {
  // Pictures that answer an older request, or were asked for what the
  // header no longer shows, are dropped.
  if (!pictures.hd_decoder.is_latest(m.generation) || m.key != pictures.art.header_hd_key ||
      m.images.size() != pictures.art.backdrop_names.size())
    return;
  show_hd_backdrops(pictures, std::move(m.key), std::move(m.images));
}

void on_zip_done(ReportsPart& reports, const msg::ZipDone& m) { reports.status = zip_status_line(m.outcome); }

void on_update(UpdatesPart& updates, msg::Update& m) {
  updates.info = std::move(m.info);
  updates.check_running = false;
}

}  // namespace

void handle_message(LauncherApp& app, WorkerMsg m) {
  std::visit(Overloaded{
                 [&](msg::Log& v) { on_log(app, v); },
                 [&](msg::Requirements& v) { on_requirements(app, v); },
                 [&](msg::Picked& v) { on_picked(app.setup, app.jobs, app.tx, v); },
                 [&](const msg::JobDone& v) { on_job_done(app, v); },
                 [&](const msg::GameExited& v) { on_game_exited(app, v); },
                 [&](const msg::ZipDone& v) { on_zip_done(app.reports, v); },
                 [&](msg::HdBackdrops& v) { on_hd_backdrops(app.pictures, v); },
                 [&](msg::Update& v) { on_update(app.updates, v); },
             },
             m);
}

void drain_channel(LauncherApp& app) {
  while (auto m = app.rx.try_recv()) handle_message(app, std::move(*m));
}

void apply_interface_scale(SetupPart& setup, GuiContext& ctx, const WindowInfo& win) {
  if (auto z = wanted_zoom(setup.settings.ui_scale, ctx.zoom, win.inner_size, setup.scale_monitor))
    ctx.zoom = *z;
}

// A saves folder that another launcher held at the last listing is read
// again at a modest pace, each try with a frame asked for, so the card
// follows without the player's input.
void retry_busy_saves(LauncherApp& app, steady_clock::time_point now) {
  if (!app.saves.busy_retry_at) return;
  if (now >= *app.saves.busy_retry_at) refresh_saves(app.saves, app.setup, now);
  if (app.saves.busy_retry_at)
    app.ctx.request_repaint_after(
        std::max(0.0, std::chrono::duration<double>(*app.saves.busy_retry_at - now).count()));
}

void update(LauncherApp& app, const WindowInfo& win, const std::function<void(LauncherApp&)>& draw) {
  drain_channel(app);
  retry_busy_saves(app, steady_clock::now());
  apply_interface_scale(app.setup, app.ctx, win);
  if (app.jobs.progress) scan_job_folder(*app.jobs.progress, steady_clock::now());
  music_poll(app.game.music);
  request_repaints(app.ctx, app.jobs, app.game);
  app.ctx.focused = win.focused.value_or(true);
  app.ctx.had_input = win.had_input;
  if (draw) draw(app);
  if (app.setup.game_settings != app.setup.game_settings_saved && !app.game.running) {
    bool busy = false;
    const auto err = save_game_settings(app.setup.game_settings, app.setup.game_settings_saved, &busy);
    if (busy) {
      // Another launcher is writing in the folder: the change stays to be
      // written, on a later frame, never waited for.
      app.ctx.request_repaint_after(kBusySettingsRetry);
    } else {
      if (err) append_log(app, "!! settings.ini : " + err->said.words(app.lang()));
      app.setup.game_settings_saved = app.setup.game_settings;
    }
  }
  copy_window_geometry(app.setup.settings, win, app.ctx.zoom);
  if (app.setup.settings != app.setup.settings_saved) {
    save_settings(app.setup.settings);
    app.setup.settings_saved = app.setup.settings;
  }
}

}  // namespace vxl
