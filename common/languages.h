// The five languages of the game's CDs and of the launcher, by index:
// French, English, German, Spanish, Polish. Both programs and every card
// take their codes and names from here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vxr {

inline constexpr std::size_t kLanguageCount = 5;

// The two-letter codes that name a version's folders and files.
inline constexpr std::array<std::string_view, kLanguageCount> kLanguageCodes = {"fr", "en", "de", "es", "pl"};

// Each language's name in itself, the same in every interface language.
inline constexpr std::array<std::string_view, kLanguageCount> kLanguageNames = {"Français", "English", "Deutsch",
                                                                               "Español", "Polski"};

// The index of a code; kLanguageCount when no language has it.
constexpr std::size_t language_index(std::string_view code) {
  for (std::size_t i = 0; i < kLanguageCount; ++i)
    if (kLanguageCodes[i] == code) return i;
  return kLanguageCount;
}

// The name of an index; French for any index past the table.
constexpr std::string_view language_name(std::size_t index) {
  return index < kLanguageCount ? kLanguageNames[index] : kLanguageNames[0];
}

}  // namespace vxr
