// Text: bytes made UTF-8 text, control characters, Unicode white space
// trimmed, words quoted for a shell. Nothing here fails: to_text_lossy
// replaces what is not UTF-8, and the others take such bytes as they are.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vxl {

// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string to_text_lossy(std::string_view bytes);
// The size in bytes of the control character (C0, DEL or C1) that starts at
// byte `at` of UTF-8 text, or 0 when none does.
std::size_t control_char_size(std::string_view text, std::size_t at);
// White space removed at the end / at both ends (Unicode White_Space).
// Bytes that are not UTF-8 text are never taken for white space.
std::string_view trim_end_ws(std::string_view text);
std::string_view trim_ws(std::string_view text);

// The text between single quotes, each inner quote written '\'' .
std::string shell_quote(std::string_view text);
// A path as one quoted word that the program given it cannot take for an
// option or a keyword ("-x", "nogen"): a relative path comes as "./path".
std::string shell_quote_path(const std::filesystem::path& path);

}  // namespace vxl
