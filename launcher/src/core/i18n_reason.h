// The system's reasons a player meets (a read-only disk, a missing file, a
// program not installed, …), worded in the window's language. A failing
// step keeps its reason as a value (the error code, the missing program);
// the line that shows it words it when drawn. A reason without a row keeps
// the system's own text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "i18n_said.h"

namespace vxl {

// One reason of the table: the system's code (an errno value; EDQUOT has no
// std::errc name) and its French and English
// (German, Spanish and Polish are rows of the translation table).
struct ReasonRow {
  int code;
  std::string_view fr, en;
};
std::span<const ReasonRow> reason_rows();

// The reason of `ec` as a piece of a line: its row, else the system's text.
Said reason_said(const std::error_code& ec);
// The same worded at once, for a text made in one language.
std::string reason_words(std::uint8_t lang, const std::error_code& ec);

// A program's complaint, every line it wrote: the first line that holds a
// reason of the table, as the system words it ("zip I/O error: No space left
// on device", before zip's own "zip error: Output file write failure") or by
// its number (Python's "[Errno 28]"), gives that reason, worded in the
// player's language; else the last line, as the program wrote it. None
// for no lines.
std::optional<Said> complaint_said(std::span<const std::string> lines);

// A program the step needed is not installed (xdg-open, zip, gio, …).
Said program_missing_said(std::string_view program);
// A program ran and ended with a status other than success.
Said program_code_said(std::string_view program, int code);
// Why a program could not be started: not installed when the system could
// not find it, else the system's reason after its name.
Said program_start_said(std::string_view program, const std::error_code& ec);

// "Impossible d'ouvrir le dossier : <dir> (<why>)." and the same of a
// page, of a form: the line of an opener that could not show its target.
Said folder_not_opened(std::string_view dir, const Said& why);
Said page_not_opened(std::string_view url, const Said& why);
Said form_not_opened(std::string_view url, const Said& why);

}  // namespace vxl
