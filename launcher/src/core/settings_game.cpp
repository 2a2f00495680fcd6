#include "settings_game.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <system_error>

#include "i18n_reason.h"
#include "plat_file.h"
#include "plat_text.h"
#include "settings.h"
#include "settings_lines.h"
#include "text_checks.h"

namespace vxl {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, kDisplayFilterCount> kFilterNames = {"nearest", "smooth", "xbr", "crt"};
constexpr std::array<std::string_view, kDisplayFilterCount> kFilterLabels = {"Net", "Liss\xc3\xa9", "xBR", "CRT"};
constexpr std::array<std::string_view, 3> kWalkNames = {"normal", "fast", "faster"};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A file the player may edit, and the engine reads too: comments, "[name]"
// headers, white space of any kind around lines, keys, values and names.
constexpr KeyValueRules kSettingsIniRules{.trim = WhiteSpace::Unicode,
                                          .comments = true,
                                          .headers = SectionHeaders::Closed,
                                          .drop_cr_at_text_end = true};

// One key of the file: where it lives, how its value is read into the
// record and how the record's value is written.
struct Field {
  std::string_view section;
  std::string_view key;
  std::function<void(GameSettings&, std::string_view)> read;
  std::function<std::string(const GameSettings&)> write;
};

Field flag(std::string_view section, std::string_view key, bool GameSettings::*member) {
  return {section, key,
          [member](GameSettings& s, std::string_view v) {
            if (auto b = parse_ini_bool(v)) s.*member = *b;
          },
          [member](const GameSettings& s) { return std::string(s.*member ? "1" : "0"); }};
}

Field number(std::string_view section, std::string_view key, std::uint32_t GameSettings::*member,
             std::uint32_t max, std::uint32_t zero_becomes = 0) {
  return {section, key,
          [=](GameSettings& s, std::string_view v) {
            if (auto n = vxr::parse_u32(v)) {
              std::uint32_t x = std::min(*n, max);
              if (x == 0) x = zero_becomes;
              s.*member = x;
            }
          },
          [member](const GameSettings& s) { return std::to_string(s.*member); }};
}

const std::vector<Field>& fields() {
  // Never destroyed: a thread still running at exit may read it.
  static const std::vector<Field>* const table = new std::vector<Field>([] {
    std::vector<Field> f;
    f.push_back(flag("display", "fullscreen", &GameSettings::fullscreen));
    f.push_back(number("display", "window_scale", &GameSettings::window_scale, 16, 1));
    f.push_back(number("display", "window_width", &GameSettings::window_width, 16384));
    f.push_back(number("display", "window_height", &GameSettings::window_height, 16384));
    f.push_back({"display", "filter",
                 [](GameSettings& s, std::string_view v) {
                   std::vector<std::string_view> names(kFilterNames.begin(), kFilterNames.end());
                   if (auto i = find_name_nocase(names, v)) s.filter = static_cast<DisplayFilter>(*i);
                 },
                 [](const GameSettings& s) { return std::string(display_filter_name(s.filter)); }});
    f.push_back(flag("display", "aspect_43", &GameSettings::aspect_43));
    f.push_back(flag("display", "vsync", &GameSettings::vsync));
    f.push_back(flag("display", "hd_pack", &GameSettings::hd_pack));
    f.push_back(flag("display", "hd_decors", &GameSettings::hd_decors));
    f.push_back(flag("display", "hd_sprites", &GameSettings::hd_sprites));
    f.push_back(flag("display", "hd_panel", &GameSettings::hd_panel));
    f.push_back(flag("display", "wide_fill", &GameSettings::wide_fill));
    f.push_back(flag("display", "hotspots", &GameSettings::hotspots));
    f.push_back(number("audio", "master_volume", &GameSettings::master_volume, 100));
    f.push_back(number("audio", "music_volume", &GameSettings::music_volume, 100));
    f.push_back(number("audio", "voice_volume", &GameSettings::voice_volume, 100));
    f.push_back(number("audio", "sfx_volume", &GameSettings::sfx_volume, 100));
    f.push_back(flag("game", "autosave", &GameSettings::autosave));
    f.push_back(flag("game", "skip_speech", &GameSettings::skip_speech));
    f.push_back({"game", "walk_speed",
                 [](GameSettings& s, std::string_view v) {
                   for (std::size_t i = 0; i < kWalkNames.size(); ++i)
                     if (vxr::equals_ascii_nocase(kWalkNames[i], v)) {
                       s.walk_speed = static_cast<WalkSpeed>(i);
                       return;
                     }
                 },
                 [](const GameSettings& s) { return std::string(walk_speed_name(s.walk_speed)); }});
    f.push_back(flag("debug", "crash_report", &GameSettings::crash_report));
    f.push_back(flag("mods", "enabled", &GameSettings::enabled));
    f.push_back({"mods", "dir", [](GameSettings& s, std::string_view v) { s.dir = std::string(v); },
                 [](const GameSettings& s) { return s.dir; }});
    f.push_back({"mods", "disabled",
                 [](GameSettings& s, std::string_view v) {
                   s.disabled.clear();
                   while (true) {
                     const auto comma = v.find(',');
                     const auto piece = trim_ws(v.substr(0, comma));
                     if (!piece.empty()) s.disabled.emplace_back(piece);
                     if (comma == std::string_view::npos) break;
                     v.remove_prefix(comma + 1);
                   }
                 },
                 [](const GameSettings& s) {
                   std::string out;
                   for (std::size_t i = 0; i < s.disabled.size(); ++i) {
                     if (i) out += ',';
                     out += s.disabled[i];
                   }
                   return out;
                 }});
    return f;
  }());
  return *table;
}

std::string path_text(const fs::path& p) { return p.string(); }

// A fixed text of both languages, French first, shown as it stands.
SystemWhy said_as_is(std::string text) {
  Said said = Said().value(text);
  return {std::move(text), std::move(said)};
}

// The system's reason for a path: its words in the window's language.
SystemWhy reason_about(const std::error_code& ec, const fs::path& p) {
  return {ec.message() + " : " + path_text(p), reason_said(ec).value(" : " + path_text(p))};
}

}  // namespace

