// Software copies of the engine's display filters, for the preview of a game
// picture before the game is started, and the bilinear view of an HD picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "art.h"

namespace vxl {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

// A picture as floats 0..1, rows top to bottom.
struct RgbGrid {
  std::vector<Rgb> pixels;
  std::size_t width = 0;
  std::size_t height = 0;
};

// The engine's filter values; any other value renders as Nearest.
enum class FilterKind : std::uint64_t { Nearest = 0, Smooth = 1, Xbr = 2, Crt = 3 };

// The sub-rectangle (x, y, w, h) of RGBA bytes whose rows are `row_len` pixels long.
RgbGrid rgb_grid_from_rgba(std::span<const std::uint8_t> rgba, std::size_t row_len, std::size_t x, std::size_t y,
                           std::size_t w, std::size_t h);

// The nearest pixel inside the grid.
Rgb grid_sample_clamped(const RgbGrid& grid, std::int32_t col, std::int32_t row);

// RGBA bytes of out_w x out_h, alpha always 255; empty when a size is 0.
std::vector<std::uint8_t> render_filter_preview(const RgbGrid& grid, std::uint64_t filter, std::size_t out_w,
                                                std::size_t out_h);

// Part of an HD picture shown as if it were the 320-pixel-wide game picture:
// offset and span are in game-picture pixels.
std::vector<std::uint8_t> render_zoom_view(const RgbaImage& image, std::size_t out_w, std::size_t out_h,
                                           float offset_x, float offset_y, float span_x, float span_y);

}  // namespace vxl
