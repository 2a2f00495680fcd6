// The mods and HD part of the window's record: the mods found, the Upscayl
// program and its models, what the card's widgets chose and its result line.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main_actions.h"
#include "mods.h"

namespace vxl {

struct ModsPart {
  std::vector<ModInfo> list;
  std::optional<std::filesystem::path> upscayl_bin;
  std::vector<std::string> upscayl_models;
  std::string upscayl_model = "digital-art-4x";
  std::array<std::string, 4> part_models = {"digital-art-4x", "digital-art-4x", "digital-art-4x",
                                            "digital-art-4x"};
  std::array<bool, 4> hd_parts = {true, true, true, false};
  bool same_model_for_all = true;
  std::string new_mod_name;
  StatusLine status;
  bool export_confirm_open = false;
};

}  // namespace vxl
