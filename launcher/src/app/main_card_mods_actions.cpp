/*
 * Carries out the mods card's actions and draws its export confirmation box. mods_section builds
 * the card's inputs and editable fields from the record and returns the action picked this frame.
 * carry_out_mods_action opens a link at once, turns the action into request flags, and runs the
 * steps in the fixed order that mods_request_steps gives. It does so through folder creation,
 * rescans and job starts. The export box stays open across frames through
 * mods.export_confirm_open. Its reply either starts the export job or closes the box.
 */
#include "main_card_mods_actions.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <system_error>
#include <type_traits>
#include <variant>

#include "i18n.h"
#include "main_hd_pack.h"
#include "main_jobs.h"
#include "main_jobs_start.h"
#include "main_lists.h"
#include "main_ui.h"
#include "main_window.h"
#include "mods.h"
#include "mods_hdpack.h"
#include "plat.h"

namespace vxl {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> page_mods_dir(const SetupPart& setup) {
  // There is no mods folder without a project root, or when mods_dir gives an empty path.
  if (!setup.project_root) return std::nullopt;
  fs::path dir = mods_dir(*setup.project_root, setup.game_settings.dir);
  if (dir.empty()) return std::nullopt;
  return dir;
}

void make_dirs(const fs::path& dir) {
  std::error_code ec;
  // Errors are ignored here: a folder that could not be made fails when it is opened.
  fs::create_directories(dir, ec);  // failures show when the folder is opened
}

}  // namespace

std::vector<ModsStep> mods_request_steps(const ModsPageRequests& r, bool export_window_open) {
  // The order is fixed: a rescan runs before pack jobs start, and a stop runs before a repair.
  std::vector<ModsStep> steps;
  if (r.open_mods_folder) steps.push_back(ModsStep::OpenModsFolder);
  if (r.rescan) steps.push_back(ModsStep::Rescan);
  if (r.create_pack) steps.push_back(ModsStep::CreatePack);
  if (r.add_sprites) steps.push_back(ModsStep::AddSprites);
  if (r.add_action_bar) steps.push_back(ModsStep::AddActionBar);
  if (r.stop) steps.push_back(ModsStep::Stop);
  if (r.repair) steps.push_back(ModsStep::Repair);
  if (r.ask_export) steps.push_back(ModsStep::AskExport);
  // This is added both while the box is open and on the frame it is asked for, so AskExport, which
  // comes earlier, opens it and the box is drawn on the same frame.
  if (export_window_open || r.ask_export) steps.push_back(ModsStep::ExportWindow);
  if (r.create_mod) steps.push_back(ModsStep::CreateMod);
  return steps;
}

void carry_out_create_mod(ModsPart& mods, PicturesPart& pictures, const SetupPart& setup) {
  const auto dir = page_mods_dir(setup);
  if (!dir) return;
  // create_mod returns the new folder or an error text.
  auto made = create_mod(*dir, mods.new_mod_name, std::string(recognised_code(setup.report)));
  if (auto* folder = std::get_if<fs::path>(&made)) {
    make_dirs(*folder);
    open_path(folder->string());
    mods.new_mod_name.clear();
    // The rescan runs before the result is set, so the new mod is already in the list.
    rescan_mods(mods, pictures, setup);
    mods.status = std::pair{true, tr(setup.lang(), "Créé :", "Created:") + " " + folder->string()};
  } else {
    // The error text from create_mod is shown as given.
    mods.status = std::pair{false, std::get<std::string>(made)};
  }
}

void carry_out_export_reply(LauncherApp& app, const ExportConfirmReply& reply) {
  if (reply.start) {
    // Start closes the box even when the game folder or mods folder is missing and nothing starts.
    app.mods.export_confirm_open = false;
    const auto dir = page_mods_dir(app.setup);
    if (!app.setup.report.game_dir || !dir) return;
    const fs::path target = *dir / export_dir_name(std::string(recognised_code(app.setup.report)));
    auto [first, second] = export_commands(*app.setup.report.game_dir, target);
    // The export folder is recorded before the job starts, to be opened when the job ends.
    app.jobs.open_after_job = target;
    start_mods_job(app, ModsJob{ModsJob::Kind::Export, target}, JobKind::HdExport,
                   {std::move(first), std::move(second)});
  } else if (reply.cancel) {
    app.mods.export_confirm_open = false;
  }
}

