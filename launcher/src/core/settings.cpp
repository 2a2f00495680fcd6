#include "settings.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <system_error>

#include "plat.h"
#include "common/text_checks.h"

namespace vxl {
namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Signed 32-bit decimal with an optional leading "+" or "-".
std::optional<std::int32_t> parse_i32(std::string_view v) {
  bool neg = false;
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
    neg = v.front() == '-';
    v.remove_prefix(1);
  }
  const auto magnitude = vxr::parse_digits(v, std::uint64_t{std::numeric_limits<std::int32_t>::max()} + 1);
  if (!magnitude) return std::nullopt;
  const std::int64_t out = neg ? -std::int64_t(*magnitude) : std::int64_t(*magnitude);
  if (out > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return std::int32_t(out);
}

// A path value that holds a line feed would spill into a key of its own on
// the next read; such a value is written empty instead. A carriage return
// ends no line for the reader: that text is written as it is, so a value
// read from the file is never lost on the next write.
std::string_view path_value(const std::string& v) {
  if (v.find('\n') != std::string::npos) return {};
  return v;
}

}  // namespace

LauncherSettings parse_launcher_ini(std::string_view text) {
  LauncherSettings s;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    auto nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view val = trim(line.substr(eq + 1));
    const bool on = val == "1";
    if (key == "lang") {
      const std::size_t i = vxr::language_index(val);
      s.lang = i < vxr::kLanguageCount ? std::uint8_t(i) : 0;
    } else if (key == "game_path") {
      s.game_path = std::string(val);
    } else if (key == "install_dir") {
      s.install_dir = std::string(val);
    } else if (key == "sound") {
      s.sound = on;
    } else if (key == "skip_intro") {
      s.skip_intro = on;
    } else if (key == "resume") {
      s.resume = on;
    } else if (key == "resume_slot") {
      s.resume_slot = vxr::parse_u32(val).value_or(0);
    } else if (key == "verbose") {
      s.verbose = on;
    } else if (key == "window_width") {
      s.window_width = vxr::parse_u32(val).value_or(0);
    } else if (key == "window_height") {
      s.window_height = vxr::parse_u32(val).value_or(0);
    } else if (key == "maximized") {
      s.maximized = on;
    } else if (key == "window_x") {
      s.window_x = parse_i32(val);
    } else if (key == "window_y") {
      s.window_y = parse_i32(val);
    } else if (key == "preview_zoom") {
      s.preview_zoom = on;
    } else if (key == "preview_compare") {
      s.preview_compare = on;
    } else if (key == "music_mute") {
      s.music_mute = on;
    } else if (key == "music_volume") {
      const auto v = vxr::parse_u32(val);
      s.music_volume = v ? std::min<std::uint32_t>(*v, 100) : 25;
    } else if (key == "ui_scale") {
      const auto v = vxr::parse_u32(val);
      s.ui_scale = v ? std::min<std::uint32_t>(*v, 300) : 0;
    } else if (key == "check_updates") {
      s.check_updates = on;
    } else if (key == "use_msvc") {
      s.use_msvc = on;
    }
  }
  return s;
}

