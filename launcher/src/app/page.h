// The main page: the left column of cards, and in the right column the play
// card and the mods and HD card, whose actions are carried out here after
// the cards return (mods_actions), with the picture-export
// confirmation window on top while it is open.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app.h"
#include "mods_actions.h"

namespace vxl {

// Fills the two columns of the central panel (inside its two-column table).
void main_page(LauncherApp& app);

}  // namespace vxl
