// The one reader of the key=value files: launcher.ini, settings.ini, mod.ini
// and prepared.txt. It cuts a text into lines and reads each line as a
// section header, a key with its value, or nothing. The rules the files
// differ in are the caller's options; what a header or a key means, and
// which of two lines of a key counts, are the caller's.
#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "plat_text.h"

namespace vxl {

// What a line that begins with "[" is.
enum class SectionHeaders : std::uint8_t {
  None,    // an ordinary line: a key when it holds "=", else nothing
  Closed,  // "[name]" is a header; a line that does not end with "]" is ordinary
  Open,    // every such line is a header; one that does not end with "]" names none
};

// How a file's lines are read. Every file's lines end at "\n", with a "\r"
// before it dropped, and a line splits at its first "=".
struct KeyValueRules {
  // The white space trimmed from each line's ends, then from its key's and
  // its value's; none keeps every byte.
  std::optional<WhiteSpace> trim;
  // A line whose first character is "#" or ";" is nothing.
  bool comments = false;
  SectionHeaders headers = SectionHeaders::None;
  // A "\r" that ends the text, with no "\n" after it, is dropped too.
  bool drop_cr_at_text_end = true;
};

// A header: the text between its brackets, as it is (neither trimmed nor
// folded to one case); none for an Open header without its "]".
struct SectionLine {
  std::optional<std::string_view> name;
};
struct KeyValueLine {
  std::string_view key;
  std::string_view value;
};
// A blank line, a comment or a line without "=".
struct NoKeyLine {};
using SettingsLine = std::variant<SectionLine, KeyValueLine, NoKeyLine>;

// The lines of `text`: the text after the last "\n" is one when not empty.
// They point into `text`.
std::vector<std::string_view> split_lines(std::string_view text, const KeyValueRules& rules);
// One line, as the rules read it. It points into `line`.
SettingsLine read_settings_line(std::string_view line, const KeyValueRules& rules);
// Every line of `text`, in order. They point into `text`.
std::vector<SettingsLine> read_settings_lines(std::string_view text, const KeyValueRules& rules);

}  // namespace vxl
