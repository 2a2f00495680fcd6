// The mods and HD part of the window's record: the mods found, the Upscayl
// program and its models, what the card's widgets chose, its result line and
// the picture job it started.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "card_actions.h"
#include "mods.h"
#include "mods_hdpack.h"

namespace vxl {

// A picture job the mods card started, kept until it ends: what it does and
// the folder it fills, for the line that tells how it ended.
struct ModsJob {
  enum class Kind : std::uint8_t { NewPack, AddToPack, Repair, Export };
  Kind kind = Kind::NewPack;
  std::filesystem::path folder;
  std::optional<HdPackFinish> pack = std::nullopt;  // a pack job's last steps, done at its end
  bool operator==(const ModsJob&) const = default;
};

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
  std::optional<ModsJob> job;  // the picture job running, when this card started it
  bool export_confirm_open = false;
};

}  // namespace vxl
