// The mods folder: one folder a mod, described by mod.ini, with replacement
// pictures in `hd` and other files in `files`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plat_system.h"

namespace vxl {

struct ModInfo {
  std::string folder;
  std::filesystem::path path;
  std::string name;
  std::string author;
  std::string description;
  std::string game = "fr";
  std::optional<std::string> model;
  std::size_t hd_images = 0;
  std::size_t sprite_images = 0;
  std::size_t files = 0;
  bool sprites_complete = false;
  bool has_panel1 = false;
};

// The mods folder from the [mods] dir setting: the project root's "mods"
// when empty, the setting itself when absolute, else joined to the root.
std::filesystem::path mods_dir(const std::filesystem::path& project_root, const std::string& setting);

// Every mod folder, sorted by folder name in byte order; empty when the
// folder cannot be listed.
std::vector<ModInfo> list_mods(const std::filesystem::path& mods_folder);

// Ticks or unticks a mod in the game settings' list of disabled mod
// folders: unticking appends the folder name, ticking removes every copy.
void set_mod_enabled(std::vector<std::string>& disabled, const std::string& folder, bool enabled);

// One folder entry: nothing for a plain file or an entry that cannot be inspected.
std::optional<ModInfo> read_mod_entry(const std::filesystem::directory_entry& entry);
ModInfo read_mod(const std::filesystem::path& folder);

// The fields of a mod.ini text (defaults for the folder's name applied).
void parse_mod_ini(const std::string& text, const std::string& folder_name, ModInfo& info);
std::optional<std::string> model_from_folder_name(const std::string& folder_name);

std::size_t count_png_files(const std::filesystem::path& folder);
std::size_t count_files(const std::filesystem::path& folder);

std::string mod_slug(const std::string& display_name);

// The new mod's `hd` folder, or why not (its text for the log, its words
// for the card's line).
std::variant<std::filesystem::path, SystemWhy> create_mod(const std::filesystem::path& mods_folder,
                                                            const std::string& display_name,
                                                            const std::string& game_code);

// Why a value written on a mod.ini line would not read back unchanged, or
// nothing when it would.
enum class ModIniFault : std::uint8_t {
  Empty,        // read back as missing
  NotUtf8,      // the whole file would be unreadable
  Control,      // a line break or another control character
  OuterBlank,   // read back trimmed
};
std::optional<ModIniFault> mod_ini_value_fault(std::string_view value);

// The packs' mod.ini texts. A model, list or game code that would not read
// back unchanged is refused: nothing is written.
void write_upscayl_pack_ini(const std::filesystem::path& pack, const std::string& model,
                            const std::string& game_code);
void write_composite_pack_ini(const std::filesystem::path& pack, const std::string& descriptions,
                              const std::string& game_code);

std::string export_dir_name(const std::string& game_code);
std::string perso_pack_dir_name(const std::string& game_code);
std::string upscayl_pack_dir_name(const std::string& model, const std::string& game_code);

}  // namespace vxl
