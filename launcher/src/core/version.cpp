/*
 * Identifies which language version of the game a folder holds by hashing PELLAM.EXE and, when
 * present, INTRO.EXE against a digest table. It also maps each GameVersion to its code, its
 * display name and its build and saves folders. A GameVersion is an index into the shared language
 * tables, so each lookup goes through version_index and is checked against the table size.
 * check_game_version uses version_from_code to turn a table entry's code back into that index.
 */
#include "version.h"

#include <array>
#include <vector>

#include "plat_file.h"

namespace vxl {
namespace {

constexpr const auto& kCodes = vxr::kLanguageCodes;
// The enum's indices are used directly as positions in the language tables, so the two counts must
// agree.
static_assert(vxr::kLanguageCount == kGameVersionCount);

// The MD5 digest text of a file found in any letter case, or nothing when the file is absent or
// cannot be read within kGameExeCap.
std::optional<std::string> digest_of(const std::filesystem::path& folder, const std::string& name) {
  auto path = vxr::find_file_nocase_opt(folder, name);
  if (!path) return std::nullopt;
  auto bytes = read_file_bytes(*path, kGameExeCap);
  if (!bytes) return std::nullopt;
  return vxr::digest_text(vxr::md5(*bytes));
}

}  // namespace

std::string_view lang_code(GameVersion v) {
  const auto i = version_index(v);
  // An index past the table falls back to the first code rather than reading out of range.
  return i < kCodes.size() ? kCodes[i] : kCodes[0];
}

std::string_view game_language_name(GameVersion v) {
  const auto i = version_index(v);
  return i < vxr::kLanguageCount ? vxr::kLanguageNames[i] : std::string_view("?");
}

std::optional<GameVersion> version_from_code(std::string_view code) {
  // An unknown code gives whatever index language_index returns; only an index below the code
  // count becomes a version.
  return version_from_index(static_cast<unsigned>(vxr::language_index(code)));
}

std::optional<GameVersion> version_from_index(unsigned index) {
  if (index >= kCodes.size()) return std::nullopt;
  return static_cast<GameVersion>(index);
}

std::optional<GameVersion> known_version(const VersionCheck& check) {
  if (const auto* k = std::get_if<VersionKnown>(&check)) return k->version;
  return std::nullopt;
}

VersionCheck check_game_version(const std::filesystem::path& folder, const vxr::KnownDigests& table) {
  const auto pellam = digest_of(folder, "PELLAM.EXE");
  if (!pellam) return VersionUnknown{""};

  std::optional<GameVersion> found;
  for (const auto& entry : table.pellam) {  // the table's order: fr, en, es, pl, de
    if (entry.digest == *pellam) {
      found = version_from_code(entry.code);
      // An entry whose code maps to no version is skipped, and the search goes on to later entries
      // with the same digest.
      if (found) break;
    }
  }
  if (!found) return VersionUnknown{*pellam};

  const auto intro = digest_of(folder, "INTRO.EXE");
  // A missing or unreadable INTRO.EXE does not count against a recognised PELLAM.EXE; German has
  // its own INTRO digest, while all other versions share one.
  if (!intro) return VersionKnown{*found};
  const std::string& expected = *found == GameVersion::de ? table.intro_de : table.intro_other;
  if (*intro == expected) return VersionKnown{*found};
  return VersionIntroMismatch{*found};
}

std::filesystem::path build_dir_name(const std::filesystem::path& root, GameVersion v) {
  if (v == GameVersion::fr) return root / "build";
  return root / ("build_" + std::string(lang_code(v)));
}

std::filesystem::path saves_dir_name(const std::filesystem::path& folder, GameVersion v) {
  if (v == GameVersion::fr) return folder / "saves";
  return folder / ("saves_" + std::string(lang_code(v)));
}

}  // namespace vxl
