// The updates card's actions carried out on the app record: the check on a
// worker thread, the pull, the launcher's rebuild and restart.
#include <cstdlib>
#include <thread>

#include "i18n.h"
#include "i18n_reason.h"
#include "app.h"
#include "jobs.h"
#include "jobs_start.h"
#include "tasks.h"
#include "version_repo_update_actions.h"

namespace fs = std::filesystem;

namespace vxl {

// Uses the program path recorded at start-up rather than asking the system now, because the system
// reports the new name once a rebuild has renamed the running file.
std::optional<fs::path> built_launcher_path(const SetupPart& setup, const UpdatesPart& updates) {
  return built_launcher_path(setup.project_root, updates.program_path);
}

void spawn_update_check(UpdatesPart& updates, const SetupPart& setup, const UiSender& ui, bool fetch) {
  // Without a root, or while a check is running, nothing starts. The flag is set here on the GUI
  // thread before the thread exists, so two quick clicks start at most one check.
  if (!setup.project_root || updates.check_running) return;
  updates.check_running = true;
  // The lambda captures copies of the sender, the root and the build folder. The detached thread
  // therefore never reads `setup` after this function returns.
  std::thread([ui, root = *setup.project_root, build = setup.report.build_dir, fetch] {
    update_check_job(ui, root, build, fetch);
  }).detach();
}

void run_update_step(LauncherApp& app, UpdateAction action) {
  switch (action) {
    case UpdateAction::None:
      return;
    case UpdateAction::Check:
      spawn_update_check(app.updates, app.setup, app.tx, true);
      return;
    case UpdateAction::Update:
      start_job(app, JobKind::Update, {"git pull --ff-only -q origin main"});
      return;
    case UpdateAction::RebuildLauncher: {
      auto program = built_launcher_path(app.setup, app.updates);
      if (!program) return;
      std::error_code error;
      // The running file is moved aside before the rebuild job starts. If that fails, the reason
      // is logged and kept in `updates.error` for the card, and no job is started.
      auto old = move_launcher_aside(*program, &error);
      if (!old) {
        append_log(app, "!! " + program->string() + " : " + error.message());
        app.updates.error = Said("Impossible de remplacer le launcher :", "Can't replace the launcher:")
                                .value(" ")
                                .then(reason_said(error));
        return;
      }
      app.updates.old_launcher = *old;
      start_job(app, JobKind::Launcher, launcher_job_commands());
      return;
    }
    case UpdateAction::RestartLauncher: {
      if (!app.setup.project_root) return;
      save_settings(app.setup.settings);
      // Settings are saved first because std::_Exit ends the process without destructors or exit
      // handlers. The process ends only if the new launcher actually started; otherwise the window
      // stays open.
      if (start_detached(release_launcher_path(*app.setup.project_root),
                         *app.setup.project_root / "launcher"))
        std::_Exit(0);
      return;
    }
    case UpdateAction::RebuildGame:
      // `true`: the game is rebuilt with regeneration from the game folder.
      start_build(app, true);
      return;
  }
}

}  // namespace vxl
