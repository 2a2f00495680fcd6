#include "art_png.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "plat_file.h"

namespace vxl {
namespace {

// Where the bytes come from: memory or a file read through a small buffer.
// Both know how many bytes are left, so a chunk's declared length can be
// checked before anything is read or allocated for it.
class Source {
 public:
  virtual ~Source() = default;
  virtual bool read(std::uint8_t* out, std::size_t len) = 0;
  virtual bool skip(std::uint64_t len) = 0;
  virtual std::uint64_t left() const = 0;
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::span<const std::uint8_t> data) : data_(data) {}
  bool read(std::uint8_t* out, std::size_t len) override {
    if (len > left()) return false;
    std::memcpy(out, data_.data() + pos_, len);
    pos_ += len;
    return true;
  }
  bool skip(std::uint64_t len) override {
    if (len > left()) return false;
    pos_ += std::size_t(len);
    return true;
  }
  std::uint64_t left() const override { return data_.size() - pos_; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// The file's size is taken when it is opened: a file that grows meanwhile
// is read as it was, one that shrinks ends early.
class FileSource final : public Source {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), left_(size) {}
  bool read(std::uint8_t* out, std::size_t len) override {
    if (len > left_) return false;
    while (len > 0) {
      if (pos_ == have_ && !fill()) return false;
      const std::size_t take = std::min(len, have_ - pos_);
      std::memcpy(out, buf_ + pos_, take);
      pos_ += take;
      out += take;
      len -= take;
      left_ -= take;
    }
    return true;
  }
  bool skip(std::uint64_t len) override {
    if (len > left_) return false;
    const std::size_t buffered = std::min<std::uint64_t>(len, have_ - pos_);
    pos_ += buffered;
    left_ -= len;
    if (len == buffered) return true;
    return ::lseek(fd_, off_t(len - buffered), SEEK_CUR) >= 0;
  }
  std::uint64_t left() const override { return left_; }

 private:
  bool fill() {
    ssize_t n;
    do n = ::read(fd_, buf_, sizeof buf_);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    have_ = std::size_t(n);
    pos_ = 0;
    return true;
  }
  int fd_;
  std::uint64_t left_;
  std::uint8_t buf_[8192];
  std::size_t have_ = 0;
  std::size_t pos_ = 0;
};

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The chunks that make the picture under the transformations used below:
// header, palette, transparency, data and end. No gamma, background or
// shift is applied, so every other ancillary chunk (texts, times, colour
// spaces, animation control) would only cost memory: they never reach
// libpng.
bool chunk_used(std::string_view type) {
  return type == "IHDR" || type == "PLTE" || type == "IDAT" || type == "IEND" || type == "tRNS";
}

// What libpng is given: the signature, then the used chunks whole, each
// checked against the bytes left before any of it is handed on. A chunk
// that claims more than the file holds, an unknown critical chunk and a
// type that is not four letters end the decoding at once.
class ChunkFilter {
 public:
  explicit ChunkFilter(Source& source) : source_(source) {}

  void read(png_structp png, std::uint8_t* out, std::size_t len) {
    while (len > 0) {
      std::size_t take;
      if (signature_left_ > 0) {
        take = std::min(len, signature_left_);
        from_source(png, out, take);
        signature_left_ -= take;
      } else if (header_pos_ < sizeof header_) {
        take = std::min(len, sizeof header_ - header_pos_);
        std::memcpy(out, header_ + header_pos_, take);
        header_pos_ += take;
      } else if (body_left_ > 0) {
        take = std::size_t(std::min<std::uint64_t>(len, body_left_));
        from_source(png, out, take);
        body_left_ -= take;
      } else {
        next_chunk(png);
        continue;
      }
      out += take;
      len -= take;
    }
  }

 private:
  void from_source(png_structp png, std::uint8_t* out, std::size_t len) {
    if (!source_.read(out, len)) png_error(png, "truncated");
  }

