// Child output as text: lossy UTF-8, white-space trimming, shell quoting.
#include "plat_text.h"

#include <cstdint>
#include <string>


namespace vxl {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `i`, or of the maximal prefix of a
// valid sequence (as a negative number, at least 1) when it is invalid.
int utf8_step(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t c = b(i);
  if (c < 0x80) return 1;
  int len;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < len; ++k) {
    if (i + k >= s.size()) return -k;
    const std::uint8_t d = b(i + k);
    const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (d < l || d > h) return -k;
  }
  return len;
}

bool is_white_space(char32_t c, WhiteSpace kind) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return true;
  return kind == WhiteSpace::Unicode &&
         (c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
          c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000);
}

// A code point that no white space can be: what bytes that are not UTF-8
// text stand for when trimming, so an answer given as bytes keeps them.
constexpr char32_t kNotText = 0xFFFD;

// The last code point of the text ending at `end`, and its length; one
// byte of kNotText when the bytes there are not a whole UTF-8 sequence.
std::pair<char32_t, std::size_t> last_code_point(std::string_view s, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<std::uint8_t>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
  const auto u = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::size_t len = end - start;
  if (utf8_step(s, start) != static_cast<int>(len)) return {kNotText, 1};
  char32_t c = u(start);
  if (len == 2) c = ((c & 0x1F) << 6) | (u(start + 1) & 0x3F);
  if (len == 3) c = ((c & 0x0F) << 12) | ((u(start + 1) & 0x3F) << 6) | (u(start + 2) & 0x3F);
  if (len == 4)
    c = ((c & 0x07) << 18) | ((u(start + 1) & 0x3F) << 12) | ((u(start + 2) & 0x3F) << 6) | (u(start + 3) & 0x3F);
  return {c, len};
}

std::pair<char32_t, std::size_t> first_code_point(std::string_view s) {
  const int len = utf8_step(s, 0);
  if (len < 1) return {kNotText, 1};
  if (len == 1) return {static_cast<std::uint8_t>(s[0]), 1};
  return {last_code_point(s, static_cast<std::size_t>(len)).first, static_cast<std::size_t>(len)};
}

}  // namespace

std::string to_text_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const int step = utf8_step(bytes, i);
    if (step > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(step)));
      i += static_cast<std::size_t>(step);
    } else {
      out.append(kReplacement);
      i += static_cast<std::size_t>(-step);
    }
  }
  return out;
}

std::size_t control_char_size(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x20 || c == 0x7F) return 1;
  // U+0080 to U+009F: 0xC2 then 0x80 to 0x9F.
  if (c == 0xC2 && at + 1 < text.size()) {
    const auto d = static_cast<unsigned char>(text[at + 1]);
    if (d >= 0x80 && d < 0xA0) return 2;
  }
  return 0;
}

std::string_view trim_end_ws(std::string_view text, WhiteSpace kind) {
  while (!text.empty()) {
    const auto [c, len] = last_code_point(text, text.size());
    if (!is_white_space(c, kind)) break;
    text.remove_suffix(len);
  }
  return text;
}

std::string_view trim_ws(std::string_view text, WhiteSpace kind) {
  text = trim_end_ws(text, kind);
  while (!text.empty()) {
    const auto [c, len] = first_code_point(text);
    if (!is_white_space(c, kind)) break;
    text.remove_prefix(len);
  }
  return text;
}

std::string shell_quote_path(const std::filesystem::path& path) {
  const std::string text = path.string();
  return shell_quote(path.is_absolute() ? text : "./" + text);
}

std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

}  // namespace vxl
