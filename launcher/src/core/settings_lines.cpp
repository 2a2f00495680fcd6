/*
 * Cuts key=value text into lines and reads each one as a header, a key with its value, or nothing,
 * under the caller's rules. read_settings_lines runs split_lines and then read_settings_line on
 * each line. Every view it returns points into the caller's text, which must outlive the results.
 */
#include "settings_lines.h"

namespace vxl {

std::vector<std::string_view> split_lines(std::string_view text, const KeyValueRules& rules) {
  std::vector<std::string_view> lines;
  // A text that ends with "\n" yields no empty last line: "a\n" gives the single line "a".
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The last line, which has no "\n" after it, keeps its "\r" unless drop_cr_at_text_end is set.
    const bool cr_dropped = nl != std::string_view::npos || rules.drop_cr_at_text_end;
    if (cr_dropped && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

SettingsLine read_settings_line(std::string_view line, const KeyValueRules& rules) {
  const auto trim = [&](std::string_view s) { return rules.trim ? trim_ws(s, *rules.trim) : s; };
  line = trim(line);
  if (line.empty()) return NoKeyLine{};
  if (rules.comments && (line.front() == '#' || line.front() == ';')) return NoKeyLine{};
  if (rules.headers != SectionHeaders::None && line.front() == '[') {
    if (line.size() >= 2 && line.back() == ']') return SectionLine{line.substr(1, line.size() - 2)};
    // Under Closed, "[a=b" falls through and is read as the key "[a".
    if (rules.headers == SectionHeaders::Open) return SectionLine{};
  }
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return NoKeyLine{};
  // The line splits at its first "=", so "a=b=c" gives the value "b=c".
  return KeyValueLine{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

std::vector<SettingsLine> read_settings_lines(std::string_view text, const KeyValueRules& rules) {
  std::vector<SettingsLine> out;
  for (const auto line : split_lines(text, rules)) out.push_back(read_settings_line(line, rules));
  return out;
}

}  // namespace vxl
