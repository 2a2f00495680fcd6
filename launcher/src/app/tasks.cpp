/*
 * Runs the launcher's slow work on detached threads, which report back only by posting messages
 * through the UI sender. The work covers file pickers, the requirements check, the repository
 * check, report zips, the game's watcher and HD backdrop decoding. Each thread gets copies of the
 * paths, settings or request it uses. The requirements check is guarded by the jobs part's busy
 * state, with a recheck flag that is replayed once the check finishes. HD backdrops go through a
 * latest-only worker, and a superseded request posts nothing.
 */
#include "tasks.h"

#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>
#include <vector>
#include <utility>

#include "i18n.h"
#include "app.h"
#include "channel.h"
#include "art_textures.h"
#include "jobs.h"
#include "jobs_start.h"
#include "plat_process.h"
#include "plat_system.h"
#include "reports.h"
#include "settings.h"
#include "version_repo.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;

// How often the game's log is read while it runs: its lines reach the
// window this late at most.
constexpr std::chrono::milliseconds kGameLogInterval{200};

// Opens the form URL when one is given, zips the report folder, then opens the zip's folder. The
// opening errors are logged after the zip's own lines, and a single ZipDone message ends the job
// in every case.
void zip_job(const UiSender& ui, const fs::path& folder, const std::string& url) {
  ZipOutcome o;
  o.url = url;
  // The log keeps the system's words; the result line words the reasons.
  std::optional<std::string> form_log, folder_log;
  // The form first: the player reads it while the zip is made.
  if (!url.empty()) {
    // A reason comes back only on failure: its text goes to the log, and its worded form goes into
    // the outcome.
    if (auto why = open_path_checked(url)) {
      form_log = why->text;
      o.form_error = std::move(why->said);
    }
  }
  std::vector<std::string> output;
  auto result = zip_report(folder, &output);
  // The zip's collected output reaches the log first, before any error line.
  for (auto& line : output) ui.post(msg::Log{std::move(line)});
  if (file_failed(result)) {
    const FileError& error = std::get<FileError>(result);
    ui.post(msg::Log{"!! zip : " + error.text});
    // The result line says "zip not made" in the player's language: the
    // reason alone follows.
    o.zip_error = error.said;
  } else {
    o.zip = std::get<fs::path>(result);
    ui.post(msg::Log{"zip : " + o.zip->string()});
    // A bare file name has no folder to open, so no folder error can arise.
    if (o.zip->has_parent_path()) {
      if (auto why = open_path_checked(o.zip->parent_path().string())) {
        folder_log = why->text;
        o.folder_error = std::move(why->said);
      }
    }
  }
  // Posted last so the opening errors follow the zip lines. folder_log is only set in the success
  // branch, so o.zip is present whenever it is used below.
  if (form_log) ui.post(msg::Log{"!! " + url + " : " + *form_log});
  if (folder_log) ui.post(msg::Log{"!! " + o.zip->parent_path().string() + " : " + *folder_log});
  ui.post(msg::ZipDone{std::move(o)});
}

}  // namespace

// Each title is a French and English pair. GameFolder, and any value not listed, falls through to
// the last return.
PickTitle pick_title(PickKind kind) {
  switch (kind) {
    case PickKind::GameIso:
      return {"Image ISO du jeu", "Game ISO image"};
    case PickKind::InstallFolder:
      return {"Dossier d'installation (PELLAM)", "Install folder (PELLAM)"};
    case PickKind::GameFolder:
      break;
  }
  return {"Dossier du jeu (CD ou copie)", "Game folder (CD or copy)"};
}

std::string first_build_note(std::uint8_t lang) {
  return tr(lang,
            "Première compilation avec zig : environ une minute (bibliothèque C préparée une fois pour toutes), "
            "ensuite moins de 10 secondes.",
            "First build with zig: about one minute (C library prepared once and for all), then under 10 seconds.");
}

// The title is translated here, on the calling thread, and copied into the new thread together
// with the kind.
void spawn_picker(const UiSender& ui, std::uint8_t lang, PickKind kind) {
  const auto t = pick_title(kind);
  std::thread([ui, title = tr(lang, t.fr, t.en), kind] { picker_job(ui, title, kind); }).detach();
}

void picker_job(const UiSender& ui, const std::string& title, PickKind kind) {
  auto path = pick_path_dialog(kind == PickKind::GameIso, title);
  // When the dialog gives no path, nothing is posted.
  if (path) ui.post(msg::Picked{*path, kind});
}

