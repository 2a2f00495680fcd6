#include "settings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <system_error>
#include <variant>

#include "plat_file.h"
#include "plat_program.h"
#include "plat_text.h"
#include "settings_lines.h"
#include "text_checks.h"
#include "visit_overloaded.h"

namespace vxl {
namespace fs = std::filesystem;

namespace {

// Written by the launcher alone: no comments, no sections; white space
// other than ASCII's belongs to a path.
constexpr KeyValueRules kLauncherIniRules{.trim = WhiteSpace::Ascii,
                                          .comments = false,
                                          .headers = SectionHeaders::None,
                                          .drop_cr_at_text_end = true};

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

// A path is written as it is: only a line feed ends a line of this file, so
// a carriage return inside a path reads back with it. A path that holds a
// line feed would spill into a key of its own on the next read; such a value
// (the reader never gives one) is written empty instead.
std::string_view path_value(const std::string& v) {
  if (v.find('\n') != std::string::npos) return {};
  return v;
}

// A number read back within [0, max]; `fallback` when it is no number.
struct Number {
  std::uint32_t LauncherSettings::*field;
  std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t fallback = 0;
};
struct Lang {};
using Field = std::variant<Lang, std::string LauncherSettings::*, bool LauncherSettings::*, Number,
                           std::optional<std::int32_t> LauncherSettings::*>;
struct Key {
  std::string_view name;
  Field field;
};

// The file's keys in the order they are written.
constexpr Key kKeys[] = {
    {"lang", Lang{}},
    {"game_path", &LauncherSettings::game_path},
    {"install_dir", &LauncherSettings::install_dir},
    {"sound", &LauncherSettings::sound},
    {"skip_intro", &LauncherSettings::skip_intro},
    {"resume", &LauncherSettings::resume},
    {"resume_slot", Number{&LauncherSettings::resume_slot}},
    {"verbose", &LauncherSettings::verbose},
    {"window_width", Number{&LauncherSettings::window_width}},
    {"window_height", Number{&LauncherSettings::window_height}},
    {"maximized", &LauncherSettings::maximized},
    {"window_x", &LauncherSettings::window_x},
    {"window_y", &LauncherSettings::window_y},
    {"preview_zoom", &LauncherSettings::preview_zoom},
    {"preview_compare", &LauncherSettings::preview_compare},
    {"music_mute", &LauncherSettings::music_mute},
    {"music_volume", Number{&LauncherSettings::music_volume, 100, 25}},
    {"ui_scale", Number{&LauncherSettings::ui_scale, 300, 0}},
    {"check_updates", &LauncherSettings::check_updates},
    {"use_msvc", &LauncherSettings::use_msvc},
};

void read_value(LauncherSettings& s, const Field& field, std::string_view val) {
  std::visit(Overloaded{
                 [&](Lang) {
                   const std::size_t i = vxr::language_index(val);
                   s.lang = i < vxr::kLanguageCount ? std::uint8_t(i) : 0;
                 },
                 [&](std::string LauncherSettings::*f) { s.*f = std::string(val); },
                 [&](bool LauncherSettings::*f) { s.*f = val == "1"; },
                 [&](const Number& n) {
                   const auto v = vxr::parse_u32(val);
                   s.*n.field = v ? std::min(*v, n.max) : n.fallback;
                 },
                 [&](std::optional<std::int32_t> LauncherSettings::*f) { s.*f = parse_i32(val); },
             },
             field);
}

std::string written_value(const LauncherSettings& s, const Field& field) {
  return std::visit(Overloaded{
                        [&](Lang) { return std::string(kLanguageCodes[s.lang < kLanguageCodes.size() ? s.lang : 0]); },
                        [&](std::string LauncherSettings::*f) { return std::string(path_value(s.*f)); },
                        [&](bool LauncherSettings::*f) { return std::string(s.*f ? "1" : "0"); },
                        [&](const Number& n) { return std::to_string(s.*n.field); },
                        [&](std::optional<std::int32_t> LauncherSettings::*f) {
                          return s.*f ? std::to_string(*(s.*f)) : std::string();
                        },
                    },
                    field);
}

}  // namespace

bool holds_line_break(std::string_view value) { return value.find_first_of("\r\n") != std::string_view::npos; }

LauncherSettings parse_launcher_ini(std::string_view text) {
  LauncherSettings s;
  // Every line of a key is read in turn: the last one wins.
  for (const auto& line : read_settings_lines(text, kLauncherIniRules))
    if (const auto* kv = std::get_if<KeyValueLine>(&line))
      for (const Key& k : kKeys)
        if (k.name == kv->key) read_value(s, k.field, kv->value);
  return s;
}

std::string format_launcher_ini(const LauncherSettings& s) {
  std::string out;
  for (const Key& k : kKeys) {
    out.append(k.name);
    out.push_back('=');
    out.append(written_value(s, k.field));
    out.push_back('\n');
  }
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
  // A failed write keeps the old file; nothing reports it (the next change
  // of the settings writes again).
  replace_file(*dir / "launcher.ini", format_launcher_ini(s));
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

std::optional<fs::path> find_project_root() {
  std::optional<fs::path> cwd;
  std::error_code ec;
  fs::path c = fs::current_path(ec);
  if (!ec) cwd = c;
  return find_project_root_in(env_text("VXR_ROOT"), program_path(), cwd);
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
