// Small text rules both programs apply to what they read: whether bytes are
// UTF-8 text, unsigned numbers written in digits, and names compared
// without regard to ASCII case.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vxr {

// Well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Digits only (0-9, or 0-9 a-f A-F for base 16), at least one, whose value
// is at most `max`; nothing otherwise.
std::optional<std::uint64_t> parse_digits(std::string_view text, std::uint64_t max, unsigned base = 10);

// The same after an optional leading "+".
std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max, unsigned base = 10);

// An unsigned 32-bit decimal with an optional leading "+".
std::optional<std::uint32_t> parse_u32(std::string_view text);

// Equal when letters A-Z and a-z are taken as the same; other bytes as they are.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace vxr
