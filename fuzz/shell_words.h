// The words of a command line as a POSIX shell splits them, for a line that
// is one simple command of plain words and nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vxr_fuzz {

// Unquoted blanks (space, tab) separate words; single quotes keep every
// byte up to the next single quote; a backslash outside quotes keeps the
// next character (a line break after it would join lines: refused). Outside
// quotes only letters, digits and - _ . / = , : + @ % ^ stand for
// themselves; anything else the shell could act on (operators, expansions,
// globbing, comments, tilde, braces, double quotes, line breaks, bytes
// above ASCII) refuses the whole line: nothing.
inline std::optional<std::vector<std::string>> split_plain_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '\'') {
      const auto end = line.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      word.append(line.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '\\') {
      if (i + 1 >= line.size() || line[i + 1] == '\n') return std::nullopt;
      word += line[++i];
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-_./=,:+@%^").find(c) != std::string_view::npos) {
      word += c;
    } else {
      return std::nullopt;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

}  // namespace vxr_fuzz