std::string format_launcher_ini(const LauncherSettings& s) {
  std::string out;
  const auto line = [&](std::string_view key, std::string_view value) {
    out.append(key);
    out.push_back('=');
    out.append(value);
    out.push_back('\n');
  };
  const auto flag = [&](std::string_view key, bool v) { line(key, v ? "1" : "0"); };
  const auto num = [&](std::string_view key, std::uint32_t v) { line(key, std::to_string(v)); };
  const auto opt = [&](std::string_view key, const std::optional<std::int32_t>& v) {
    line(key, v ? std::to_string(*v) : std::string());
  };
  line("lang", kLanguageCodes[s.lang < kLanguageCodes.size() ? s.lang : 0]);
  line("game_path", path_value(s.game_path));
  line("install_dir", path_value(s.install_dir));
  flag("sound", s.sound);
  flag("skip_intro", s.skip_intro);
  flag("resume", s.resume);
  num("resume_slot", s.resume_slot);
  flag("verbose", s.verbose);
  num("window_width", s.window_width);
  num("window_height", s.window_height);
  flag("maximized", s.maximized);
  opt("window_x", s.window_x);
  opt("window_y", s.window_y);
  flag("preview_zoom", s.preview_zoom);
  flag("preview_compare", s.preview_compare);
  flag("music_mute", s.music_mute);
  num("music_volume", s.music_volume);
  num("ui_scale", s.ui_scale);
  flag("check_updates", s.check_updates);
  flag("use_msvc", s.use_msvc);
  return out;
}

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  std::string s(v);
  if (!is_valid_utf8(s)) return std::nullopt;
  return s;
}

std::optional<fs::path> config_dir() {
  if (auto d = env_text("CORVANE_DATA"); d && !d->empty()) return fs::path(*d);
  if (auto x = env_text("XDG_CONFIG_HOME"); x && !x->empty()) return fs::path(*x) / "VexwoldRecomp";
  // An empty HOME would give a `.config` relative to whatever folder the
  // launcher was started in.
  if (auto h = env_text("HOME"); h && !h->empty()) return fs::path(*h) / ".config" / "VexwoldRecomp";
  return std::nullopt;
}

LauncherSettings load_settings() {
  const auto dir = config_dir();
  if (!dir) return {};
  const auto text = read_whole_file(*dir / "launcher.ini", kSmallFileCap);
  if (!text || !is_valid_utf8(*text)) return {};
  return parse_launcher_ini(*text);
}

void save_settings(const LauncherSettings& s) {
  const auto dir = config_dir();
  if (!dir) return;
  std::error_code ec;
  fs::create_directories(*dir, ec);
  // Written beside the file and renamed over it, so a crash mid-write never
  // leaves a half-written launcher.ini.
  const fs::path target = *dir / "launcher.ini";
  const fs::path tmp = *dir / ("launcher.ini.tmp." + std::to_string(::getpid()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    const std::string text = format_launcher_ini(s);
    out.write(text.data(), std::streamsize(text.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(tmp, ec);
      return;
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) fs::remove(tmp, ec);
}

bool is_project_dir(const fs::path& dir) { return is_dir(dir / "runtime") && is_regular(dir / "build_zig.sh"); }

std::optional<fs::path> find_project_root_in(const std::optional<std::string>& vxr_root,
                                             const std::optional<fs::path>& exe,
                                             const std::optional<fs::path>& cwd) {
  if (vxr_root && !vxr_root->empty() && is_project_dir(*vxr_root)) return fs::path(*vxr_root);
  for (const auto& start : {exe, cwd}) {
    if (!start) continue;
    fs::path p = *start;
    while (true) {
      if (is_project_dir(p)) return p;
      fs::path parent = p.parent_path();
      if (parent.empty() || parent == p) break;
      p = std::move(parent);
    }
  }
  return std::nullopt;
}

std::optional<fs::path> current_exe_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

std::optional<fs::path> find_project_root() {
  std::optional<fs::path> cwd;
  std::error_code ec;
  fs::path c = fs::current_path(ec);
  if (!ec) cwd = c;
  return find_project_root_in(env_text("VXR_ROOT"), current_exe_path(), cwd);
}

std::optional<fs::path> find_tool(const char* variable, const std::optional<fs::path>& root,
                                  std::initializer_list<std::string_view> candidates) {
  if (auto v = env_text(variable); v && !v->empty() && is_regular(*v)) return fs::path(*v);
  if (!root) return std::nullopt;
  for (auto c : candidates) {
    fs::path p = *root / fs::path(c);
    if (is_regular(p)) return p;
  }
  return std::nullopt;
}

}  // namespace vxl
