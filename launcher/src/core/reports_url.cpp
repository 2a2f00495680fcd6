// The prefilled address of the project's issue form for one bug report.
#include <string>

#include "reports.h"

namespace vxl {

std::string cut_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  // Only lead bytes are counted, and the loop stops at the lead byte of character count+1. The
  // last kept character's continuation bytes are therefore included: "aé b" with count 2 gives
  // "aé" (3 bytes).
  for (std::size_t chars = 0; at < text.size(); ++at) {
    // Count lead bytes only; continuation bytes belong to the character before.
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
      if (chars == count) break;
      ++chars;
    }
  }
  return std::string(text.substr(0, at));
}

void percent_encode_into(std::string& out, std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    // Letters, digits and "-._~" pass through. Every other byte, including a space and each byte
    // of a multibyte character, becomes %XX in uppercase: "é" becomes "%C3%A9".
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (keep) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

std::string percent_encode(std::string_view value) {
  std::string out;
  percent_encode_into(out, value);
  return out;
}

std::vector<std::string> encode_query_pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> out;
  for (const auto& [key, value] : pairs) {
    // Empty values are dropped, so a missing comment, location or version adds no parameter.
    if (value.empty()) continue;
    out.push_back(key + "=" + percent_encode(value));
  }
  return out;
}

std::string bug_report_url(const BugReport& r, std::string_view game) {
  // The title is the kind alone, or the kind plus " : " and the comment's first 60 characters; the
  // comment field itself keeps up to 1500.
  const std::string title = r.comment.empty() ? r.kind : r.kind + " : " + cut_chars(r.comment, 60);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"title", title},
      {"type", r.kind},
      {"comment", cut_chars(r.comment, 1500)},
      {"location", r.location ? std::to_string(*r.location) : std::string()},
      {"version", r.version},
      {"game", std::string(game)},
      {"date", r.date},
  };
  std::string url(kIssueTrackerUrl);
  // The fixed part ends with '&', so the first encoded pair follows it directly and later pairs
  // are joined with '&'.
  url += "/new?template=bug.yml&labels=bug&";
  bool first = true;
  for (const std::string& p : encode_query_pairs(pairs)) {
    if (!first) url += '&';
    url += p;
    first = false;
  }
  return url;
}

}  // namespace vxl
