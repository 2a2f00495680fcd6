// The title animation is played through in memory; the fullest frame is kept
// and its lit part cut out as the logo. Damaged data reads as zeros and
// writes outside the picture are dropped, so a bad file gives a partial or
// absent logo, never a fault.
#include <algorithm>
#include <cstdint>

#include "art.h"

namespace vxl {
namespace {

constexpr std::uint16_t kFrameChunk = 0xF1FA;

std::uint64_t u16_le(std::span<const std::uint8_t> d, std::uint64_t off) {
  return static_cast<std::uint64_t>(d[off]) | (static_cast<std::uint64_t>(d[off + 1]) << 8);
}
std::uint64_t u32_le(std::span<const std::uint8_t> d, std::uint64_t off) {
  return u16_le(d, off) | (u16_le(d, off + 2) << 16);
}

// One subchunk's data: reads past its end give 0.
struct Data {
  std::span<const std::uint8_t> bytes;
  std::uint8_t at(std::uint64_t p) const { return p < bytes.size() ? bytes[p] : 0; }
  std::int8_t sat(std::uint64_t p) const { return static_cast<std::int8_t>(at(p)); }
  std::uint64_t word(std::uint64_t p) const { return at(p) | (static_cast<std::uint64_t>(at(p + 1)) << 8); }
};

// The picture being played, with what it takes to keep the fullest frame
// without looking at the whole picture after each frame: the count of
// non-zero pixels kept up to date by every write, the pixels changed since
// the last snapshot, and the pixels that may be non-zero (so "black" clears
// only those). Work is thus bounded by the writes, which the file's bytes
// bound, not by frames times the picture's size.
struct Player {
  static constexpr std::uint8_t kChanged = 1, kMaybeLit = 2;

  std::size_t width, height;
  std::vector<std::uint8_t> picture;
  std::array<std::uint8_t, 768> palette{};
  std::size_t lit = 0;
  std::vector<std::uint8_t> marks;
  std::vector<std::uint32_t> changed;    // pixels marked kChanged
  std::vector<std::uint32_t> maybe_lit;  // pixels marked kMaybeLit
  bool palette_changed = false;

  Player(std::size_t w, std::size_t h) : width(w), height(h), picture(w * h, 0), marks(w * h, 0) {}

  void set(std::size_t i, std::uint8_t v) {
    const std::uint8_t old = picture[i];
    if (old == v) return;
    picture[i] = v;
    if (old == 0) {
      ++lit;
    } else if (v == 0) {
      --lit;
    }
    if (!(marks[i] & kChanged)) {
      marks[i] |= kChanged;
      changed.push_back(static_cast<std::uint32_t>(i));
    }
    if (v != 0 && !(marks[i] & kMaybeLit)) {
      marks[i] |= kMaybeLit;
      maybe_lit.push_back(static_cast<std::uint32_t>(i));
    }
  }

  void put(std::int64_t x, std::int64_t y, std::uint8_t v) {
    if (x < 0 || y < 0 || static_cast<std::uint64_t>(x) >= width || static_cast<std::uint64_t>(y) >= height)
      return;
    set(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x), v);
  }

  void set_colour(std::size_t at, std::uint8_t v) {
    if (palette[at] == v) return;
    palette[at] = v;
    palette_changed = true;
  }

  void black() {
    for (std::uint32_t i : maybe_lit) {
      set(i, 0);
      marks[i] &= static_cast<std::uint8_t>(~kMaybeLit);
    }
    maybe_lit.clear();
  }

  // Brings `kept` (and its palette) up to the current picture, given that
  // they differ only where pixels changed since the last call.
  void snapshot_into(std::vector<std::uint8_t>& kept, std::array<std::uint8_t, 768>& kept_palette) {
    for (std::uint32_t i : changed) {
      kept[i] = picture[i];
      marks[i] &= static_cast<std::uint8_t>(~kChanged);
    }
    changed.clear();
    if (palette_changed) kept_palette = palette;
    palette_changed = false;
  }

  void colours(const Data& d, bool six_bit) {
    const std::uint64_t packets = d.word(0);
    std::uint64_t p = 2, index = 0;
    for (std::uint64_t k = 0; k < packets; ++k) {
      index += d.at(p);
      std::uint64_t count = d.at(p + 1);
      if (count == 0) count = 256;
      p += 2;
      for (std::uint64_t e = 0; e < count; ++e, ++index, p += 3) {
        if (index > 255) continue;
        for (int c = 0; c < 3; ++c) {
          const std::uint32_t v = d.at(p + static_cast<std::uint64_t>(c));
          set_colour(static_cast<std::size_t>(index * 3 + static_cast<std::uint64_t>(c)),
                     six_bit ? static_cast<std::uint8_t>((v * 255 + 31) / 63) : static_cast<std::uint8_t>(v));
        }
      }
      // Past the last entry every further packet is dropped.
      if (index > 255) break;
    }
  }

