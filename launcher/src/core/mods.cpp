/*
 * Reads the mods folder into ModInfo records and writes new mods and pack descriptions. list_mods
 * walks the folder through read_mod_entry, which passes over plain files and names starting with
 * "." or "_". For each remaining folder, read_mod fills the record from mod.ini via parse_mod_ini
 * and from PNG and file counts under hd and files. The write side goes the other way: mod_slug
 * turns a display name into a folder name for create_mod, and the pack writers refuse any value
 * that mod_ini_value_fault says parse_mod_ini would not read back unchanged. The folder-name
 * helpers build the export and pack names that model_from_folder_name reads back.
 */
#include "mods.h"

#include "i18n_reason.h"

#include <algorithm>
#include <system_error>

#include "plat_file.h"
#include "plat_system.h"
#include "plat_text.h"
#include "settings.h"
#include "settings_lines.h"
#include "text_checks.h"

namespace vxl {
namespace fs = std::filesystem;
namespace {

// A mod's names and values lose ASCII white space at their ends, no other;
// no comments; a line that begins with "[" is a header, closed or not.
constexpr KeyValueRules kModIniRules{.trim = WhiteSpace::Ascii,
                                     .comments = false,
                                     .headers = SectionHeaders::Open,
                                     .drop_cr_at_text_end = true};

// Only A to Z change; bytes of 0x80 and up are left as they are, so multi-byte UTF-8 characters
// pass through untouched.
std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "fr" gives no suffix and any other code gives "_" plus itself, e.g. "en" gives "_en".
std::string lang_suffix(const std::string& game_code) { return game_code == "fr" ? "" : "_" + game_code; }

}  // namespace

// The setting is trimmed first, so " mods2 " gives root/mods2; only a leading "/" makes it
// absolute, and any other form is joined to the root.
fs::path mods_dir(const fs::path& project_root, const std::string& setting) {
  const std::string s(trim_ws(setting, WhiteSpace::Ascii));
  if (s.empty()) return project_root / "mods";
  if (s[0] == '/') return fs::path(s);
  return project_root / s;
}

// At most one of the four language tails is removed, then the name must be exactly hd_upscayl (the
// default model) or hd_upscayl_ followed by a non-empty model. Example: hd_upscayl_ultrasharp_en
// loses _en and gives ultrasharp; hd_upscayl_ alone gives nothing.
std::optional<std::string> model_from_folder_name(const std::string& folder_name) {
  std::string name = folder_name;
  for (const char* tail : {"_en", "_de", "_es", "_pl"})
    if (ends_with(name, tail)) {
      name.resize(name.size() - 3);
      break;
    }
  if (name == "hd_upscayl") return std::string("digital-art-4x");
  const std::string prefix = "hd_upscayl_";
  if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) return name.substr(prefix.size());
  return std::nullopt;
}

// Lines before any header and lines under any section other than [mod] (in any letter case) are
// skipped, and a header without a name also closes the section. Keys match exactly, letter case
// included, and unknown keys are ignored.
void parse_mod_ini(const std::string& text, const std::string& folder_name, ModInfo& info) {
  bool in_section = false;
  std::string name, game, model;
  for (const auto& line : read_settings_lines(text, kModIniRules)) {
    if (const auto* header = std::get_if<SectionLine>(&line)) {
      in_section = header->name && vxr::equals_ascii_nocase(*header->name, "mod");
      continue;
    }
    const auto* kv = std::get_if<KeyValueLine>(&line);
    if (!in_section || !kv) continue;
    const std::string_view key = kv->key;
    const std::string value(kv->value);
    // The last line of a key wins.
    if (key == "name") name = value;
    else if (key == "author") info.author = value;
    else if (key == "description") info.description = value;
    else if (key == "game") game = ascii_lower(value);
    else if (key == "model") model = value;
  }
  // Empty counts as missing: a blank name falls back to the folder name, a blank game to "fr", and
  // a missing model to one read from the folder name. author and description keep whatever info
  // held when the text has no such line.
  info.name = name.empty() ? folder_name : name;
  info.game = game.empty() ? "fr" : game;
  info.model = model.empty() ? model_from_folder_name(folder_name) : std::optional<std::string>(model);
}

// Not recursive. The part after the last dot must be png in any letter case, and a name whose only
// dot is its first character, such as ".png", does not count. Entry types are not checked.
std::size_t count_png_files(const fs::path& folder) {
  std::size_t n = 0;
  for_each_dir_entry(folder, [&](const fs::directory_entry& e) {
    const std::string name = e.path().filename().string();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0 && ascii_lower(name.substr(dot + 1)) == "png") ++n;
    return true;
  });
  return n;
}

