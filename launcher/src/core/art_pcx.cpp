/*
 * Decodes 8-bit PCX pictures and turns them into RGBA for the window. decode_pcx expands the
 * run-length scan lines that start at byte 128 and end before the 768-byte palette at the file's
 * end, drops each row's padding and rescales the palette. to_rgba then looks up each index and
 * crops to the top-left size the caller asks for. The loaders read, decode and crop, giving
 * nothing on any failure, and content_rect finds the bounds of the non-dark pixels.
 */
#include <algorithm>

#include "art.h"

namespace vxl {
namespace {

// Little-endian 16-bit read; every offset used lies in the 128-byte header, which the length check
// in decode_pcx keeps in range.
std::uint32_t u16_at(std::span<const std::uint8_t> d, std::size_t off) {
  return static_cast<std::uint32_t>(d[off]) | (static_cast<std::uint32_t>(d[off + 1]) << 8);
}

// The top six bits of a palette byte, rescaled from 0..63 to 0..255 with rounding.
std::uint8_t rescale6(std::uint8_t c) { return static_cast<std::uint8_t>(((c >> 2) * 255 + 31) / 63); }

// Row y of the scan-line buffer is its first `width` bytes; the padding is dropped.
std::vector<std::uint8_t> unpad_pcx_rows(const std::vector<std::uint8_t>& buffer, std::size_t bytes_per_line,
                                         std::size_t width, std::size_t height) {
  // Rows without padding are already the picture, so the buffer is returned as it is.
  if (bytes_per_line == width) return buffer;
  std::vector<std::uint8_t> rows(width * height);
  // Example: 322 bytes a line for a 320-wide picture means row y starts at y * 322 in the buffer,
  // and its last 2 bytes are dropped.
  for (std::size_t y = 0; y < height; ++y)
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(y * bytes_per_line), width,
                rows.begin() + static_cast<std::ptrdiff_t>(y * width));
  return rows;
}

RgbaImage to_rgba(const PcxImage& pcx, std::size_t width, std::size_t height) {
  RgbaImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(width * height * 4);
  std::uint8_t* dst = out.pixels.data();
  for (std::size_t y = 0; y < height; ++y) {
    // Rows are stepped by the decoded width, so a smaller width or height crops to the top-left
    // corner rather than rescaling; PCX has no alpha, so every pixel is opaque.
    const std::uint8_t* row = pcx.indices.data() + y * pcx.width;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint8_t* c = &pcx.palette[row[x] * 3u];
      *dst++ = c[0];
      *dst++ = c[1];
      *dst++ = c[2];
      *dst++ = 255;
    }
  }
  return out;
}

}  // namespace

