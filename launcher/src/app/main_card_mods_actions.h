// The mods and HD card drawn from the window's state, what its actions do,
// and the picture-export confirmation window it opens.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "main_actions.h"
#include "main_app.h"
#include "main_card_mods.h"

namespace vxl {

// The card's inputs as the application stands; `can_work` and `no_python`
// come from the report the frame started with.
ModsInputs mods_inputs(const LauncherApp& app, bool can_work, bool no_python);
// The application's fields the card's widgets edit.
ModsCardEdits mods_edits(ModsPart& mods, GameSettings& game_settings);

// The request record of one frame's action (all false for none).
ModsPageRequests mods_requests(const std::optional<ModsAction>& action);

// The order in which one frame's requests of the mods and HD card are
// carried out.
enum class ModsStep : std::uint8_t {
  OpenModsFolder,
  Rescan,
  CreatePack,
  AddSprites,
  AddActionBar,
  Stop,
  Repair,
  AskExport,
  ExportWindow,
  CreateMod,
};
std::vector<ModsStep> mods_request_steps(const ModsPageRequests& r, bool export_window_open);

// Carries out the frame's action, if any, in the order above; the export
// confirmation window is drawn here while it is open.
void carry_out_mods_action(LauncherApp& app, const std::optional<ModsAction>& action);

// The card for one frame, inside the caller's card frame, with the report
// as it stands at the frame's start; returns what it asked for.
std::optional<ModsAction> mods_section(LauncherApp& app, const RequirementsReport& report);

// The export confirmation layer (while `export_confirm_open`) and its reply.
void export_confirm_window(LauncherApp& app);
void carry_out_export_reply(LauncherApp& app, const ExportConfirmReply& reply);

// The create-mod request: the folder made and opened, or the error shown.
void carry_out_create_mod(ModsPart& mods, PicturesPart& pictures, const SetupPart& setup);

}  // namespace vxl
