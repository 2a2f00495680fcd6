#include "art_png.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "plat.h"

namespace vxl {
namespace {

struct MemorySource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
};

void read_memory(png_structp png, png_bytep out, png_size_t len) {
  auto* s = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (len > s->size - s->pos) png_error(png, "truncated");
  std::memcpy(out, s->data + s->pos, len);
  s->pos += len;
}

// The file is read through a small buffer, never whole.
struct FileSource {
  int fd;
  std::uint8_t buf[8192];
  std::size_t have = 0;
  std::size_t pos = 0;
};

void read_file(png_structp png, png_bytep out, png_size_t len) {
  auto* s = static_cast<FileSource*>(png_get_io_ptr(png));
  while (len > 0) {
    if (s->pos == s->have) {
      ssize_t n;
      do n = ::read(s->fd, s->buf, sizeof s->buf);
      while (n < 0 && errno == EINTR);
      if (n <= 0) png_error(png, "truncated");
      s->have = std::size_t(n);
      s->pos = 0;
    }
    const std::size_t take = std::min(len, s->have - s->pos);
    std::memcpy(out, s->buf + s->pos, take);
    s->pos += take;
    out += take;
    len -= take;
  }
}

[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

bool convert(const std::vector<std::uint8_t>& frame, std::size_t rowbytes, int color_type, RgbaImage& out) {
  const std::size_t w = out.width, h = out.height;
  out.pixels.resize(w * h * 4);
  std::uint8_t* o = out.pixels.data();
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* r = frame.data() + y * rowbytes;
    switch (color_type) {
      case PNG_COLOR_TYPE_GRAY:
        for (std::size_t x = 0; x < w; ++x, o += 4) o[0] = o[1] = o[2] = r[x], o[3] = 255;
        break;
      case PNG_COLOR_TYPE_RGB:
        for (std::size_t x = 0; x < w; ++x, o += 4, r += 3) o[0] = r[0], o[1] = r[1], o[2] = r[2], o[3] = 255;
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        // The alpha of grey pictures is not used: they show opaque.
        for (std::size_t x = 0; x < w; ++x, o += 4, r += 2) o[0] = o[1] = o[2] = r[0], o[3] = 255;
        break;
      case PNG_COLOR_TYPE_RGB_ALPHA:
        std::memcpy(o, r, w * 4);
        o += w * 4;
        break;
      default:
        return false;
    }
  }
  return out.pixels.size() == w * h * 4;
}

std::optional<RgbaImage> decode(void* source, png_rw_ptr read_fn) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  // Everything with a destructor lives outside the jump: an error returns
  // here through longjmp and they are destroyed normally on the way out.
  std::vector<std::uint8_t> frame;
  std::vector<png_bytep> rows;
  RgbaImage out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_set_read_fn(png, source, read_fn);
  png_set_chunk_malloc_max(png, kPngAllocLimit);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t w = png_get_image_width(png, info);
  const std::size_t h = png_get_image_height(png, info);
  const std::size_t rowbytes = png_get_rowbytes(png, info);
  const int color_type = png_get_color_type(png, info);
  const bool ok = w > 0 && h > 0 && rowbytes > 0 && png_get_bit_depth(png, info) == 8 &&
                  h <= kPngAllocLimit / rowbytes && h <= kPngAllocLimit / (w * 4);
  if (!ok) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  frame.resize(rowbytes * h);
  rows.resize(h);
  for (std::size_t y = 0; y < h; ++y) rows[y] = frame.data() + y * rowbytes;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  out.width = w;
  out.height = h;
  if (!convert(frame, rowbytes, color_type, out)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> data) {
  MemorySource src{data.data(), data.size()};
  return decode(&src, read_memory);
}

std::optional<RgbaImage> decode_png_file(const std::filesystem::path& path) {
  std::error_code ec;
  const int fd = open_regular_file(path, ec);
  if (fd < 0) return std::nullopt;
  auto src = std::make_unique<FileSource>();
  src->fd = fd;
  auto img = decode(src.get(), read_file);
  ::close(fd);
  return img;
}

}  // namespace vxl
