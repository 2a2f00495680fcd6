// The saves part of the window's record: the recognised version's saves
// folder, the other versions' saves, the card's result line and the
// confirmations it waits for.
#pragma once

#include <chrono>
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
  // Set when the last listing found a saves folder held by another process
  // (another launcher): the lists above are the last ones read, the card
  // says the folder is in use, and the folders are read again from then on.
  std::optional<std::chrono::steady_clock::time_point> busy_retry_at;
};

}  // namespace vxl
