#include "text_fit.h"

namespace vxl {

std::string fit_text_end(std::string_view text, float room, const std::function<float(std::string_view)>& width) {
  if (width(text) <= room) return std::string(text);
  const std::string_view ellipsis = "…";
  // Drop whole UTF-8 characters from the front until the rest fits.
  std::size_t start = 0;
  while (start < text.size()) {
    ++start;
    while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    std::string candidate = std::string(ellipsis) + std::string(text.substr(start));
    if (width(candidate) <= room) return candidate;
  }
  return std::string(ellipsis);
}

std::string fit_text_start(std::string_view text, float room, const std::function<float(std::string_view)>& width) {
  if (width(text) <= room) return std::string(text);
  const std::string_view ellipsis = "…";
  // Drop whole UTF-8 characters from the end until the rest fits.
  std::size_t end = text.size();
  while (end > 0) {
    --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string candidate = std::string(text.substr(0, end)) + std::string(ellipsis);
    if (width(candidate) <= room) return candidate;
  }
  return std::string(ellipsis);
}

}  // namespace vxl
