// The lists the window shows from files on disk, re-read only on start-up,
// after jobs and the game, and after the actions that change them, never
// per frame.
#pragma once

#include <chrono>

#include "f12_part.h"
#include "mods_part.h"
#include "pictures_part.h"
#include "saves_part.h"
#include "setup_part.h"

namespace vxl {

// The recognised version's saves (kept as they were when there is no saves
// folder), the other versions' saves under the project root, and the
// version's F12-menu saves.
void refresh_lists(SavesPart& saves, F12Part& f12, const SetupPart& setup);

// The saves folders alone, never waiting on another process: a folder it
// holds keeps its last list and sets the part's retry time, `now` plus
// kBusySavesRetry.
void refresh_saves(SavesPart& saves, const SetupPart& setup, std::chrono::steady_clock::time_point now);
inline constexpr std::chrono::milliseconds kBusySavesRetry{500};

// What the saves card says of a damaged recovery record set aside, by a
// listing or by an action, once.
Said record_set_aside_said(const std::filesystem::path& aside);

// The mods, the Upscayl program and its models; the chosen model stays only
// while it is still listed and can be written into a pack's mod.ini. The header reloads its HD backdrops afterwards.
void rescan_mods(ModsPart& mods, PicturesPart& pictures, const SetupPart& setup);

}  // namespace vxl
