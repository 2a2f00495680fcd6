// PNG pictures: the window icon stored in the program and the HD
// replacement pictures of mods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "art.h"

namespace vxl {

// Decoding a PNG may take at most this much memory for its picture, and
// libpng as much again at most for its own work (in practice a few rows).
inline constexpr std::size_t kPngAllocLimit = 64u << 20;

// The first frame as RGBA: palette and low bit depths expanded, 16-bit
// samples cut to 8, a transparency chunk turned into alpha. Grey with alpha
// comes out opaque. None for anything the decoder refuses, among them a
// chunk that claims more bytes than are left. Chunks that do not make the
// picture (texts, times, colour profiles...) are stepped over unread, so a
// file costs about its picture's size whatever its chunks claim.
std::optional<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> data);

// The same from a file; only a regular file is opened, so a FIFO or a
// device never blocks.
std::optional<RgbaImage> decode_png_file(const std::filesystem::path& path);

}  // namespace vxl