// Recursive: each non-folder entry counts as one, and a folder adds what it holds but not itself.
// An entry whose status cannot be read counts as one.
std::size_t count_files(const fs::path& folder) {
  std::size_t n = 0;
  for_each_dir_entry(folder, [&](const fs::directory_entry& e) {
    // A link to a folder counts as one entry and is not walked: a link loop
    // would never end.
    std::error_code tec;
    const auto st = e.symlink_status(tec);
    if (!tec && st.type() == fs::file_type::directory)
      n += count_files(e.path());
    else
      ++n;
    return true;
  });
  return n;
}

// A mod.ini that read_whole_file does not return, or that is not UTF-8, is parsed as empty text,
// so the record still gets its folder-based defaults.
ModInfo read_mod(const fs::path& folder) {
  ModInfo info;
  info.folder = folder.filename().string();
  info.path = folder;
  const auto text = read_whole_file(folder / "mod.ini", kSmallFileCap);
  if (text && is_valid_utf8(*text))
    parse_mod_ini(*text, info.folder, info);
  else
    parse_mod_ini("", info.folder, info);
  const fs::path hd = folder / "hd";
  // hd_images counts only the top of hd; the SHEETS and SPRITES subfolders are counted apart and
  // summed into sprite_images.
  info.hd_images = count_png_files(hd);
  const std::size_t sheets = count_png_files(hd / "SHEETS"), sprites = count_png_files(hd / "SPRITES");
  info.sprite_images = sheets + sprites;
  info.sprites_complete = sheets >= 1 && sprites > 653;
  std::error_code ec;
  info.has_panel1 = fs::is_regular_file(hd / "PANEL1.png", ec);
  info.files = count_files(folder / "files");
  return info;
}

std::optional<ModInfo> read_mod_entry(const fs::directory_entry& entry) {
  std::error_code ec;
  // is_directory follows links, so a link to a folder is read as a mod; an error reading the entry
  // skips it.
  if (!entry.is_directory(ec) || ec) return std::nullopt;
  const std::string name = entry.path().filename().string();
  // The "_" rule also keeps the names from export_dir_name out of the list.
  if (name.empty() || name[0] == '.' || name[0] == '_') return std::nullopt;
  return read_mod(entry.path());
}

void set_mod_enabled(std::vector<std::string>& disabled, const std::string& folder, bool enabled) {
  if (enabled)
    std::erase(disabled, folder);
  else
    disabled.push_back(folder);
}

// Sorting after reading makes the order independent of how the folder lists its entries.
std::vector<ModInfo> list_mods(const fs::path& mods_folder) {
  std::vector<ModInfo> mods = read_dir_entries(mods_folder, read_mod_entry);
  std::sort(mods.begin(), mods.end(), [](const ModInfo& a, const ModInfo& b) { return a.folder < b.folder; });
  return mods;
}

// Example: "  Mon Décor HD! " is trimmed; M becomes m, the space becomes _, é maps to e and !
// becomes _. That gives mon_decor_hd_, then mon_decor_hd once the outer underscores go. A name
// made only of symbols gives "", which create_mod refuses.
std::string mod_slug(const std::string& display_name) {
  const std::string s(trim_ws(display_name, WhiteSpace::Ascii));
  std::string out;
  // Appends one "_" for a dropped character unless the output already ends in one, so runs of
  // spaces and symbols collapse to a single underscore.
  auto other = [&] {
    if (out.empty() || out.back() != '_') out.push_back('_');
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') out.push_back(static_cast<char>(c - 'A' + 'a'));
      else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') out.push_back(static_cast<char>(c));
      else other();
      ++i;
      continue;
    }
    // One whole UTF-8 character: the French lower-case accented letters map
    // to their base letter, everything else to "_".
    std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (i + n > s.size()) n = s.size() - i;
    const std::string ch = s.substr(i, n);
    i += n;
    static const struct {
      const char* from;
      char to;
    } kAccents[] = {{"à", 'a'}, {"â", 'a'}, {"ä", 'a'}, {"ç", 'c'}, {"è", 'e'}, {"é", 'e'}, {"ê", 'e'}, {"ë", 'e'},
                    {"î", 'i'}, {"ï", 'i'}, {"ô", 'o'}, {"ö", 'o'}, {"ù", 'u'}, {"û", 'u'}, {"ü", 'u'}};
    char mapped = 0;
    // Upper-case accented letters are not in the table, so they become "_".
    for (const auto& a : kAccents)
      if (ch == a.from) mapped = a.to;
    if (mapped) out.push_back(mapped);
    else other();
  }
  // Leading and trailing underscores are removed, including ones typed in the name itself.
  const auto b = out.find_first_not_of('_');
  if (b == std::string::npos) return "";
  const auto e = out.find_last_not_of('_');
  return out.substr(b, e - b + 1);
}