  void word_delta(const Data& d) {
    const std::uint64_t groups = d.word(0);
    const std::uint64_t end = d.bytes.size();
    std::uint64_t p = 2;
    std::int64_t y = 0;
    for (std::uint64_t g = 0; g < groups; ++g) {
      while (p + 2 <= end) {
        const std::uint64_t w = d.word(p);
        p += 2;
        if ((w & 0xC000) == 0xC000) {
          y += static_cast<std::int64_t>(65536 - w);
          if (p >= end) return;
          continue;
        }
        if ((w & 0xC000) == 0x8000) {
          if (y >= 0 && static_cast<std::uint64_t>(y) < height) put(static_cast<std::int64_t>(width) - 1, y, static_cast<std::uint8_t>(w));
          if (p >= end) return;
          continue;
        }
        if (w == 0) break;
        std::int64_t x = 0;
        // Packets read past the data have a count of 0 and draw nothing.
        for (std::uint64_t k = 0; k < w && p < end; ++k) {
          x += d.at(p);
          const int count = d.sat(p + 1);
          if (count > 0) {
            for (int i = 0; i < 2 * count; ++i) put(x + i, y, d.at(p + 2 + static_cast<std::uint64_t>(i)));
            p += 2 + 2 * static_cast<std::uint64_t>(count);
            x += 2 * count;
          } else {
            const std::uint8_t a = d.at(p + 2), b = d.at(p + 3);
            for (int i = 0; i < -count; ++i) {
              put(x + 2 * i, y, a);
              put(x + 2 * i + 1, y, b);
            }
            p += 4;
            x += 2 * -count;
          }
        }
        break;
      }
      ++y;
      if (p + 2 > end) return;  // no further group can read a word
    }
  }

  void byte_delta(const Data& d) {
    std::int64_t y = static_cast<std::int64_t>(d.word(0));
    const std::uint64_t lines = d.word(2);
    std::uint64_t p = 4;
    for (std::uint64_t l = 0; l < lines; ++l, ++y) {
      if (p >= d.bytes.size()) return;  // every further line has no packets
      const std::uint64_t packets = d.at(p);
      p += 1;
      std::int64_t x = 0;
      // Packets read past the data have a count of 0 and draw nothing.
      for (std::uint64_t k = 0; k < packets && p < d.bytes.size(); ++k) {
        x += d.at(p);
        const int count = d.sat(p + 1);
        if (count > 0) {
          for (int i = 0; i < count; ++i) put(x + i, y, d.at(p + 2 + static_cast<std::uint64_t>(i)));
          p += 2 + static_cast<std::uint64_t>(count);
          x += count;
        } else {
          const std::uint8_t v = d.at(p + 2);
          for (int i = 0; i < -count; ++i) put(x + i, y, v);
          p += 3;
          x += -count;
        }
      }
    }
  }

  void byte_run(const Data& d) {
    std::uint64_t p = 0;
    const std::uint64_t end = d.bytes.size();
    for (std::size_t y = 0; y < height && p < end; ++y) {
      p += 1;
      std::int64_t x = 0;
      const auto w = static_cast<std::int64_t>(width);
      while (p < end && x < w) {
        const int n = d.sat(p);
        if (n < 0) {
          for (int i = 0; i < -n; ++i) put(x + i, static_cast<std::int64_t>(y), d.at(p + 1 + static_cast<std::uint64_t>(i)));
          p += 1 + static_cast<std::uint64_t>(-n);
          x += -n;
        } else {
          const std::uint8_t v = d.at(p + 1);
          for (int i = 0; i < n; ++i) put(x + i, static_cast<std::int64_t>(y), v);
          p += 2;
          x += n;
        }
      }
    }
  }

