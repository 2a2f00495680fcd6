/*
 * Gathers what the launcher must know before building and running the game into one
 * RequirementsReport: Python and capstone, the game folder (mounting an .iso when given one), its
 * version, the build folder, the tools, the SDL2 and GL libraries, and what an earlier build left.
 * Every outside question goes through a RequirementsProbe, and system_probe wires it to the real
 * process, library, PATH and mount calls. check_requirements runs its steps in order, because the
 * recognised version picks the build folder that the later steps inspect.
 */
#include "version_requirements.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "plat_file.h"
#include "plat_mount.h"
#include "plat_process.h"
#include "plat_system.h"
#include "plat_text.h"
#include "settings.h"
#include "settings_game.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;

// ASCII letter case is ignored: "GAME.ISO" is true, "a.is" is false.
bool ends_with_iso(std::string_view text) {
  if (text.size() < 4) return false;
  const auto tail = text.substr(text.size() - 4);
  const char* want = ".iso";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != want[i]) return false;
  }
  return true;
}

}  // namespace

RequirementsProbe system_probe() {
  RequirementsProbe p;
  p.run_capture = [](const std::vector<std::string>& argv) -> std::optional<std::string> {
    // An empty argument list has no program to run.
    if (argv.empty()) return std::nullopt;
    Command cmd;
    cmd.program = argv[0];
    cmd.args.assign(argv.begin() + 1, argv.end());
    return run_capture(cmd);
  };
  p.has_library = [](const std::string& name) { return has_library(name); };
  p.lib_install_command = [] { return lib_install_command(); };
  p.in_path = [](std::string_view name) { return in_path(name); };
  p.mount_iso = [](const fs::path& iso, std::string& error) -> std::optional<fs::path> {
    auto r = mount_iso(iso);
    if (auto* folder = std::get_if<fs::path>(&r)) return *folder;
    error = std::get<MountError>(r).text;
    return std::nullopt;
  };
  return p;
}

std::optional<fs::path> find_game_exes(const fs::path& folder) {
  // Tries the folder itself, then folder/PELLAM; a candidate that is not a folder is replaced by a
  // PELLAM entry of any case inside the folder. For /cd holding Pellam/ with both programs, /cd
  // lacks them, /cd/PELLAM is not a folder on a case-sensitive system, and /cd/Pellam is returned.
  for (const fs::path& candidate : {folder, folder / "PELLAM"}) {
    fs::path test = candidate;
    if (!is_dir(candidate)) {
      auto sub = vxr::find_file_nocase_opt(folder, "PELLAM");
      if (!sub) continue;
      test = *sub;
    }
    if (vxr::find_file_nocase_opt(test, "PELLAM.EXE") && vxr::find_file_nocase_opt(test, "INTRO.EXE")) return test;
  }
  return std::nullopt;
}

bool engine_knows_load_option(const fs::path& engine) {
  // The engine holds the whole translated game: tens of megabytes.
  constexpr std::size_t kEngineFileCap = std::size_t{512} << 20;
  auto bytes = read_whole_file(engine, kEngineFileCap);
  if (!bytes) return false;
  // The explicit length keeps the zero byte in the pattern, so a longer word that only starts with
  // the option does not match.
  static constexpr std::string_view kOption("--charger\0", 10);
  return bytes->find(kOption) != std::string::npos;
}

RequirementsReport check_requirements(const fs::path& project_root, const LauncherSettings& settings) {
  return check_requirements(project_root, settings.game_path, system_probe());
}

RequirementsReport check_requirements(const fs::path& project_root, const std::string& game_path,
                                      const RequirementsProbe& probe) {
  RequirementsReport r;
  r.game_path = game_path;

  // 1. Python and its capstone module.
  r.python_version = probe.run_capture({"python3", "--version"});
  // capstone is asked about only when python3 answered.
  if (r.python_version)
    r.capstone_version = probe.run_capture({"python3", "-c", "import capstone; print(capstone.__version__)"});

  // 2. The game folder: a folder, or an image mounted on the spot.
  const std::string path(trim_ws(game_path));
  if (path.empty()) {
    // A blank path gives an empty error text rather than none, and leaves game_dir none.
    r.game_error = "";
  } else {
    std::optional<fs::path> searched;
    if (ends_with_iso(path)) {
      if (!is_regular(path)) {
        r.game_error = "introuvable / not found : " + path;
      } else {
        std::string error;
        searched = probe.mount_iso(path, error);
        // A failed mount leaves searched empty, so the error is the probe's own text.
        if (!searched) r.game_error = error;
      }
    } else {
      searched = fs::path(path);
    }
    if (searched) {
      r.game_dir = find_game_exes(*searched);
      // The error names the folder or mount point that lacked the two programs.
      if (!r.game_dir) r.game_error = "PELLAM.EXE / INTRO.EXE ? (" + searched->string() + ")";
    }
  }

  // 3, 4. The version decides the build folder; French when not recognised.
  GameVersion index = GameVersion::fr;
  if (r.game_dir) {
    // A null digests pointer means the table linked into the program.
    r.version = probe.digests ? check_game_version(*r.game_dir, *probe.digests) : check_game_version(*r.game_dir);
    // An unknown or mismatched version keeps the French build folder.
    if (auto v = known_version(*r.version)) index = *v;
  }
  r.build_dir = build_dir_name(project_root, index);

  // 5. Tools.
  r.zig = find_tool("VXR_ZIG", project_root, {"third_party/zig-linux/zig"});
  r.recompiler = find_tool("VXR_RECOMP", project_root, {"bin/vxr-recomp", "recomp/build/release/vxr-recomp"});

  // 6-8. Libraries. The install command only looks at the libraries.
  const bool sdl_header = is_regular(project_root / "third_party/SDL2-linux/include/SDL2/SDL.h") ||
                          is_regular(probe.system_sdl_header);
  const bool sdl_lib = probe.has_library("libSDL2-2.0.so.0");
  const bool gl_lib = probe.has_library("libGL.so.1");
  r.sdl2_ok = sdl_header && sdl_lib;
  r.gl_ok = gl_lib;
  // The install command is offered only when a library is missing; a missing SDL header alone does
  // not bring it up.
  if (!(sdl_lib && gl_lib)) r.install_command = probe.lib_install_command();

  // 9-11. What the build folder holds.
  const fs::path engine = r.build_dir / "pellam";
  r.built = is_regular(engine);
  r.generated_sources = is_dir(r.build_dir / "gen_pellam");
  // version.txt counts only when it is valid UTF-8 and not blank after trimming.
  if (auto text = read_whole_file(r.build_dir / "version.txt", kSmallFileCap); text && is_valid_utf8(*text)) {
    const auto trimmed = trim_ws(*text);
    if (!trimmed.empty()) r.built_version = std::string(trimmed);
  }
  r.engine_can_load_save = engine_knows_load_option(engine);

  // The choosers' programs, searched here rather than on every frame.
  r.folder_picker = probe.in_path && (probe.in_path("zenity") || probe.in_path("kdialog"));

  // 12.
  r.done = true;
  r.vcvars = std::nullopt;
  return r;
}

}  // namespace vxl
