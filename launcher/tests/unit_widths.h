// A stand-in text measure for the cutting rules: one unit a character
// (UTF-8 continuation bytes add nothing).
#pragma once

#include <string_view>

namespace vxl_test {

inline float unit_width(std::string_view t) {
  float n = 0;
  for (unsigned char c : t) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace vxl_test