std::optional<PcxImage> decode_pcx(std::span<const std::uint8_t> data) {
  const std::size_t len = data.size();
  // The file must be longer than the 128-byte header plus the 768-byte palette, so at least one
  // byte of picture data can exist.
  if (len <= 896 || data[0] != 10 || data[3] != 8) return std::nullopt;
  const std::uint32_t xmin = u16_at(data, 4), ymin = u16_at(data, 6);
  const std::uint32_t xmax = u16_at(data, 8), ymax = u16_at(data, 10);
  if (xmax < xmin || ymax < ymin) return std::nullopt;
  // Bounds are inclusive: xmin 0 and xmax 319 give a width of 320.
  const std::size_t width = xmax - xmin + 1, height = ymax - ymin + 1;
  std::size_t bytes_per_line = u16_at(data, 66);
  if (bytes_per_line == 0) bytes_per_line = width;
  if (bytes_per_line < width) return std::nullopt;
  // The header's sizes are not backed by the file: refuse what would need an
  // unreasonable buffer (the RGBA copy is four times the index array).
  if (bytes_per_line * height > kMaxPictureBytes || width * height * 4 > kMaxPictureBytes) return std::nullopt;

  // Zero-filled, so data that ends early leaves the remaining pixels at palette index 0.
  std::vector<std::uint8_t> buffer(bytes_per_line * height, 0);
  // Example: in a 1000-byte file the palette starts at 232 and stop is 231, so a two-byte packet
  // starting at 230 reads no further than byte 231.
  const std::size_t stop = len - 769;  // no packet starts in the palette's bytes
  std::size_t out = 0, in = 128;
  while (out < buffer.size() && in < stop) {
    const std::uint8_t b = data[in];
    // Bytes below 192 are one literal index; 192 and up are a run of the next byte whose count is
    // the excess, so 0xC5 repeats it 5 times.
    if (b < 192) {
      buffer[out++] = b;
      in += 1;
    } else {
      // A count of 0 writes nothing but still takes both bytes.
      const std::size_t n = std::min<std::size_t>(b - 192u, buffer.size() - out);
      // The count is clamped, so a run near the end never writes past the buffer.
      std::fill_n(buffer.begin() + static_cast<std::ptrdiff_t>(out), n, data[in + 1]);
      out += n;
      in += 2;
    }
  }

  PcxImage img;
  img.width = width;
  img.height = height;
  img.indices = unpad_pcx_rows(buffer, bytes_per_line, width, height);
  const std::uint8_t* pal = data.data() + len - 768;
  for (std::size_t i = 0; i < 768; ++i) img.palette[i] = rescale6(pal[i]);
  return img;
}

std::optional<RgbaImage> load_loc_picture(const std::filesystem::path& folder, std::uint32_t location) {
  char names[2][32];
  // %02u pads to two digits: location 7 gives LOC07.PCX and LOC07A.PCX, while 123 stays
  // LOC123.PCX.
  std::snprintf(names[0], sizeof names[0], "LOC%02u.PCX", location);
  std::snprintf(names[1], sizeof names[1], "LOC%02uA.PCX", location);
  for (const char* name : names) {
    const auto bytes = read_picture_file(folder / name);
    // A name that is missing or does not decode falls through to the next; when neither works, the
    // result is nothing.
    if (!bytes) continue;
    const auto pcx = decode_pcx(*bytes);
    if (!pcx) continue;
    return to_rgba(*pcx, std::min<std::size_t>(pcx->width, 320), std::min<std::size_t>(pcx->height, 140));
  }
  return std::nullopt;
}

std::optional<Backdrop> load_pcx_rgba(const std::filesystem::path& folder, const std::string& name) {
  const auto bytes = read_picture_file(folder / (name + ".PCX"));
  if (!bytes) return std::nullopt;
  const auto pcx = decode_pcx(*bytes);
  if (!pcx) return std::nullopt;
  return Backdrop{name, to_rgba(*pcx, pcx->width, std::min<std::size_t>(pcx->height, 140))};
}

std::array<float, 4> content_rect(const RgbaImage& image) {
  const std::size_t w = image.width, h = image.height;
  // An empty or short pixel buffer gives the whole picture rather than reading past its end.
  if (w == 0 || h == 0 || image.pixels.size() < w * h * 4) return {0.f, 0.f, 1.f, 1.f};
  std::size_t x0 = w, y0 = h, x1 = 0, y1 = 0;
  bool any = false;
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* p = image.pixels.data() + y * w * 4;
    for (std::size_t x = 0; x < w; ++x, p += 4) {
      // A pixel counts as lit when its brightest channel exceeds 12; alpha is not looked at.
      if (std::max({p[0], p[1], p[2]}) <= 12) continue;
      any = true;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      // Right and bottom edges are exclusive: lit columns 10..309 of 320 give x0 = 10/320 =
      // 0.03125 and x1 = 310/320 = 0.96875.
      x1 = std::max(x1, x + 1);
      y1 = std::max(y1, y + 1);
    }
  }
  if (!any) return {0.f, 0.f, 1.f, 1.f};
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  return {static_cast<float>(x0) / fw, static_cast<float>(y0) / fh, static_cast<float>(x1) / fw,
          static_cast<float>(y1) / fh};
}

}  // namespace vxl
