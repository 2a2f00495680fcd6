// Interface texts in five languages. Every text is written in the code as a
// French and English pair; German, Spanish and Polish come from a table
// embedded in the program, keyed by the French text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vxl {

// The text to show in language `lang` (0 fr, 1 en, 2 de, 3 es, 4 pl). A text
// missing from the table shows in English.
std::string tr(std::uint8_t lang, std::string_view fr, std::string_view en);

// A count and its word agreeing in number: "{n}" of the text replaced by
// `n`. The code gives the singular and plural as French and English pairs;
// German and Spanish take the table rows of the French singular and plural.
// Polish has three forms: 1 takes the singular's row; the plural's row holds
// "few|many", few for 2–4, 22–24, … (not 12–14), many for the rest.
struct CountWords {
  std::string_view fr_one, fr_many, en_one, en_many;
};
std::string tr_count(std::uint8_t lang, std::uint64_t n, const CountWords& words);

// Replaces every `key` (such as "{n}") in `text` by `value`.
std::string subst(std::string text, std::string_view key, std::string_view value);

struct TranslationRow {
  std::string de, es, pl;
};

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// French key -> German, Spanish, Polish.
using TranslationTable = std::unordered_map<std::string, TranslationRow, StringHash, std::equal_to<>>;

// Builds the table from its text: TAB-separated rows of five cells (fr, en,
// de, es, pl), "#" comment lines, backslash escapes in cells.
TranslationTable build_translations(std::string_view table_text);
std::string unescape_cell(std::string_view cell);

// The table text compiled into the program.
std::string_view embedded_translations();

}  // namespace vxl
