// The lists the window shows from files on disk: the saves of the
// recognised version and the mods.
#pragma once

#include <filesystem>
#include <optional>

#include "main_app.h"

namespace vxl {

// The recognised version's saves folder: `saves` or `saves_<code>` under
// CORVANE_DATA when it is set and not empty, else under the project root;
// French when no version is recognised.
std::optional<std::filesystem::path> current_saves_dir(const LauncherApp& app);

// Reads the saves folder and the mods folder again.
void refresh_saves_and_mods(LauncherApp& app);

}  // namespace vxl
