// Which language version of the game a folder holds, and the folders each
// version builds into and keeps its engine saves in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "recomp/version.h"
#include "languages.h"

namespace vxl {

// A recognised CD, by index. The index order is not the order in which the
// digests are compared (fr, en, es, pl, de).
enum class GameVersion : std::uint8_t { fr = 0, en = 1, de = 2, es = 3, pl = 4 };

inline constexpr int kGameVersionCount = 5;

// "fr", "en", "de", "es" or "pl".
std::string_view lang_code(GameVersion v);

// The language name of a game version ("Français", "English", "Deutsch",
// "Español", "Polski"), the same in every interface language.
std::string_view game_language_name(GameVersion v);

// The version of a two-letter code, exactly as lang_code writes it.
std::optional<GameVersion> version_from_code(std::string_view code);

// The version of an index 0..4; nothing for any other number.
std::optional<GameVersion> version_from_index(unsigned index);

inline unsigned version_index(GameVersion v) { return static_cast<unsigned>(v); }

// PELLAM.EXE has a known digest; INTRO.EXE is absent, unreadable or matches.
struct VersionKnown {
  GameVersion version;
  bool operator==(const VersionKnown&) const = default;
};

// PELLAM.EXE matches no known version: its 32-digit digest text, or the empty
// text when PELLAM.EXE is missing or unreadable.
struct VersionUnknown {
  std::string digest;
  bool operator==(const VersionUnknown&) const = default;
};

// PELLAM.EXE is that version but INTRO.EXE has another digest.
struct VersionIntroMismatch {
  GameVersion version;
  bool operator==(const VersionIntroMismatch&) const = default;
};

using VersionCheck = std::variant<VersionKnown, VersionUnknown, VersionIntroMismatch>;

// The recognised version, only for a Known result.
std::optional<GameVersion> known_version(const VersionCheck& check);

// Never fails. The table defaults to the one linked into the program; tests
// pass their own.
VersionCheck check_game_version(const std::filesystem::path& folder,
                                const vxr::KnownDigests& table = vxr::known_digests());

// root/build for fr, root/build_<code> for the others. Nothing is created.
std::filesystem::path build_dir_name(const std::filesystem::path& root, GameVersion v);

// folder/saves for fr, folder/saves_<code> for the others.
std::filesystem::path saves_dir_name(const std::filesystem::path& folder, GameVersion v);

}  // namespace vxl
