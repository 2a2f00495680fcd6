// Work of the window that runs on detached worker threads (the chooser, the
// requirements check, the repository check, the report zips, the game
// watcher), the header's HD pictures on their own decoder, and the start
// of the build job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "art_worker.h"
#include "build_plan.h"
#include "card_actions.h"
#include "mods.h"
#include "plat_log.h"
#include "plat_process.h"
#include "version_requirements.h"

namespace vxl {

struct JobsState;
struct LauncherApp;
struct SetupPart;
struct LauncherSettings;
class UiSender;

// The chooser's title pair (French, English).
struct PickTitle {
  std::string_view fr;
  std::string_view en;
};
PickTitle pick_title(PickKind kind);

// The note logged before a first build with zig, in the given language.
std::string first_build_note(std::uint8_t lang);

// Starters, on the GUI thread.
void spawn_picker(const UiSender& ui, std::uint8_t lang, PickKind kind);
void spawn_requirements_check(SetupPart& setup, JobsState& jobs, const UiSender& ui);
void start_build(LauncherApp& app, bool regenerate);

// Thread bodies. Each works on its own copies and talks back only through
// its UiSender.
void picker_job(const UiSender& ui, const std::string& title, PickKind kind);
void requirements_job(const UiSender& ui, const std::filesystem::path& root, const LauncherSettings& settings);
void update_check_job(const UiSender& ui, const std::filesystem::path& root, const std::filesystem::path& build_dir,
                      bool fetch);
// "Zip" and "Signaler" of a report: the zip made beside the report folder
// and its folder shown; "Signaler" opens the form's address first. Each
// posts the programs' lines to the log, then ZipDone.
void zip_report_job(const UiSender& ui, const std::filesystem::path& report_folder);
void zip_for_form_job(const UiSender& ui, const std::filesystem::path& report_folder, const std::string& url);
// Follows the file the game's standard error goes to into the log while the
// game runs, reads what is left once it has ended, then reaps it and posts
// GameExited with its code (-1 for a signal or a failed wait).
void watch_game_job(const UiSender& ui, ChildProcess child, FollowedFile output);

// What the header's HD pictures are made from, copied for the worker.
struct HdBackdropRequest {
  std::string key;  // the header's key when asked (frame_model.h)
  std::vector<std::string> names;
  std::vector<ModInfo> mods;
  std::vector<std::string> disabled;
  std::string code;
};
// Decodes the HD pictures and posts them as HdBackdrops with their
// generation; stops at its next picture, posting nothing, once superseded.
void hd_backdrops_job(const UiSender& ui, const HdBackdropRequest& request, std::uint64_t generation,
                      const LatestOnlyWorker::Superseded& superseded);

// Starters of the threads whose callers live elsewhere.
// `url` empty: "Zip"; else "Signaler" with the form's address.
void spawn_zip_report(const UiSender& ui, const std::filesystem::path& report_folder, const std::string& url);
void spawn_game_watch(const UiSender& ui, ChildProcess child, FollowedFile output);
// The header's HD pictures: on the header's one decoder, in place of any
// request still waiting there.
void post_hd_backdrops(LatestOnlyWorker& decoder, const UiSender& ui, HdBackdropRequest request);

// To call when a Requirements message has set `jobs.busy` back to idle: runs the
// check again when a folder was picked while the previous one ran.
void requirements_check_finished(SetupPart& setup, JobsState& jobs, const UiSender& ui);

}  // namespace vxl
