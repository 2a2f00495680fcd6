// The F12-menu saves part of the window's record: the listed saves, their
// thumbnails, the card's result line and its pending deletion.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "card_actions.h"
#include "textures.h"
#include "saves_f12.h"

namespace vxl {

struct F12Part {
  std::vector<F12SaveEntry> saves;
  // Save path (its bytes) -> thumbnail; an absent handle records a failed
  // load.
  std::map<std::string, std::optional<TextureRef>> thumbnails;
  bool show_all = false;  // all the saves listed, not only the first six
  StatusLine status;
  std::optional<std::filesystem::path> pending_delete;
};

}  // namespace vxl