// Refuses an empty slug and any existing entry at the target; symlink_status does not follow
// links, so a plain file or a dangling link there also counts as existing.
std::variant<fs::path, SystemWhy> create_mod(const fs::path& mods_folder, const std::string& display_name,
                                             const std::string& game_code) {
  const std::string folder = mod_slug(display_name);
  if (folder.empty()) return SystemWhy{"nom vide / empty name", Said("nom vide", "empty name")};
  const fs::path dir = mods_folder / folder;
  std::error_code ec;
  if (fs::symlink_status(dir, ec).type() != fs::file_type::not_found)
    return SystemWhy{"mods\\" + folder + " existe déjà / already exists",
                     Said().value("mods\\" + folder + " ").text("existe déjà", "already exists")};
  const auto failed = [](const std::error_code& why) { return SystemWhy{why.message(), reason_said(why)}; };
  const fs::path hd = dir / "hd";
  // create_directories makes the mod folder and its hd subfolder in one call.
  fs::create_directories(hd, ec);
  if (ec) return failed(ec);
  // The display name is written trimmed, so parse_mod_ini reads it back as typed apart from its
  // outer blanks.
  ec = replace_file(dir / "mod.ini",
                    "[mod]\nname=" + std::string(trim_ws(display_name, WhiteSpace::Ascii)) +
                        "\nauthor=\ngame=" + game_code +
                        "\ndescription=Décors HD : déposez les PNG dans hd\\ (même nom que le PCX, "
                        "ratio 16:10)\n");
  if (ec) return failed(ec);
  return hd;
}

// The checks run in order and the first fault found is returned. Examples: "" is Empty, " x" is
// OuterBlank, and "a\nb" is Control, because the line break would split the value.
std::optional<ModIniFault> mod_ini_value_fault(std::string_view value) {
  if (value.empty()) return ModIniFault::Empty;
  if (!is_valid_utf8(value)) return ModIniFault::NotUtf8;
  for (std::size_t i = 0; i < value.size(); ++i)
    if (control_char_size(value, i)) return ModIniFault::Control;
  if (trim_ws(value, WhiteSpace::Ascii).size() != value.size()) return ModIniFault::OuterBlank;
  return std::nullopt;
}

namespace {

// A single faulty value refuses the whole write.
bool all_writable(std::initializer_list<std::string_view> values) {
  for (const auto v : values)
    if (mod_ini_value_fault(v)) return false;
  return true;
}

}  // namespace

// An existing mod.ini of any type is left alone, and folder or write errors are ignored. The
// model= line lets parse_mod_ini find the model even when the folder name does not carry it.
void write_upscayl_pack_ini(const fs::path& pack, const std::string& model, const std::string& game_code) {
  if (!all_writable({model, game_code})) return;
  std::error_code ec;
  if (fs::symlink_status(pack / "mod.ini", ec).type() != fs::file_type::not_found) return;
  fs::create_directories(pack, ec);
  replace_file(pack / "mod.ini", "[mod]\nname=Pack HD (Upscayl, " + model + ")\nauthor=créé par le launcher\nmodel=" +
                                    model + "\ngame=" + game_code +
                                    "\ndescription=Images du jeu agrandies ×4 avec Upscayl (Real-ESRGAN, modèle " +
                                    model + ")\n");
}

// Unlike write_upscayl_pack_ini, this overwrites any mod.ini, so the description follows the parts
// of the latest build.
void write_composite_pack_ini(const fs::path& pack, const std::string& descriptions, const std::string& game_code) {
  if (!all_writable({descriptions, game_code})) return;
  std::error_code ec;
  fs::create_directories(pack, ec);
  replace_file(pack / "mod.ini", "[mod]\nname=Pack HD composé (Upscayl)\nauthor=créé par le launcher\ngame=" +
                                    game_code + "\ndescription=Agrandi ×4 avec Upscayl, un modèle par partie : " +
                                    descriptions + "\n");
}

// The leading "_" keeps read_mod_entry from listing the export as a mod. Example: "de" gives
// _decors_originaux_de.
std::string export_dir_name(const std::string& game_code) { return "_decors_originaux" + lang_suffix(game_code); }

std::string perso_pack_dir_name(const std::string& game_code) { return "hd_perso" + lang_suffix(game_code); }

// Example: (digital-art-4x, fr) gives hd_upscayl, and (ultrasharp, en) gives
// hd_upscayl_ultrasharp_en. model_from_folder_name reads both back for the game codes whose tails
// it strips.
std::string upscayl_pack_dir_name(const std::string& model, const std::string& game_code) {
  const std::string base = model == "digital-art-4x" ? "hd_upscayl" : "hd_upscayl_" + model;
  return base + lang_suffix(game_code);
}

}  // namespace vxl
