// The game part of the window's record: whether the game runs and how it
// last ended, and the menu music it pauses.
#pragma once

#include <cstdint>
#include <optional>

#include "music.h"

namespace vxl {

struct GamePart {
  bool running = false;
  std::optional<std::int32_t> last_exit_code;
  MusicPlayer music;
  bool music_was_playing = false;  // when the game started
};

}  // namespace vxl