void spawn_requirements_check(SetupPart& setup, JobsState& jobs, const UiSender& ui) {
  if (!setup.project_root) return;
  // While a job of another kind runs, the request is dropped; only a running check records a
  // recheck.
  if (!jobs.busy.is_idle()) {
    // The running check may have read the settings before this change.
    if (jobs.busy.is_checking()) setup.requirements_recheck = true;
    return;
  }
  // Marked busy before the thread starts, so a second call in the same frame takes the branch
  // above.
  jobs.busy = BusyState::checking();
  // Root and settings are copied, so the thread checks the settings as they were at this call.
  std::thread([ui, root = *setup.project_root, settings = setup.settings] {
    requirements_job(ui, root, settings);
  }).detach();
}

// The flag is cleared before starting, so a request made during the new check can set it again;
// the start itself still declines while another job is busy.
void requirements_check_finished(SetupPart& setup, JobsState& jobs, const UiSender& ui) {
  if (!setup.requirements_recheck) return;
  setup.requirements_recheck = false;
  spawn_requirements_check(setup, jobs, ui);
}

void requirements_job(const UiSender& ui, const fs::path& root, const LauncherSettings& settings) {
  ui.post(msg::Requirements{check_requirements(root, settings)});
}

// One Update message carries whatever check_repository returns; fetch is passed straight through.
void update_check_job(const UiSender& ui, const fs::path& root, const fs::path& build_dir, bool fetch) {
  ui.post(msg::Update{check_repository(root, build_dir, fetch)});
}

// An empty URL makes zip_job skip opening a form.
void zip_report_job(const UiSender& ui, const fs::path& report_folder) { zip_job(ui, report_folder, {}); }

void zip_for_form_job(const UiSender& ui, const fs::path& report_folder, const std::string& url) {
  zip_job(ui, report_folder, url);
}

// The folder and URL are copied into the thread, so the caller's values may go right after.
void spawn_zip_report(const UiSender& ui, const fs::path& report_folder, const std::string& url) {
  std::thread([ui, report_folder, url] { zip_job(ui, report_folder, url); }).detach();
}

void watch_game_job(const UiSender& ui, ChildProcess child, FollowedFile output) {
  const auto post = [&](std::string line) { ui.post(msg::Log{std::move(line)}); };
  // Whether it has ended is asked before each read, so the last read comes
  // after its last write.
  for (bool ended = false; !ended;) {
    // Waits at most 200 ms per pass, so while the game runs its log lines reach the window within
    // that time.
    ended = child.wait_ended_for(kGameLogInterval);
    output.read_added(post);
  }
  // After the loop, finish gets the same callback for what the last pass left.
  output.finish(post);
  // The child's input end, when it has one, is closed before its status is waited for.
  if (const int in = child.take_stdin(); in >= 0) ::close(in);
  const auto status = child.wait();
  // An end without a normal exit, or a status that could not be read, is reported as -1.
  const std::int32_t code = status && status->exited ? status->code : -1;
  ui.post(msg::GameExited{code});
}

void hd_backdrops_job(const UiSender& ui, const HdBackdropRequest& r, std::uint64_t generation,
                      const LatestOnlyWorker::Superseded& superseded) {
  auto images = hd_replacement_pictures(r.names, true, r.mods, r.disabled, r.code, superseded);
  // A request overtaken while decoding posts nothing; the generation travels with the result.
  if (superseded()) return;
  post_message(ui, msg::HdBackdrops{r.key, std::move(images), generation});
}

// The request is moved into the worker's task, and the worker supplies the generation and the
// superseded test when it runs it.
void post_hd_backdrops(LatestOnlyWorker& decoder, const UiSender& ui, HdBackdropRequest request) {
  decoder.post([ui, request = std::move(request)](std::uint64_t generation,
                                                  const LatestOnlyWorker::Superseded& superseded) {
    hd_backdrops_job(ui, request, generation, superseded);
  });
}

void spawn_game_watch(const UiSender& ui, ChildProcess child, FollowedFile output) {
  // mutable lets the captured child and output be moved on into the job.
  std::thread([ui, child = std::move(child), output = std::move(output)]() mutable {
    watch_game_job(ui, std::move(child), std::move(output));
  }).detach();
}

void start_build(LauncherApp& app, bool regenerate) {
  auto plan = plan_build(app.setup.report, regenerate, app.setup.settings.use_msvc, app.setup.project_root);
  // When plan_build gives none, nothing is logged or started.
  if (!plan) return;
  if (plan->first_build_note) app.tx.post(msg::Log{first_build_note(app.lang())});
  start_job(app, plan->job, {plan->command});
}

}  // namespace vxl