  // Reads chunk headers until one that libpng is to see; the unused ones
  // are stepped over with their data and CRC.
  void next_chunk(png_structp png) {
    for (;;) {
      if (!source_.read(header_, sizeof header_)) png_error(png, "truncated");
      const std::uint32_t length = be32(header_);
      const std::string_view type(reinterpret_cast<const char*>(header_ + 4), 4);
      if (length > 0x7fffffffu || std::uint64_t(length) + 4 > source_.left())
        png_error(png, "chunk past the end of the file");
      if (!std::all_of(header_ + 4, header_ + 8, is_letter)) png_error(png, "invalid chunk type");
      if (chunk_used(type)) {
        header_pos_ = 0;
        body_left_ = std::uint64_t(length) + 4;
        return;
      }
      // A critical chunk (upper-case first letter) cannot be ignored.
      if (header_[4] < 'a') png_error(png, "unknown critical chunk");
      if (!source_.skip(std::uint64_t(length) + 4)) png_error(png, "truncated");
    }
  }

  Source& source_;
  std::size_t signature_left_ = 8;
  std::uint8_t header_[8] = {};
  std::size_t header_pos_ = sizeof header_;  // nothing pending
  std::uint64_t body_left_ = 0;              // data and CRC of the chunk being handed on
};

void read_filtered(png_structp png, png_bytep out, png_size_t len) {
  static_cast<ChunkFilter*>(png_get_io_ptr(png))->read(png, out, len);
}

// libpng's own allocations (its records, zlib's window, the row buffers)
// are counted and held to the same limit as the picture, whatever a file
// manages to ask for.
struct MemoryBudget {
  std::size_t used = 0;
};
constexpr std::size_t kBlockHead = alignof(std::max_align_t);

png_voidp budget_malloc(png_structp png, png_alloc_size_t size) {
  auto* budget = static_cast<MemoryBudget*>(png_get_mem_ptr(png));
  if (size > kPngAllocLimit - budget->used) return nullptr;
  auto* block = static_cast<std::uint8_t*>(std::malloc(size + kBlockHead));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->used += size;
  return block + kBlockHead;
}

void budget_free(png_structp png, png_voidp ptr) {
  if (!ptr) return;
  auto* block = static_cast<std::uint8_t*>(ptr) - kBlockHead;
  std::size_t size;
  std::memcpy(&size, block, sizeof size);
  static_cast<MemoryBudget*>(png_get_mem_ptr(png))->used -= size;
  std::free(block);
}

[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// The picture is read straight into its RGBA bytes, row by row (and pass by
// pass for an interlaced one): the decoding holds no second copy of it.
// libpng's errors come back here through longjmp; everything with a
// destructor lives in the caller's frame, untouched by the jump.
bool read_picture(png_structp png, png_infop info, ChunkFilter& filter, RgbaImage& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &filter, read_filtered);
  png_set_chunk_malloc_max(png, kPngAllocLimit);
  png_read_info(png, info);
  const std::size_t w = png_get_image_width(png, info);
  const std::size_t h = png_get_image_height(png, info);
  const int source_type = png_get_color_type(png, info);
  // The picture's size is checked before anything is allocated for its rows.
  if (w == 0 || h == 0 || h > kPngAllocLimit / 4 / w) return false;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 || png_get_rowbytes(png, info) != w * 4)
    return false;
  out.width = w;
  out.height = h;
  out.pixels.resize(w * h * 4);
  for (int pass = 0; pass < passes; ++pass)
    for (std::size_t y = 0; y < h; ++y) png_read_row(png, out.pixels.data() + y * w * 4, nullptr);
  // The alpha of grey pictures (their own or from a transparency chunk) is
  // not used: they show opaque.
  if (!(source_type & PNG_COLOR_MASK_COLOR))
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  return true;
}

std::optional<RgbaImage> decode(Source& source) {
  MemoryBudget budget;
  ChunkFilter filter(source);
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning, &budget,
                                             budget_malloc, budget_free);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  RgbaImage out;
  const bool ok = info && read_picture(png, info, filter, out);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

std::optional<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> data) {
  MemorySource src(data);
  return decode(src);
}

std::optional<RgbaImage> decode_png_file(const std::filesystem::path& path) {
  std::error_code ec;
  const int fd = open_regular_file(path, ec);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<RgbaImage> img;
  if (::fstat(fd, &st) == 0 && st.st_size >= 0) {
    auto src = std::make_unique<FileSource>(fd, std::uint64_t(st.st_size));
    img = decode(*src);
  }
  ::close(fd);
  return img;
}

}  // namespace vxl
