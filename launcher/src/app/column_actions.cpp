/*
 * Carries out what the column's cards ask for. Each carry_out_* function visits the action variant
 * and either changes the matching part of the LauncherApp, works on files through the saves, trash
 * and system helpers, or starts a worker job that answers through app.tx. Outcomes go to the
 * card's own status line as a ResultLine with text in both languages, and the saves lists, F12
 * list or report list are read again after the file actions that touch them. The Ask actions set a
 * pending confirmation that Cancel or the confirmed action clears. Two helpers build the shell
 * commands of the install and SDL jobs.
 */
#include "column_actions.h"

#include <variant>

#include "i18n.h"
#include "i18n_reason.h"
#include "jobs.h"
#include "jobs_start.h"
#include "lists.h"
#include "play.h"
#include "rows.h"
#include "tasks.h"
#include "plat_system.h"
#include "plat_text.h"
#include "plat_trash.h"
#include "reports.h"
#include "saves.h"
#include "saves_f12.h"
#include "version_repo_update_actions.h"
#include "visit_overloaded.h"

namespace vxl {
namespace fs = std::filesystem;

namespace {

// Builds both the archive name and its download address in sdl_job_command.
constexpr std::string_view kSdlVersion = "2.32.10";

// The end of every saves operation that touched a file: the confirmations
// end, the result line is set and the lists are read again.
void saves_done(LauncherApp& app, bool ok, Said said) {
  // Both confirmations end here, whatever the outcome, so no question stays open after a file
  // action.
  app.saves.pending_delete_slot.reset();
  app.saves.pending_restore.reset();
  app.saves.status = ResultLine{ok, std::move(said)};
  refresh_lists(app.saves, app.f12, app.setup);
}

// The result line of a failed file action: its reason in the player's
// language (a full disk after the folder it stopped at).
template <class T>
Said failure_text(const FileResult<T>& r) {
  // Callers check file_failed first; this get assumes the result holds a FileError.
  const FileError& error = std::get<FileError>(r);
  // Without translated text the error's raw text is shown as a value.
  return error.said.empty() ? Said().value(error.text) : error.said;
}

// Opens a folder; when it cannot, the card's result line says why.
void open_folder_into(StatusLine& status, const fs::path& dir) {
  // open_folder returns a reason only when it failed; success leaves the status line as it was.
  if (const auto why = open_folder(dir)) status = ResultLine{false, folder_not_opened(dir.string(), why->said)};
}

// A damaged recovery record that the action met first and set aside is
// told under the action's own line, once, as a listing tells one.
void tell_set_aside(StatusLine& status, const std::optional<fs::path>& aside) {
  if (!aside) return;
  // When the action left no line, an empty success line is made so the note has somewhere to go.
  if (!status) status = ResultLine{true, Said()};
  status->then_failed = record_set_aside_said(*aside);
}

// A failure's line names the action that failed before its reason.
template <class T>
void saves_result(LauncherApp& app, Said failed, const SavesResult<T>& r,
                  const std::function<Said(const T&)>& ok_text) {
  if (file_failed(r))
    saves_done(app, false, failed.then(failure_text(r)));
  else
    saves_done(app, true, ok_text(std::get<T>(r)));
  // Must follow saves_done, which replaces the status line and would otherwise wipe the note.
  tell_set_aside(app.saves.status, r.record_set_aside);
}

// Moves a listed file or folder to the bin; the card's status line says how
// that went, and why when no bin took it.
void trash_listed(StatusLine& status, const fs::path& listed, Said moved, Said failed) {
  // move_to_trash returns a reason only when nothing was moved.
  if (const auto why = move_to_trash(listed)) {
    status = ResultLine{false, failed.value(" ")
                                   .text("Rien n'a été déplacé : aucune corbeille n'était disponible (",
                                         "Nothing was moved: no bin was available (")
                                   .then(why->said)
                                   .value(").")};
  } else {
    status = ResultLine{true, std::move(moved)};
  }
}

// Plays a save after `place` put it into the game's saves folder; what went
// wrong there is said in the card's status line instead.
void play_placed_save(LauncherApp& app, StatusLine& status,
                      FileResult<std::uint32_t> (*place)(const fs::path& saves_dir, const fs::path& save),
                      const fs::path& save) {
  const auto folder = game_saves_dir(app.setup);
  // Without a saves folder nothing happens and the status line is untouched.
  if (!folder) return;
  // On success place gives the slot number it used, which is the one launched.
  const auto placed = place(*folder, save);
  if (file_failed(placed)) {
    status = ResultLine{false, failure_text(placed)};
    return;
  }
  // A placed save clears any earlier line before the game starts.
  status.reset();
  launch_game(app, std::get<std::uint32_t>(placed));
}

}  // namespace

void carry_out_saves_action(LauncherApp& app, const SavesAction& action) {
  // The switch is a game setting: it needs no saves folder. Every other
  // action works in that folder and is dropped without one.
  const auto folder = game_saves_dir(app.setup);
  // For example a Delete with no saves folder is ignored, while SetAutosave still applies.
  if (!folder && !std::holds_alternative<saves_act::SetAutosave>(action)) return;
  std::visit(
      Overloaded{
          [&](const saves_act::SetAutosave& a) { app.setup.game_settings.autosave = a.on; },
          [&](const saves_act::AskDelete& a) { app.saves.pending_delete_slot = a.slot; },
          [&](const saves_act::Cancel&) {
            app.saves.pending_delete_slot.reset();
            app.saves.pending_restore.reset();
          },
          [&](const saves_act::Delete& a) {
            // {s} is replaced by the slot number in both languages.
            const Said failed = Said().text("Partie {s} non retirée : ", "Save {s} not removed: ", "{s}",
                                            std::to_string(a.slot));
            // A delete gives nothing on success, hence monostate.
            saves_result<std::monostate>(app, failed, delete_save(*folder, a.slot), [&](const std::monostate&) {
              return Said().text("Partie {s} retirée (une copie est gardée dans backups).",
                                 "Save {s} removed (a copy was kept in backups).", "{s}",
                                 std::to_string(a.slot));
            });
          },
          [&](const saves_act::Backup&) {
            const Said failed("Copie de sécurité non créée : ", "Backup not made: ");
            // On success the new backup's name is shown after the label.
            saves_result<std::string>(app, failed, backup_saves(*folder, ""), [&](const std::string& name) {
              return Said("Copie de sécurité créée :", "Backup created:").value(" " + name);
            });
          },
          [&](const saves_act::AskRestore& a) { app.saves.pending_restore = a.backup; },
          [&](const saves_act::Restore& a) {
            const Said failed("Copie non restaurée : ", "Backup not restored: ");
            saves_result<std::monostate>(app, failed, restore_backup(*folder, a.backup), [&](const std::monostate&) {
              return Said("Copie restaurée (les sauvegardes d'avant sont gardées dans backups).",
                          "Backup restored (previous saves kept in backups).");
            });
          },
          [&](const saves_act::OpenFolder&) { open_folder_into(app.saves.status, *folder); },
          [&](const saves_act::Play& a) { launch_game(app, a.slot); },
          [&](const saves_act::PlayOther& a) {
            // The chosen save is copied into the reserved slot kOtherSaveSlot, which is then
            // launched.
            const SavesDone copied = copy_save_to_slot(*folder, a.file, kOtherSaveSlot);
            if (file_failed(copied)) {
              saves_done(app, false, Said("Jeu non lancé : ", "Game not started: ").then(failure_text(copied)));
              // Told after saves_done so the note survives its status reset.
              tell_set_aside(app.saves.status, copied.record_set_aside);
              return;
            }
            // On success there is no action line, so a set-aside record is shown as a failing line
            // on its own.
            app.saves.status.reset();
            if (copied.record_set_aside)
              app.saves.status = ResultLine{false, record_set_aside_said(*copied.record_set_aside)};
            launch_game(app, kOtherSaveSlot);
          },
          [&](const saves_act::CopyHere& a) {
            const Said failed("Partie non copiée ici : ", "Save not copied here: ");
            // On success the number the save was given is shown.
            saves_result<std::uint32_t>(app, failed, import_save(*folder, a.file), [&](const std::uint32_t& n) {
              return Said().text("Copiée ici sous le n° {n}.", "Copied here as save {n}.", "{n}",
                                 std::to_string(n));
            });
          },
      },
      action);
}

void carry_out_f12_action(LauncherApp& app, const F12SaveAction& action) {
  // The recognised version's code chooses which F12 saves folder is listed and opened.
  const std::string code(recognised_code(app.setup.report));
  std::visit(
      Overloaded{
          [&](const f12_act::Play& a) { play_placed_save(app, app.f12.status, play_f12_save, a.save); },
          [&](const f12_act::AskDelete& a) { app.f12.pending_delete = a.save; },
          [&](const f12_act::Cancel&) { app.f12.pending_delete.reset(); },
          [&](const f12_act::Delete& a) {
            // The confirmation ends before the move, whether or not the bin takes the file.
            app.f12.pending_delete.reset();
            trash_listed(app.f12.status, a.save,
                         Said("Partie mise à la corbeille.", "Save moved to the bin."),
                         Said("Impossible de supprimer cette partie.", "Couldn't delete this save."));
            // Its texture goes with the cache entry's last handle.
            app.f12.thumbnails.erase(a.save.string());
            // Re-listed so the deleted save disappears on the next frame.
            app.f12.saves = list_f12_saves(code);
          },
          [&](const f12_act::ShowAll& a) { app.f12.show_all = a.all; },
          [&](const f12_act::OpenFolder&) {
            // Without an F12 saves folder nothing is opened and nothing is said.
            if (const auto dir = f12_saves_dir(code)) open_folder_into(app.f12.status, *dir);
          },
          [&](const f12_act::Refresh&) {
            // The old line goes before the list is read again.
            app.f12.status.reset();
            app.f12.saves = list_f12_saves(code);
          },
      },
      action);
}

void carry_out_report_action(LauncherApp& app, const ReportAction& action) {
  std::visit(
      Overloaded{
          [&](const report_act::Replay& a) {
            play_placed_save(app, app.reports.status, replay_report_save, a.save);
          },
          [&](const report_act::Zip& a) {
            // Until the zip job's own line replaces it.
            app.reports.status = ResultLine{true, Said("Création du zip…", "Making the zip…")};
            // Unlike Report, no address is passed here.
            spawn_zip_report(app.tx, a.folder, {});
          },
          [&](const report_act::Report& a) {
            // The job opens the form and says whether it could.
            app.reports.status = ResultLine{true, Said("Ouverture du formulaire et création du zip…",
                                                       "Opening the form and making the zip…")};
            spawn_zip_report(app.tx, a.folder, a.url);
          },
          [&](const report_act::Open& a) { open_folder_into(app.reports.status, a.folder); },
          [&](const report_act::AskDelete& a) { app.reports.pending_delete = a.folder; },
          [&](const report_act::Cancel&) { app.reports.pending_delete.reset(); },
          [&](const report_act::Delete& a) {
            // The confirmation ends before the move, whatever its outcome.
            app.reports.pending_delete.reset();
            trash_listed(app.reports.status, a.folder,
                         Said("Rapport mis à la corbeille.", "Report moved to the bin."),
                         Said("Impossible de supprimer ce rapport.", "Couldn't delete this report."));
            // Re-listed so the removed report disappears.
            app.reports.list = list_reports();
          },
          [&](const report_act::OpenFolder&) {
            if (const auto dir = reports_dir()) open_folder_into(app.reports.status, *dir);
          },
          [&](const report_act::Refresh&) {
            app.reports.status.reset();
            app.reports.list = list_reports();
          },
          [&](const report_act::SetCrashReport& a) { app.setup.game_settings.crash_report = a.on; },
      },
      action);
}

void carry_out_updates_action(LauncherApp& app, const UpdatesCardAction& action) {
  std::visit(Overloaded{
                 [&](const updates_act::Run& a) { run_update_step(app, a.what); },
                 [&](const updates_act::OpenLink& a) {
                   // open_path returns a reason only on failure; that reason becomes the updates
                   // card's error.
                   if (const auto why = open_path(a.url)) app.updates.error = page_not_opened(a.url, why->said);
                 },
                 [&](const updates_act::SetCheckAtStart& a) { app.setup.settings.check_updates = a.on; },
             },
             action);
}

std::string install_job_command(std::string_view install_command) {
  // shell_quote keeps the whole install command as one argument to sh -c, which pkexec runs with
  // raised rights.
  return "pkexec sh -c " + shell_quote(install_command);
}

std::string sdl_job_command() {
  const std::string version(kSdlVersion);
  // Relative paths: the archive goes under third_party\dl and is expanded into third_party.
  const std::string zip = "third_party\\dl\\SDL2-devel-" + version + "-VC.zip";
  const std::string url =
      "https://github.com/libsdl-org/SDL/releases/download/release-" + version + "/SDL2-devel-" + version + "-VC.zip";
  // Stops at the first failing command and hides the download progress display.
  const std::string script = "$ErrorActionPreference='Stop'; $ProgressPreference='SilentlyContinue'; "
                             "New-Item -ItemType Directory -Force -Path 'third_party\\dl' | Out-Null; "
                             "Write-Host 'Téléchargement / Downloading " + url + "'; "
                             "Invoke-WebRequest -Uri '" + url + "' -OutFile '" + zip + "'; "
                             "Expand-Archive -Force -Path '" + zip + "' -DestinationPath 'third_party'; "
                             "Write-Host 'SDL2 " + version + " OK'";
  // The script uses only single quotes inside, so the outer double quotes hold it as one -Command
  // argument.
  return "powershell -NoProfile -NonInteractive -Command \"" + script + "\"";
}

void carry_out_setup_action(LauncherApp& app, const SetupAction& action) {
  std::visit(Overloaded{
                 [&](const setup_act::OpenSetup&) { app.setup.shown = true; },
                 [&](const setup_act::CheckRequirements&) { spawn_requirements_check(app.setup, app.jobs, app.tx); },
                 // The field is one line; a line break that got in anyway is
                 // never taken into the settings.
                 [&](const setup_act::SetGamePath& a) {
                   if (holds_line_break(a.text)) return;
                   app.setup.settings.game_path = a.text;
                   // Each accepted game path starts a new requirements check.
                   spawn_requirements_check(app.setup, app.jobs, app.tx);
                 },
                 [&](const setup_act::SetInstallDir& a) {
                   // The install folder is stored without a new check.
                   if (!holds_line_break(a.text)) app.setup.settings.install_dir = a.text;
                 },
                 [&](const setup_act::Pick& a) { spawn_picker(app.tx, app.lang(), a.kind); },
                 [&](const setup_act::Build& a) { start_build(app, a.regenerate); },
                 [&](const setup_act::Install&) {
                   // Without a known package manager there is nothing to run.
                   if (app.setup.report.install_command)
                     start_job(app, JobKind::Install, {install_job_command(*app.setup.report.install_command)});
                 },
                 [&](const setup_act::InstallSdl&) { start_job(app, JobKind::Sdl, {sdl_job_command()}); },
             },
             action);
}

void carry_out_preview_action(SetupPart& setup, PicturesPart& pictures, const PreviewAction& action) {
  std::visit(Overloaded{
                 [&](const preview_act::Choose& a) {
                   // Two of the chosen values are game settings and two are launcher settings.
                   setup.game_settings.filter = a.choices.filter;
                   setup.game_settings.aspect_43 = a.choices.aspect_43;
                   setup.settings.preview_zoom = a.choices.zoom;
                   setup.settings.preview_compare = a.choices.compare;
                 },
                 [&](const preview_act::MoveDivider& a) { pictures.preview.divider = a.divider; },
             },
             action);
}

}  // namespace vxl
