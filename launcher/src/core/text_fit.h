// A text cut to a width with "…", keeping whole UTF-8 characters, or broken
// into lines that fit: the rules every card and the status row use, apart
// from any drawing (the measure is given).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vxl {

// `text` when `width(text)` fits in `room`; else "…" and the longest end of
// it that fits (whole characters).
std::string fit_text_end(std::string_view text, float room, const std::function<float(std::string_view)>& width);

// `text` when it fits; else the longest start of it that fits followed by
// "…" (whole characters); "…" alone when nothing more fits.
std::string fit_text_start(std::string_view text, float room, const std::function<float(std::string_view)>& width);

// `text` with line feeds added so that each line fits in `room`: a line
// ends at a blank (dropped) or after a "/", so a path breaks between its
// names; inside a name only when that name alone is wider than a line (at
// whole characters, at least one a line). A date and its time are never
// broken ("12/03/2024 21:30"), nor a blank before a mark that belongs to the
// word before it (";", ":", "!", "?", "»", "·"): no line starts with one.
// The text's own line feeds stay.
std::string break_lines(std::string_view text, float room, const std::function<float(std::string_view)>& width);

}  // namespace vxl
