// The mods and HD card drawn from the window's state, what its actions do,
// and the reply of the picture-export confirmation window it opens.
#pragma once

#include <optional>

#include "card_actions.h"
#include "app.h"
#include "export_confirm_card.h"
#include "mods_card.h"

namespace vxl {

// The card's inputs as the application stands; `can_work` and `no_python`
// come from the report the frame started with.
ModsInputs mods_inputs(const LauncherApp& app, bool can_work, bool no_python);

// The card for one frame, inside the caller's card frame, with the report
// as it stands at the frame's start; returns what it asked for.
std::optional<ModsAction> mods_section(LauncherApp& app, const RequirementsReport& report);
// Carries out what the card asked for.
void carry_out_mods_action(LauncherApp& app, const ModsAction& action);

// The export confirmation over the window while `export_confirm_open`, for
// one frame; returns the reply.
std::optional<ExportConfirmAction> export_confirm_section(const LauncherApp& app);
// Carries out the confirmation's reply: the export started, or the window
// closed.
void carry_out_export_action(LauncherApp& app, const ExportConfirmAction& reply);

// The create-mod request: the folder made and opened, or the error shown.
void carry_out_create_mod(ModsPart& mods, PicturesPart& pictures, const SetupPart& setup);

}  // namespace vxl