void export_confirm_window(LauncherApp& app) {
  ExportConfirmReply reply;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  constexpr ImGuiWindowFlags kLayer = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings;
  // The dimmed layer over the whole window, above every panel: the topmost
  // window under the pointer takes the click, so nothing under the layer
  // can. It is raised by hand each frame, never by a click on it, so the
  // box drawn next stays above it.
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 100));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // The layer never rises on focus. It is brought to the front by the call below, each frame.
  ImGui::Begin("export_confirm", nullptr, kLayer | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  bool layer_clicked = false;
  {
    // The layer is a control too: opened by a click, it must not take the
    // second click of the same gesture as a cancel.
    ui::PressGate gate("##export_layer");
    const bool over = ImGui::IsWindowHovered();
    // The gate is told whether the pointer is over the layer, so a click that opened the box is
    // not taken as the layer's own click.
    gate.under(over);
    layer_clicked = over && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  }
  ImGui::End();

  // The box, as high as its contents, on top of the layer.
  const float width = std::min(px(520.0f), vp->Size.x - px(40.0f));
  // The box is centred across the window and at 40% of its height.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.4f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  // The width is fixed, and the height follows the contents up to the window's height less 40.
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, vp->Size.y - px(40.0f)));
  // The box takes the focus each frame, so it is drawn above the layer.
  ImGui::SetNextWindowFocus();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(px(16.0f), px(14.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, px(12.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, px(2.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyle().Colors[ImGuiCol_PopupBg]);
  ImGui::Begin("##export_confirm_box", nullptr, kLayer | ImGuiWindowFlags_AlwaysAutoResize);
  art_export_confirm_body(app.lang(), std::string(recognised_code(app.setup.report)), reply);
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  // A click on the layer outside the box cancels.
  if (layer_clicked && !reply.start) reply.cancel = true;
  carry_out_export_reply(app, reply);
}

ModsInputs mods_inputs(const LauncherApp& app, bool can_work, bool no_python) {
  ModsInputs in;
  in.lang = app.lang();
  // The card reads the job kind to tell whether a pack build or an export is running.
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
  // Both are false while no job runs or another kind runs.
  in.hd_running = app.jobs.busy.job() == JobKind::Hd;
  in.export_running = app.jobs.busy.job() == JobKind::HdExport;
  in.new_mod_name = app.mods.new_mod_name;
  in.status = app.mods.status;
  in.progress = running_progress_view(app.jobs, app.lang());
  return in;
}

ModsCardEdits mods_edits(ModsPart& mods, GameSettings& game_settings) {
  // These are references into the record, so the card's edits land directly in the mods part and
  // the game settings.
  return ModsCardEdits{game_settings, mods.same_model_for_all, mods.upscayl_model,
                       mods.hd_parts, mods.part_models,        mods.new_mod_name};
}

ModsPageRequests mods_requests(const std::optional<ModsAction>& action) {
  ModsPageRequests r;
  // No action gives all flags false, so only an open export box can add a step.
  if (!action) return r;
  std::visit(
      [&r](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, mods_act::OpenModsFolder>) r.open_mods_folder = true;
        else if constexpr (std::is_same_v<A, mods_act::Rescan>) r.rescan = true;
        else if constexpr (std::is_same_v<A, mods_act::CreatePack>) r.create_pack = true;
        else if constexpr (std::is_same_v<A, mods_act::AddSprites>) r.add_sprites = std::pair{a.pack, a.model};
        else if constexpr (std::is_same_v<A, mods_act::AddActionBar>) r.add_action_bar = std::pair{a.pack, a.model};
        else if constexpr (std::is_same_v<A, mods_act::Stop>) r.stop = true;
        else if constexpr (std::is_same_v<A, mods_act::Repair>) r.repair = std::pair{a.pack, a.model};
        else if constexpr (std::is_same_v<A, mods_act::AskExport>) r.ask_export = true;
        else if constexpr (std::is_same_v<A, mods_act::CreateMod>) r.create_mod = true;
        // A link is opened at once, apart from the steps.
      },
      *action);
  return r;
}

std::optional<ModsAction> mods_section(LauncherApp& app, const RequirementsReport& report) {
  // Work needs an idle job slot, a known game folder and a found Python version.
  const bool can_work = app.jobs.busy.is_idle() && report.game_dir && report.python_version;
  // A missing Python is told only once the requirements check is done, not while it still runs.
  const bool no_python = report.done && !report.python_version;
  return mods_card(mods_view(mods_inputs(app, can_work, no_python)),
                   mods_edits(app.mods, app.setup.game_settings));
}

void carry_out_mods_action(LauncherApp& app, const std::optional<ModsAction>& action) {
  // The link is opened before any step runs.
  if (action)
    if (const auto* link = std::get_if<mods_act::OpenLink>(&*action)) open_path(link->url);
  const ModsPageRequests r = mods_requests(action);
  for (ModsStep step : mods_request_steps(r, app.mods.export_confirm_open)) {
    switch (step) {
      case ModsStep::OpenModsFolder:
        if (auto dir = page_mods_dir(app.setup)) {
          // The folder is made first, so opening it works on a new install.
          make_dirs(*dir);
          open_path(dir->string());
        }
        break;
      case ModsStep::Rescan:
        rescan_mods(app.mods, app.pictures, app.setup);
        break;
      case ModsStep::CreatePack:
        start_hd_pack(app, std::nullopt,
                      checked_hd_parts(app.mods.hd_parts, app.mods.same_model_for_all, app.mods.upscayl_model,
                                       app.mods.part_models));
        break;
      case ModsStep::AddSprites:
        // The pack and model come from the action. Only the sprites group is added.
        start_hd_pack(app, r.add_sprites->first, {HdPart{kSpritesGroup, r.add_sprites->second}});
        break;
      case ModsStep::AddActionBar:
        // The pack is rebuilt with part 2 alone, using the chosen model.
        start_hd_pack(app, r.add_action_bar->first, {HdPart{2, r.add_action_bar->second}});
        break;
      case ModsStep::Stop:
        app.jobs.stop();
        break;
      case ModsStep::Repair:
        // Without a known game folder the repair is dropped without a message.
        if (app.setup.report.game_dir)
          start_mods_job(app, ModsJob{ModsJob::Kind::Repair, r.repair->first / "hd"}, JobKind::Hd,
                         {repair_command(*app.setup.report.game_dir, r.repair->first, r.repair->second,
                                         app.mods.upscayl_bin)});
        break;
      case ModsStep::AskExport:
        app.mods.export_confirm_open = true;
        break;
      case ModsStep::ExportWindow:
        // The flag is checked again: a start or cancel earlier in this loop may have closed the
        // box.
        if (app.mods.export_confirm_open) export_confirm_window(app);
        break;
      case ModsStep::CreateMod:
        carry_out_create_mod(app.mods, app.pictures, app.setup);
        break;
    }
  }
}

}  // namespace vxl
