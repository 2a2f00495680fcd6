// A text cut to a width with "…", keeping whole UTF-8 characters: the
// rule every card and the status row use, apart from any drawing (the
// measure is given).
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

}  // namespace vxl