std::string_view display_filter_name(DisplayFilter f) {
  const auto i = static_cast<std::size_t>(f);
  return i < kFilterNames.size() ? kFilterNames[i] : kFilterNames[0];
}

std::string_view display_filter_label(DisplayFilter f) {
  const auto i = static_cast<std::size_t>(f);
  return i < kFilterLabels.size() ? kFilterLabels[i] : kFilterLabels[0];
}

std::string_view walk_speed_name(WalkSpeed w) {
  const auto i = static_cast<std::size_t>(w);
  return i < kWalkNames.size() ? kWalkNames[i] : kWalkNames[0];
}

bool is_steam_deck() { return is_steam_deck_from(env_text("SteamDeck"), "/sys/devices/virtual/dmi/id/board_vendor"); }

bool is_steam_deck_from(const std::optional<std::string>& steam_deck_variable, const fs::path& board_vendor_file) {
  // Any other value of the variable ("0", empty) leaves the answer to the board.
  if (steam_deck_variable == "1") return true;
  if (auto vendor = read_whole_file(board_vendor_file, kSmallFileCap)) return trim_ws(*vendor) == "Valve";
  return false;
}

GameSettings default_game_settings(bool steam_deck) {
  GameSettings s;
  s.fullscreen = steam_deck;
  s.filter = steam_deck ? DisplayFilter::Smooth : DisplayFilter::Nearest;
  return s;
}

IniLine parse_ini_line(std::string_view line) {
  const auto read = read_settings_line(line, kSettingsIniRules);
  if (const auto* header = std::get_if<SectionLine>(&read)) {
    // A closed header always has a name; blanks inside the brackets and
    // the case of its letters do not count.
    std::string name(trim_ws(header->name.value_or("")));
    for (char& c : name) c = ascii_lower(c);
    return IniSection{std::move(name)};
  }
  if (const auto* kv = std::get_if<KeyValueLine>(&read))
    return IniKeyValue{std::string(kv->key), std::string(kv->value)};
  return IniOther{};
}

std::optional<bool> parse_ini_bool(std::string_view text) {
  if (vxr::equals_ascii_nocase(text, "on") || vxr::equals_ascii_nocase(text, "true") || text == "1") return true;
  if (vxr::equals_ascii_nocase(text, "off") || vxr::equals_ascii_nocase(text, "false") || text == "0") return false;
  return std::nullopt;
}

