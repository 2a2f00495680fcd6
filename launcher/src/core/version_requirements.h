// The requirements check: which folder is the game folder, which version it
// is, which build folder belongs to it, and whether the build's tools and the
// engine's libraries are there.
#pragma once

#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "version.h"

namespace vxl {

struct LauncherSettings;

struct RequirementsReport {
  // The game folder's text as the check was given it (the box's text, blanks
  // kept): the verdict belongs to that text only.
  std::string game_path;
  std::filesystem::path build_dir;
  std::optional<std::filesystem::path> zig;
  std::optional<std::filesystem::path> recompiler;
  std::optional<std::string> python_version;
  std::optional<std::string> capstone_version;
  std::optional<std::filesystem::path> vcvars;  // always none on Linux
  std::optional<std::string> install_command;
  std::optional<std::filesystem::path> game_dir;
  std::optional<std::string> game_error;
  std::optional<std::string> built_version;
  std::optional<VersionCheck> version;
  bool done = false;
  bool sdl2_ok = false;
  bool gl_ok = false;
  bool built = false;
  // The build folder holds the generated C of an earlier build (gen_pellam),
  // so the engine can be compiled again without regenerating it.
  bool generated_sources = false;
  bool engine_can_load_save = false;
  // zenity or kdialog is on the PATH: the folder and image choosers work.
  bool folder_picker = false;

  bool operator==(const RequirementsReport&) const = default;
};

// The outside world the check asks, so the rules can be tested against
// fixture folders and stand-in answers. `system_probe()` gives the real one.
struct RequirementsProbe {
  // Program and arguments; the trimmed answer, or nothing on failure.
  std::function<std::optional<std::string>(const std::vector<std::string>&)> run_capture;
  std::function<bool(const std::string&)> has_library;
  std::function<std::optional<std::string>()> lib_install_command;
  // Mount point, or the error text.
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path&, std::string& error)> mount_iso;
  // Value of an environment variable (VXR_ZIG, VXR_RECOMP), nothing when unset.
  std::function<std::optional<std::string>(const std::string&)> getenv;
  // Whether a program is on the PATH; unset: none is.
  std::function<bool(std::string_view)> in_path;
  // Where the system's SDL2 header is looked for.
  std::filesystem::path system_sdl_header = "/usr/include/SDL2/SDL.h";
  const vxr::KnownDigests* digests = nullptr;  // nullptr: the linked table
};

RequirementsProbe system_probe();

// ---- What a report means --------------------------------------------------

enum class BuildRoute : std::uint8_t { None, Zig, Msvc };

bool zig_route_complete(const RequirementsReport& r);
// Never on Linux, where no environment script is found.
bool msvc_route_complete(const RequirementsReport& r);
// MSVC when complete and asked for or zig is incomplete; else zig when
// complete; else none.
BuildRoute route_in_use(const RequirementsReport& r, bool use_msvc);
// Requirements met: both libraries and one complete tool chain.
bool requirements_met(const RequirementsReport& r);
// The report is done and answers the game folder's text `game_path`, as the
// box holds it now.
bool report_answers(const RequirementsReport& r, std::string_view game_path);
// The window's normal page needs a game folder, the requirements met and a
// built engine; anything less opens on the setup steps.
bool ready_for_normal_page(const RequirementsReport& r);
// The recognised version of a report (Known only), and its code and name:
// "fr" and "?" when none is recognised.
std::optional<GameVersion> recognised_version(const RequirementsReport& r);
std::string_view recognised_code(const RequirementsReport& r);
std::string_view recognised_name(const RequirementsReport& r);

// The game folder for a folder: the folder itself or its PELLAM sub-folder
// (any ASCII case), whichever first holds both PELLAM.EXE and INTRO.EXE.
std::optional<std::filesystem::path> find_game_exes(const std::filesystem::path& folder);

// Blocking; run it on a worker thread. Never fails: a probe that cannot run
// leaves its field empty or false.
RequirementsReport check_requirements(const std::filesystem::path& project_root, const LauncherSettings& settings);
RequirementsReport check_requirements(const std::filesystem::path& project_root, const std::string& game_path,
                                      const RequirementsProbe& probe);

// Whether the bytes "--charger\0" occur in the file (false when unreadable).
bool engine_knows_load_option(const std::filesystem::path& engine);

}  // namespace vxl
