// The game's own options file, settings.ini, which the engine reads too.
// The launcher writes back only the keys whose values changed and keeps every
// other line of the file as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plat_system.h"

namespace vxl {

// Stored by index; written as "nearest", "smooth", "xbr", "crt".
enum class DisplayFilter : std::uint8_t { Nearest = 0, Smooth = 1, Xbr = 2, Crt = 3 };
inline constexpr int kDisplayFilterCount = 4;
// The stored name ("nearest", ...).
std::string_view display_filter_name(DisplayFilter f);
// The name shown to the player: "Net", "Lissé", "xBR", "CRT".
std::string_view display_filter_label(DisplayFilter f);

// Stored by index; written as "normal", "fast", "faster".
enum class WalkSpeed : std::uint8_t { Normal = 0, Fast = 1, Faster = 2 };
std::string_view walk_speed_name(WalkSpeed w);

struct GameSettings {
  // [display]
  bool fullscreen = false;
  std::uint32_t window_scale = 3;
  std::uint32_t window_width = 0;
  std::uint32_t window_height = 0;
  DisplayFilter filter = DisplayFilter::Nearest;
  bool aspect_43 = true;
  bool vsync = false;
  bool hd_pack = true;
  bool hd_decors = true;
  bool hd_sprites = true;
  bool hd_panel = true;
  bool wide_fill = true;
  bool hotspots = true;
  // [audio]
  std::uint32_t master_volume = 100;
  std::uint32_t music_volume = 100;
  std::uint32_t voice_volume = 100;
  std::uint32_t sfx_volume = 100;
  // [game]
  bool autosave = true;
  bool skip_speech = false;
  WalkSpeed walk_speed = WalkSpeed::Normal;
  // [debug]
  bool crash_report = true;
  // [mods]
  bool enabled = true;
  std::string dir;
  std::vector<std::string> disabled;

  bool operator==(const GameSettings&) const = default;
};

// SteamDeck is exactly "1", else the board vendor reads "Valve".
bool is_steam_deck();
// The same from the variable's value (nothing when unset) and the file that
// names the board's vendor.
bool is_steam_deck_from(const std::optional<std::string>& steam_deck_variable,
                        const std::filesystem::path& board_vendor_file);
// The defaults; only fullscreen and filter depend on the Steam Deck.
GameSettings default_game_settings(bool steam_deck);

struct IniSection {
  std::string name;  // trimmed, ASCII lower case
};
struct IniKeyValue {
  std::string key;  // trimmed, case kept
  std::string value;
};
struct IniOther {};
using IniLine = std::variant<IniSection, IniKeyValue, IniOther>;

IniLine parse_ini_line(std::string_view line);
// true for on/true/1, false for off/false/0 (ASCII case ignored), else nothing.
std::optional<bool> parse_ini_bool(std::string_view text);
// Index of the first name equal to text ignoring ASCII case.
std::optional<std::size_t> find_name_nocase(const std::vector<std::string_view>& names, std::string_view text);

struct SettingsItem {
  std::string section;
  std::string key;
  std::string value;
  bool operator==(const SettingsItem&) const = default;
};

// The 24 items in file order.
std::vector<SettingsItem> game_settings_items(const GameSettings& s);
// Items of `now` that occur nowhere in `before` with the same bytes.
std::vector<SettingsItem> changed_items(const std::vector<SettingsItem>& now, const std::vector<SettingsItem>& before);

// Lines at "\n", a "\r" before it dropped; text after the last "\n" is a line
// when not empty.
std::vector<std::string> split_ini_lines(std::string_view text);
// Applies the file's lines over `base`.
GameSettings parse_game_settings(std::string_view text, GameSettings base);
// Replaces or inserts one line per changed item, in place.
void apply_changed_items(std::vector<std::string>& lines, const std::vector<SettingsItem>& changed);

// Why a name cannot be stored in the `disabled` list (it would split or break
// the line), or nothing when it can.
std::optional<std::string> disabled_name_error(std::string_view name);

// configuration folder / "settings.ini", or nothing without that folder.
std::optional<std::filesystem::path> game_settings_path();

// Never fails: defaults for anything missing or wrong.
GameSettings load_game_settings();
GameSettings load_game_settings_from(const std::filesystem::path& file, bool steam_deck);

// Writes the keys whose values differ between the two records. Returns why
// it failed (its text, and its words for the window's language), or nothing
// on success (also when nothing needed writing). A file the rewrite would
// take past the reader's cap (kSmallFileCap) is left as it was: past it,
// the file would read as the defaults and refuse every later save.
// With `busy` given (the window's thread, which never waits), the folder's
// lock is only tried: when another process holds it, nothing is written
// nor returned, and *busy is set for the caller to try again later.
std::optional<SystemWhy> save_game_settings(const GameSettings& now, const GameSettings& before,
                                            bool* busy = nullptr);
std::optional<SystemWhy> save_game_settings_to(const std::filesystem::path& file, const GameSettings& now,
                                               const GameSettings& before, bool* busy = nullptr);

}  // namespace vxl
