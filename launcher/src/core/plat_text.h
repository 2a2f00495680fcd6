// Text: bytes made UTF-8 text, control characters, white space (Unicode's
// or ASCII's) trimmed, words quoted for a shell. Nothing here fails:
// to_text_lossy replaces what is not UTF-8, and the others take such bytes
// as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vxl {

// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string to_text_lossy(std::string_view bytes);
// The size in bytes of the control character (C0, DEL or C1) that starts at
// byte `at` of UTF-8 text, or 0 when none does.
std::size_t control_char_size(std::string_view text, std::size_t at);
// What white space is: Unicode's White_Space, or the six ASCII ones (space,
// tab, line feed, vertical tab, form feed, carriage return) where any other
// is part of the text (launcher.ini, mod.ini, a child's progress lines).
enum class WhiteSpace : std::uint8_t { Unicode, Ascii };
// White space removed at the end / at both ends. Bytes that are not UTF-8
// text are never taken for white space.
std::string_view trim_end_ws(std::string_view text, WhiteSpace kind = WhiteSpace::Unicode);
std::string_view trim_ws(std::string_view text, WhiteSpace kind = WhiteSpace::Unicode);

// The text between single quotes, each inner quote written '\'' .
std::string shell_quote(std::string_view text);
// A path as one quoted word that the program given it cannot take for an
// option or a keyword ("-x", "nogen"): a relative path comes as "./path".
std::string shell_quote_path(const std::filesystem::path& path);

}  // namespace vxl
