// The game's pictures as the window shows them: PCX location pictures and
// the title logo cut out of the title animation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vxl {

// The one picture form every texture is made from: 4 bytes a pixel (R, G, B,
// A), straight alpha, rows top to bottom, exactly width * height * 4 bytes.
struct RgbaImage {
  std::vector<std::uint8_t> pixels;
  std::size_t width = 0;
  std::size_t height = 0;
};

}  // namespace vxl
