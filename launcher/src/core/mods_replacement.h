// Finding the mods' replacement of a game picture.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mods.h"

namespace vxl {

// <mod>/hd/<name>.png of the last mod in the list that is enabled and made
// for `code`; the stem and "png" compare ignoring ASCII case only. Only
// regular files count.
std::optional<std::filesystem::path> find_hd_replacement(const std::vector<ModInfo>& mods,
                                                         const std::vector<std::string>& disabled,
                                                         std::string_view code, std::string_view name);

}  // namespace vxl