std::optional<std::size_t> find_name_nocase(const std::vector<std::string_view>& names, std::string_view text) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (vxr::equals_ascii_nocase(names[i], text)) return i;
  return std::nullopt;
}

std::vector<SettingsItem> game_settings_items(const GameSettings& s) {
  std::vector<SettingsItem> items;
  items.reserve(fields().size());
  for (const auto& f : fields()) items.push_back({std::string(f.section), std::string(f.key), f.write(s)});
  return items;
}

std::vector<SettingsItem> changed_items(const std::vector<SettingsItem>& now, const std::vector<SettingsItem>& before) {
  std::vector<SettingsItem> out;
  for (const auto& item : now)
    if (std::find(before.begin(), before.end(), item) == before.end()) out.push_back(item);
  return out;
}

std::vector<std::string> split_ini_lines(std::string_view text) {
  const auto lines = split_lines(text, kSettingsIniRules);
  return {lines.begin(), lines.end()};
}

GameSettings parse_game_settings(std::string_view text, GameSettings base) {
  std::string section;
  for (const auto& line : split_ini_lines(text)) {
    const auto parsed = parse_ini_line(line);
    if (const auto* sec = std::get_if<IniSection>(&parsed)) {
      section = sec->name;
    } else if (const auto* kv = std::get_if<IniKeyValue>(&parsed)) {
      for (const auto& f : fields())
        if (f.section == section && f.key == kv->key) f.read(base, kv->value);
    }
  }
  return base;
}

void apply_changed_items(std::vector<std::string>& lines, const std::vector<SettingsItem>& changed) {
  for (const auto& item : changed) {
    const std::string new_line = item.key + "=" + item.value;
    // The reader lets the last line of a key win, whichever block of the
    // section holds it: that is the line to change.
    std::optional<std::size_t> header, last_line;
    std::string section;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto parsed = parse_ini_line(lines[i]);
      if (const auto* sec = std::get_if<IniSection>(&parsed)) {
        section = sec->name;
        if (!header && section == item.section) header = i;
      } else if (const auto* kv = std::get_if<IniKeyValue>(&parsed);
                 kv && section == item.section && kv->key == item.key) {
        last_line = i;
      }
    }
    if (last_line) {
      lines[*last_line] = new_line;
      continue;
    }
    if (!header) {
      if (!lines.empty() && !trim_ws(lines.back()).empty()) lines.emplace_back();
      lines.push_back("[" + item.section + "]");
      lines.push_back(new_line);
      continue;
    }
    // A new key goes at the end of the section's first block.
    std::size_t end = *header + 1;
    while (end < lines.size() && !std::holds_alternative<IniSection>(parse_ini_line(lines[end]))) ++end;
    std::size_t at = end;
    while (at > *header + 1 && trim_ws(lines[at - 1]).empty()) --at;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), new_line);
  }
}

std::optional<std::string> disabled_name_error(std::string_view name) {
  if (name.find(',') != std::string_view::npos || holds_line_break(name))
    return "nom de mod avec une virgule ou un saut de ligne / mod name with a comma or a line break : " +
           std::string(name);
  if (!is_valid_utf8(name)) return "nom de mod qui n'est pas du texte UTF-8 / mod name that is not UTF-8 text";
  // The reader trims each name and drops empty ones.
  if (name.empty() || trim_ws(name).size() != name.size())
    return "nom de mod vide ou avec des blancs au début ou à la fin / mod name empty or with blanks at either "
           "end : «" + std::string(name) + "»";
  return std::nullopt;
}

