// The launcher's own settings file `launcher.ini`, the configuration folder
// it lives in, the project root and the lookup of build tools.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "languages.h"
#include "text_checks.h"

namespace vxl {

// Interface language codes by index: French, English, German, Spanish, Polish.
using vxr::kLanguageCodes;

// The record of `launcher.ini`, fields in the file's key order.
struct LauncherSettings {
  std::uint8_t lang = 0;
  std::string game_path;
  std::string install_dir;
  bool sound = true;
  bool skip_intro = false;
  bool resume = false;
  std::uint32_t resume_slot = 0;
  bool verbose = false;
  std::uint32_t window_width = 0;  // 0: never saved
  std::uint32_t window_height = 0;
  bool maximized = false;
  std::optional<std::int32_t> window_x;  // written, never applied
  std::optional<std::int32_t> window_y;
  bool preview_zoom = true;
  bool preview_compare = false;
  bool music_mute = false;
  std::uint32_t music_volume = 25;  // 0 to 100
  std::uint32_t ui_scale = 0;       // percent, 0 = automatic, at most 300
  bool check_updates = true;
  bool use_msvc = false;

  bool operator==(const LauncherSettings&) const = default;
};

// The file's text <-> the record. Parsing never fails: anything missing or
// wrong keeps its default.
LauncherSettings parse_launcher_ini(std::string_view text);
std::string format_launcher_ini(const LauncherSettings& s);

// `launcher.ini` in the configuration folder; defaults when there is none.
LauncherSettings load_settings();
// Writes `launcher.ini` whole (through a temporary file and a rename);
// errors are silent.
void save_settings(const LauncherSettings& s);

// `CORVANE_DATA`, else `VexwoldRecomp` under `XDG_CONFIG_HOME`, else under
// `$HOME/.config`; none when nothing applies.
std::optional<std::filesystem::path> config_dir();

// A folder with a `runtime` directory and a `build_zig.sh` regular file.
bool is_project_dir(const std::filesystem::path& dir);

// `VXR_ROOT` when it is a project folder, else the first project folder
// among the program's own path and its parents, then the current folder and
// its parents.
std::optional<std::filesystem::path> find_project_root();
// The same search with its inputs given (empty optional: not available).
std::optional<std::filesystem::path> find_project_root_in(const std::optional<std::string>& vxr_root,
                                                          const std::optional<std::filesystem::path>& exe,
                                                          const std::optional<std::filesystem::path>& cwd);

// The environment variable when it names a regular file, else the first
// `<root>/<candidate>` that is a regular file.
std::optional<std::filesystem::path> find_tool(const char* variable,
                                               const std::optional<std::filesystem::path>& root,
                                               std::initializer_list<std::string_view> candidates);

// The value of an environment variable that is set and is valid UTF-8.
std::optional<std::string> env_text(const char* name);

// Well-formed UTF-8 (the rule both programs share).
using vxr::is_valid_utf8;

// Whether the value holds a line break (a line feed or a carriage return).
// The settings files are line-based: such a value would read back as another
// value, or as keys of its own. Every value the window, the choosers or the
// command-line modes take in, and every value written into settings.ini, is
// checked here and refused. (launcher.ini keeps a carriage return that a
// path read from it holds: only a line feed ends its lines.)
bool holds_line_break(std::string_view value);

// The launcher keeps paths as UTF-8 text (its settings files are text), and
// a name made into text on the way would be another folder's. So a path
// from outside (an argument, CORVANE_DATA, the chooser's answer) that is not
// text, or that holds a line break, is refused, never converted. None for a
// path that is one line of text; else the refusal in language `lang`: the
// path and its first such name, bytes that are not text shown as U+FFFD and
// line breaks as "↵", and that it must be renamed.
std::optional<std::string> path_text_refusal(std::string_view path, std::uint8_t lang);

}  // namespace vxl
