// The saves part of the window's record: the recognised version's saves
// folder, the other versions' saves, the card's result line and the
// confirmations it waits for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "card_actions.h"
#include "saves.h"

namespace vxl {

struct SavesPart {
  SaveFolderInfo folder;  // the recognised version's saves
  std::vector<std::pair<std::uint8_t, SaveFolderInfo>> others;
  StatusLine status;
  std::optional<std::uint32_t> pending_delete_slot;
  std::optional<std::filesystem::path> pending_restore;
};

}  // namespace vxl