  void subchunk(std::uint64_t type, std::uint64_t size, const Data& d) {
    switch (type) {
      case 4:
      case 11:
        if (size >= 8) colours(d, type == 11);
        break;
      case 7:
        if (size >= 8 && d.word(0) != 0) word_delta(d);
        break;
      case 12:
        if (size >= 10 && d.word(2) != 0) byte_delta(d);
        break;
      case 13:
        black();
        break;
      case 15:
        byte_run(d);
        break;
      case 16: {
        const std::size_t n = std::min(picture.size(), d.bytes.size());
        for (std::size_t i = 0; i < n; ++i) set(i, d.bytes[i]);
        break;
      }
      default:
        break;
    }
  }
};

// Plays the animation, calling `on_frame(player)` after each frame; nothing
// when the header is not acceptable.
template <class OnFrame>
std::optional<Player> play(std::span<const std::uint8_t> file, OnFrame&& on_frame) {
  const std::uint64_t len = file.size();
  if (len < 128) return std::nullopt;
  const std::uint64_t magic = u16_le(file, 4);
  if (magic != 0xAF11 && magic != 0xAF12) return std::nullopt;
  const std::uint64_t frames = u16_le(file, 6);
  const std::uint64_t width = u16_le(file, 8), height = u16_le(file, 10);
  if (width < 1 || width > 2048 || height < 1 || height > 2048) return std::nullopt;
  std::uint64_t pos = u32_le(file, 80);
  if (pos == 0) pos = 128;

  std::optional<Player> pl(std::in_place, static_cast<std::size_t>(width), static_cast<std::size_t>(height));
  std::uint64_t played = 0;
  while (played < frames) {
    if (pos + 16 > len) break;
    const std::uint64_t size = u32_le(file, pos);
    if (size < 6) break;
    if (u16_le(file, pos + 4) == kFrameChunk) {
      const std::uint64_t count = u16_le(file, pos + 6);
      std::uint64_t sub = pos + 16;
      for (std::uint64_t k = 0; k < count; ++k) {
        // Subchunks are bounded by the file, not by their frame.
        if (sub + 6 > len) break;
        const std::uint64_t ssize = u32_le(file, sub);
        if (ssize < 6 || sub + ssize > len) break;
        const std::uint64_t type = u16_le(file, sub + 4);
        pl->subchunk(type, ssize, Data{file.subspan(static_cast<std::size_t>(sub + 6), static_cast<std::size_t>(ssize - 6))});
        sub += ssize;
      }
      ++played;
      on_frame(*pl);
    }
    pos += size;
  }
  return pl;
}

}  // namespace

bool play_flc(std::span<const std::uint8_t> file, std::size_t& width_out, std::size_t& height_out,
              const FlcFrameFn& on_frame) {
  const auto pl = play(file, [&](const Player& p) { on_frame(p.picture, p.palette); });
  if (!pl) return false;
  width_out = pl->width;
  height_out = pl->height;
  return true;
}

std::optional<RgbaImage> decode_title_flc_bytes(std::span<const std::uint8_t> file) {
  // The kept frame: the fullest so far, the later one on ties. It is brought
  // up to date only by the pixels that changed since it was last taken, so a
  // frame that changed nothing costs nothing.
  std::vector<std::uint8_t> kept;
  std::array<std::uint8_t, 768> kept_palette{};
  std::size_t score = 0;
  bool any_kept = false;
  const auto pl = play(file, [&](Player& p) {
    if (any_kept && p.lit < score) return;
    if (!any_kept) kept.assign(p.picture.size(), 0);
    p.snapshot_into(kept, kept_palette);
    score = p.lit;
    any_kept = true;
  });
  if (!pl || !any_kept) return std::nullopt;
  const std::size_t width = pl->width, height = pl->height;

  auto bright = [&](std::uint8_t index) {
    const std::uint8_t* c = &kept_palette[index * 3u];
    return std::max({c[0], c[1], c[2]});
  };
  std::size_t x0 = width, y0 = height, x1 = 0, y1 = 0;
  bool any = false;
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if (bright(kept[y * width + x]) > 40) {
        any = true;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (!any) return std::nullopt;

  RgbaImage out;
  out.width = x1 - x0 + 1;
  out.height = y1 - y0 + 1;
  out.pixels.resize(out.width * out.height * 4);
  std::uint8_t* dst = out.pixels.data();
  for (std::size_t y = y0; y <= y1; ++y)
    for (std::size_t x = x0; x <= x1; ++x) {
      const std::uint8_t index = kept[y * width + x];
      const std::uint8_t* c = &kept_palette[index * 3u];
      const std::uint8_t m = std::max({c[0], c[1], c[2]});
      *dst++ = c[0];
      *dst++ = c[1];
      *dst++ = c[2];
      *dst++ = m < 64 ? static_cast<std::uint8_t>(4 * m) : 255;
    }
  return out;
}

std::optional<RgbaImage> decode_title_flc(const std::filesystem::path& folder) {
  const auto bytes = read_picture_file(folder / "GRAPHICS" / "OSSTTLE2.FLC");
  if (!bytes) return std::nullopt;
  return decode_title_flc_bytes(*bytes);
}

}  // namespace vxl
