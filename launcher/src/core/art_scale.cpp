/*
 * Shrinks an RGBA picture to fit inside max_width by max_height while keeping its aspect ratio, by
 * box filtering: each output pixel is the rounded mean of the block of source pixels it covers,
 * with all four channels averaged alike. A picture that already fits, or any zero size, comes back
 * unchanged.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "art.h"

namespace vxl {

RgbaImage shrink_to_fit(RgbaImage image, std::size_t max_width, std::size_t max_height) {
  const std::size_t w = image.width, h = image.height;
  if ((w <= max_width && h <= max_height) || w == 0 || h == 0 || max_width == 0 || max_height == 0) return image;
  std::size_t nw, nh;
  // Compares the two aspect ratios by cross-multiplying. For example, 400x100 into 200x200 gives
  // 80000 >= 20000, so the width is the limit and the result is 200 by 100*200/400 = 50.
  if (w * max_height >= h * max_width) {
    nw = max_width;
    nh = std::max<std::size_t>(1, h * max_width / w);
  } else {
    nh = max_height;
    nw = std::max<std::size_t>(1, w * max_height / h);
  }
  // Output column x averages the source columns from xs[x] up to xs[x + 1].
  std::vector<std::size_t> xs(nw + 1);
  for (std::size_t x = 0; x <= nw; ++x) xs[x] = x * w / nw;
  RgbaImage out;
  out.width = nw;
  out.height = nh;
  out.pixels.resize(nw * nh * 4);
  std::vector<std::uint32_t> sums(nw * 4);
  for (std::size_t y = 0; y < nh; ++y) {
    const std::size_t y0 = y * h / nh, y1 = (y + 1) * h / nh;
    std::fill(sums.begin(), sums.end(), 0);
    for (std::size_t sy = y0; sy < y1; ++sy) {
      const std::uint8_t* row = image.pixels.data() + sy * w * 4;
      for (std::size_t x = 0; x < nw; ++x) {
        std::uint32_t* s = sums.data() + x * 4;
        for (std::size_t sx = xs[x]; sx < xs[x + 1]; ++sx)
          for (int c = 0; c < 4; ++c) s[c] += row[sx * 4 + c];
      }
    }
    std::uint8_t* o = out.pixels.data() + y * nw * 4;
    for (std::size_t x = 0; x < nw; ++x) {
      // The count is never zero: a size is only shrunk when it exceeds its limit, so nw <= w and
      // nh <= h, and each range spans at least one source pixel.
      const std::uint32_t count = std::uint32_t((xs[x + 1] - xs[x]) * (y1 - y0));
      for (int c = 0; c < 4; ++c) o[x * 4 + c] = std::uint8_t((sums[x * 4 + c] + count / 2) / count);
    }
  }
  return out;
}

}  // namespace vxl
