/*
 * Links the mods and HD card to the window's state. mods_inputs copies what the card reads into
 * its inputs each frame, and mods_section draws the card and returns the action it asked for.
 * carry_out_mods_action then applies that action: it flips settings, starts HD or repair jobs, or
 * opens folders and links, putting any failure in the card's status line. The export confirmation
 * works the same way: its Start reply starts a two-command export job and marks the target folder
 * to open afterwards.
 */
#include "mods_actions.h"

#include <variant>

#include "i18n_reason.h"
#include "i18n.h"
#include "mods_jobs.h"
#include "jobs.h"
#include "jobs_start.h"
#include "lists.h"
#include "mods.h"
#include "mods_hdpack.h"
#include "plat_system.h"
#include "visit_overloaded.h"

namespace vxl {
namespace fs = std::filesystem;

namespace {

// Gives no folder when there is no project root or mods_dir yields an empty path; the actions
// below that use it stop quietly on none.
std::optional<fs::path> page_mods_dir(const SetupPart& setup) {
  if (!setup.project_root) return std::nullopt;
  fs::path dir = mods_dir(*setup.project_root, setup.game_settings.dir);
  if (dir.empty()) return std::nullopt;
  return dir;
}

}  // namespace

void carry_out_create_mod(ModsPart& mods, PicturesPart& pictures, const SetupPart& setup) {
  const auto dir = page_mods_dir(setup);
  if (!dir) return;
  // create_mod gives either the new folder or a SystemWhy reason. The name field is only cleared
  // on success, so a rejected name stays for the user to edit.
  auto made = create_mod(*dir, mods.new_mod_name, std::string(recognised_code(setup.report)));
  if (auto* folder = std::get_if<fs::path>(&made)) {
    // A folder that would not open still counts as created: the status stays a success, with the
    // opening failure attached as then_failed.
    const auto not_opened = open_folder(*folder);
    mods.new_mod_name.clear();
    rescan_mods(mods, pictures, setup);
    mods.status = ResultLine{true, Said("Créé :", "Created:").value(" " + folder->string())};
    if (not_opened) mods.status->then_failed = folder_not_opened(folder->string(), not_opened->said);
  } else {
    mods.status = ResultLine{false, std::get<SystemWhy>(made).said};
  }
}

void carry_out_export_action(LauncherApp& app, const ExportConfirmAction& reply) {
  std::visit(Overloaded{
                 [&app](const export_act::Start&) {
                   // The window closes before the checks, so a Start without a game folder or mods
                   // folder only closes it.
                   app.mods.export_confirm_open = false;
                   const auto dir = page_mods_dir(app.setup);
                   if (!app.setup.report.game_dir || !dir) return;
                   const fs::path target = *dir / export_dir_name(std::string(recognised_code(app.setup.report)));
                   auto [first, second] = export_commands(*app.setup.report.game_dir, target);
                   // Marked before the job starts, so the target folder is opened once the export
                   // job ends.
                   app.jobs.open_after_job = target;
                   start_mods_job(app, ModsJob{ModsJob::Kind::Export, target, std::nullopt}, JobKind::HdExport,
                                  {std::move(first), std::move(second)});
                 },
                 [&app](const export_act::Cancel&) { app.mods.export_confirm_open = false; },
             },
             reply);
}

std::optional<ExportConfirmAction> export_confirm_section(const LauncherApp& app) {
  return export_confirm_card(export_confirm_view(app.lang(), std::string(recognised_code(app.setup.report))));
}

ModsInputs mods_inputs(const LauncherApp& app, bool can_work, bool no_python) {
  ModsInputs in;
  in.lang = app.lang();
  in.game_running = app.game.running;
  in.can_work = can_work;
  in.no_python = no_python;
  in.game_code = std::string(recognised_code(app.setup.report));
  in.game = app.setup.game_settings;
  in.mods = &app.mods.list;
  in.upscayl_found = app.mods.upscayl_bin.has_value();
  in.upscayl_models = app.mods.upscayl_models;
  in.hd_parts = app.mods.hd_parts;
  in.same_model_for_all = app.mods.same_model_for_all;
  in.upscayl_model = app.mods.upscayl_model;
  in.part_models = app.mods.part_models;
  in.hd_running = app.jobs.busy.job() == JobKind::Hd;
  in.export_running = app.jobs.busy.job() == JobKind::HdExport;
  in.new_mod_name = app.mods.new_mod_name;
  in.status = app.mods.status;
  in.progress = running_progress_view(app.jobs, app.lang());
  return in;
}

std::optional<ModsAction> mods_section(LauncherApp& app, const RequirementsReport& report) {
  // The card may only start work when no job runs, a game folder is known and a Python version was
  // found.
  const bool can_work = app.jobs.busy.is_idle() && report.game_dir && report.python_version;
  // no_python is only set once the check is done, so Python is not reported missing while the
  // report is still incomplete.
  const bool no_python = report.done && !report.python_version;
  return mods_card(mods_view(mods_inputs(app, can_work, no_python)));
}

void carry_out_mods_action(LauncherApp& app, const ModsAction& action) {
  // The setter branches below write straight into the app record through these two references.
  GameSettings& game = app.setup.game_settings;
  ModsPart& mods = app.mods;
  std::visit(
      Overloaded{
          [&app](const mods_act::OpenModsFolder&) {
            if (auto dir = page_mods_dir(app.setup))
              if (const auto why = open_folder(*dir))
                app.mods.status = ResultLine{false, folder_not_opened(dir->string(), why->said)};
          },
          [&app](const mods_act::Rescan&) { rescan_mods(app.mods, app.pictures, app.setup); },
          [&app, &mods](const mods_act::CreatePack&) {
            // CreatePack builds a pack from the ticked parts, each with the shared model or its
            // own. AddSprites and AddActionBar instead add one part to the pack they name, the
            // action bar being HD part 2.
            start_hd_pack(app, std::nullopt,
                          checked_hd_parts(mods.hd_parts, mods.same_model_for_all, mods.upscayl_model,
                                           mods.part_models));
          },
          [&app](const mods_act::AddSprites& a) { start_hd_pack(app, a.pack, {HdPart{kSpritesGroup, a.model}}); },
          [&app](const mods_act::AddActionBar& a) { start_hd_pack(app, a.pack, {HdPart{2, a.model}}); },
          [&app](const mods_act::Stop&) { app.jobs.stop(); },
          [&app](const mods_act::Repair& a) {
            // Repair needs a game folder; without one, the request is dropped silently.
            if (app.setup.report.game_dir)
              start_mods_job(app, ModsJob{ModsJob::Kind::Repair, a.pack / "hd", std::nullopt}, JobKind::Hd,
                             {repair_command(*app.setup.report.game_dir, a.pack, a.model, app.mods.upscayl_bin)});
          },
          [&mods](const mods_act::AskExport&) { mods.export_confirm_open = true; },
          [&app](const mods_act::CreateMod&) { carry_out_create_mod(app.mods, app.pictures, app.setup); },
          [&](const mods_act::OpenLink& a) {
            if (const auto why = open_path(a.url))
              app.mods.status = ResultLine{false, page_not_opened(a.url, why->said)};
          },
          [&game](const mods_act::SetModsOn& a) { game.enabled = a.on; },
          [&game](const mods_act::SetHdPack& a) { game.hd_pack = a.on; },
          [&game](const mods_act::SetHdDecors& a) { game.hd_decors = a.on; },
          [&game](const mods_act::SetHdSprites& a) { game.hd_sprites = a.on; },
          [&game](const mods_act::SetHdPanel& a) { game.hd_panel = a.on; },
          [&game](const mods_act::SetModOn& a) { set_mod_enabled(game.disabled, a.folder, a.on); },
          [&mods](const mods_act::SetSameModel& a) { mods.same_model_for_all = a.on; },
          [&mods](const mods_act::SetUpscaylModel& a) { mods.upscayl_model = a.model; },
          [&mods](const mods_act::SetHdPart& a) {
            // Part indexes from the card are bounds-checked; an index past the array is ignored,
            // here and for part models.
            if (a.part < mods.hd_parts.size()) mods.hd_parts[a.part] = a.on;
          },
          [&mods](const mods_act::SetPartModel& a) {
            if (a.part < mods.part_models.size()) mods.part_models[a.part] = a.model;
          },
          [&mods](const mods_act::SetNewModName& a) { mods.new_mod_name = a.name; },
      },
      action);
}

}  // namespace vxl
