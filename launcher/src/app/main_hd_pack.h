// The HD pack job (JobKind::Hd), started from the mods card.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "mods_hdpack.h"

namespace vxl {

struct LauncherApp;

// Writes the pack's mod.ini and starts the Hd job; does nothing without a
// game folder, a project root or any part.
void start_hd_pack(LauncherApp& app, const std::optional<std::filesystem::path>& pack,
                   const std::vector<HdPart>& parts);

}  // namespace vxl
