// The play card drawn from the window's state, and what its actions do.
#pragma once

#include "app.h"
#include "play_card.h"

namespace vxl {

// Launch starts the engine on the save; its button's hover then fades, so
// both ask for another frame soon.
void carry_out_play_action(LauncherApp& app, const PlayAction& action);

// The card for one frame, inside the caller's card frame, with the report
// as it stands at the frame's start, and what it asked for carried out.
void play_section(LauncherApp& app);

}  // namespace vxl
