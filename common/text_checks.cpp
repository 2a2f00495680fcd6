/*
 * Checks text read from files: strict UTF-8 validation, and unsigned number parsing with an upper
 * bound and no overflow. parse_u32 adds its bound to parse_unsigned, which strips an optional "+"
 * before parse_digits. parse_digits maps each character through digit_value. equals_ascii_nocase
 * compares names with only ASCII letters folded to lower case.
 */
#include "text_checks.h"

#include <limits>

namespace vxr {

bool is_valid_utf8(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t cp = 0;
    // A lead byte of the form 110xxxxx starts a two-byte sequence, 1110xxxx a three-byte one and
    // 11110xxx a four-byte one. A stray continuation byte or a byte F8 or above is rejected.
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is rejected.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

namespace {

int digit_value(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::optional<std::uint64_t> parse_digits(std::string_view text, std::uint64_t max, unsigned base) {
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    const int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(d);
    // v * base + digit ≤ max exactly when v ≤ (max − digit) / base, so nothing can overflow. For
    // example, with max 255 and v 25, digit 6 gives (249)/10 = 24 < 25 and is refused (256), while
    // digit 5 gives 250/10 = 25 and yields 255.
    if (digit > max || v > (max - digit) / base) return std::nullopt;
    v = v * base + digit;
  }
  return v;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max, unsigned base) {
  // Only one "+" is stripped; "+" alone leaves an empty text, which parse_digits refuses.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return parse_digits(text, max, base);
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  const auto v = parse_unsigned(text, std::numeric_limits<std::uint32_t>::max());
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  // Only A–Z fold; bytes of multi-byte UTF-8 characters compare exactly.
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace vxr
