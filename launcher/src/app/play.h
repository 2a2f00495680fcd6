// Starting the built engine from the window: its folders, its argument list,
// the save PLAY resumes on, and the start itself with its watcher thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat_process.h"
#include "saves.h"
#include "version.h"

namespace vxl {

struct LauncherApp;
struct SavesPart;
struct SetupPart;

// The version the window works for: the recognised one, French when the copy
// is unknown, mismatched or not checked yet.
GameVersion window_version(const SetupPart& setup);

// The folder of the game's installed files handed to the engine: the trimmed
// `install_dir` when set; for a French copy the project root's
// ../Install/C/PELLAM when that is a folder (as joined, not canonicalised);
// else the game folder.
std::filesystem::path hd_folder(std::string_view install_dir, GameVersion version, bool version_known,
                                const std::optional<std::filesystem::path>& project_root,
                                const std::filesystem::path& game_dir);

// The window's saves folder for the recognised version (the core's
// saves_folder_for, CORVANE_DATA read from the environment).
std::optional<std::filesystem::path> game_saves_dir(const SetupPart& setup);

// Everything the engine's command line is made of.
struct EngineStart {
  std::filesystem::path game_dir;
  std::filesystem::path exe;    // the game's PELLAM.EXE
  std::filesystem::path hd;     // installed files
  std::filesystem::path saves;  // the engine's saves folder
  bool sound = false;
  bool skip_intro = false;
  bool verbose = false;
  std::optional<std::uint32_t> save;  // start on this slot
};

// --cd --exe --hd --root --saves [--son] [--sans-intro] [--charger N] [-v]
std::vector<std::string> engine_args(const EngineStart& start);

// The command as the log shows it: cd "<folder>" && "<program>" "<arg>"…
// A display form only; the engine is started from the argument list.
std::string command_display(const Command& cmd);

// The engine's command, or none without a project root or game folder.
// Reads the disk for PELLAM.EXE's letter case and the install folder rule.
std::optional<Command> engine_command(const SetupPart& setup, std::optional<std::uint32_t> save);

// Starts the engine and its watcher, or logs why it could not start.
// Nothing at all without a project root or game folder. The engine's error
// output goes to `logs/pellam.log` of the configuration folder (the run
// before kept as `pellam.1.log`), which the watcher follows into the log;
// without that file, to the null device after a "!! " line.
void launch_game(LauncherApp& app, std::optional<std::uint32_t> save);

// The save PLAY resumes on for the window's settings and saves
// (pick_resume_slot).
std::optional<std::uint32_t> choose_resume_slot(const SetupPart& setup, const SavesPart& saves);

}  // namespace vxl
