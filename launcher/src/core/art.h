// The game's pictures as the window shows them: PCX location pictures and
// the title logo cut out of the title animation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// A decoded PCX picture: one palette index a pixel, rows without padding,
// and 256 R, G, B entries already rescaled to 0..255.
struct PcxImage {
  std::vector<std::uint8_t> indices;
  std::size_t width = 0;
  std::size_t height = 0;
  std::array<std::uint8_t, 768> palette{};
};

// A header picture and the name it was loaded from.
struct Backdrop {
  std::string name;
  RgbaImage image;
};

// Headers give sizes the file does not back: no picture may need more than
// this much memory, and no picture file is read past this size.
inline constexpr std::size_t kMaxPictureBytes = 64u << 20;
inline constexpr std::size_t kMaxPictureFileBytes = 64u << 20;

std::optional<PcxImage> decode_pcx(std::span<const std::uint8_t> data);

// LOC<nn>.PCX, else LOC<nn>A.PCX: its top-left 320 x 140 pixels at most.
std::optional<RgbaImage> load_loc_picture(const std::filesystem::path& folder, std::uint32_t location);

// <name>.PCX in full width and its first 140 rows at most.
std::optional<Backdrop> load_pcx_rgba(const std::filesystem::path& folder, const std::string& name);

// The title logo: the fullest frame of GRAPHICS/OSSTTLE2.FLC, cut to its
// lit part, dark edges faded to transparent.
std::optional<RgbaImage> decode_title_flc(const std::filesystem::path& folder);
std::optional<RgbaImage> decode_title_flc_bytes(std::span<const std::uint8_t> data);

// Plays an FLC/FLI animation in memory, calling `on_frame` with the picture
// (palette indices) and palette after each frame. False when the header is
// not acceptable.
using FlcFrameFn = std::function<void(const std::vector<std::uint8_t>& indices,
                                      const std::array<std::uint8_t, 768>& palette)>;
bool play_flc(std::span<const std::uint8_t> data, std::size_t& width, std::size_t& height,
              const FlcFrameFn& on_frame);

// The picture itself when it fits in max_width x max_height; else scaled
// down, keeping its proportions, to the largest size that fits (each pixel
// the average of the pixels it covers).
RgbaImage shrink_to_fit(RgbaImage image, std::size_t max_width, std::size_t max_height);

// The lit part of a picture as [x0, y0, x1, y1] fractions; [0, 0, 1, 1] when
// nothing is lit.
std::array<float, 4> content_rect(const RgbaImage& image);

// Reads a regular file whole, up to `cap` bytes; nothing for anything else.
std::optional<std::vector<std::uint8_t>> read_picture_file(const std::filesystem::path& path,
                                                           std::size_t cap = kMaxPictureFileBytes);

}  // namespace vxl