namespace {

// Why an item would not read back as written (the next read would give
// another value, or refuse the whole file), or nothing when it would.
std::optional<std::string> item_refusal(const SettingsItem& item, const GameSettings& now) {
  const std::string where = item.section + "." + item.key;
  if (item.section == "mods" && item.key == "disabled") {
    for (const auto& name : now.disabled)
      if (auto err = disabled_name_error(name)) return err;
  }
  if (holds_line_break(item.value))
    return "valeur sur plusieurs lignes / value with a line break : " + where;
  if (!is_valid_utf8(item.value)) return "valeur qui n'est pas du texte UTF-8 / value that is not UTF-8 text : " + where;
  if (trim_ws(item.value).size() != item.value.size())
    return "valeur avec des blancs au début ou à la fin / value with blanks at either end : " + where;
  // Whatever else: the line as the reader will see it must give the value back.
  GameSettings read_back = now;
  for (const auto& f : fields()) {
    if (f.section != item.section || f.key != item.key) continue;
    const auto parsed = parse_ini_line(item.key + "=" + item.value);
    const auto* kv = std::get_if<IniKeyValue>(&parsed);
    if (!kv || kv->key != item.key) return "valeur illisible / value that would not read back : " + where;
    f.read(read_back, kv->value);
    if (f.write(read_back) != item.value) return "valeur illisible / value that would not read back : " + where;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> game_settings_path() {
  auto dir = config_dir();
  if (!dir) return std::nullopt;
  return *dir / "settings.ini";
}

GameSettings load_game_settings() {
  const bool deck = is_steam_deck();
  auto file = game_settings_path();
  if (!file) return default_game_settings(deck);
  return load_game_settings_from(*file, deck);
}

GameSettings load_game_settings_from(const fs::path& file, bool steam_deck) {
  GameSettings base = default_game_settings(steam_deck);
  auto text = read_whole_file(file, kSmallFileCap);
  if (!text || !is_valid_utf8(*text)) return base;
  return parse_game_settings(*text, std::move(base));
}

std::optional<SystemWhy> save_game_settings(const GameSettings& now, const GameSettings& before,
                                            bool* busy) {
  auto file = game_settings_path();
  if (!file) return std::nullopt;
  return save_game_settings_to(*file, now, before, busy);
}

std::optional<SystemWhy> save_game_settings_to(const fs::path& file, const GameSettings& now,
                                               const GameSettings& before, bool* busy) {
  auto changed = changed_items(game_settings_items(now), game_settings_items(before));
  if (changed.empty()) return std::nullopt;

  // A value the next read would not give back (a line break, a mod name with
  // a comma or blanks at its ends, bytes that are not UTF-8 and would make
  // the whole file unreadable) is left out and reported; the others are
  // written.
  std::optional<SystemWhy> refused;
  std::erase_if(changed, [&](const SettingsItem& item) {
    auto why = item_refusal(item, now);
    if (!why) return false;
    refused = said_as_is(std::move(*why));
    return true;
  });
  if (changed.empty()) return refused;

  // Write next to the file a link points at, so the link stays.
  fs::path target = file;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    auto resolved = fs::weakly_canonical(file, ec);
    if (!ec) target = resolved;
  }

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::create_directories(folder, ec);
  if (ec) return reason_about(ec, folder);
  // Another launcher on the same folder saves in turn, from the file as the
  // other left it, so neither undoes the other's changes.
  std::optional<FolderLock> lock;
  if (busy) {
    lock.emplace(folder, std::chrono::milliseconds(0));
    if (lock->busy()) {
      *busy = true;
      return std::nullopt;
    }
  } else {
    lock.emplace(folder);
  }

  std::vector<std::string> lines;
  if (fs::exists(fs::status(target, ec))) {
    // Rewriting from a file read wrongly would replace the player's file by
    // the changed keys alone.
    auto text = read_whole_file(target, kSmallFileCap);
    if (!text) return said_as_is("lecture impossible / cannot read : " + path_text(target));
    if (!is_valid_utf8(*text)) return said_as_is("pas du texte UTF-8 / not UTF-8 text : " + path_text(target));
    lines = split_ini_lines(*text);
  }
  apply_changed_items(lines, changed);

  std::string out;
  for (const auto& l : lines) {
    out += l;
    out += '\n';
  }
  // Past the reader's cap the next read would give the defaults, and every
  // later save would be refused as unreadable: the file stays as it is.
  if (out.size() > kSmallFileCap) {
    constexpr std::string_view fr =
        "le fichier dépasserait 1 Mio, au-delà duquel il n'est plus lu : rien n'a été changé";
    constexpr std::string_view en = "the file would grow past 1 MiB, beyond which it is no longer read: nothing "
                                    "was changed";
    return SystemWhy{std::string(fr) + " / " + std::string(en) + " : " + path_text(target),
                     Said().value(path_text(target) + " : ").text(fr, en)};
  }
  if (auto wec = replace_file(target, out)) return reason_about(wec, target);
  return refused;
}

}  // namespace vxl
