// Small writers of PCX, FLC and PNG files for the picture tests: they lay
// out exactly the bytes a case needs, including what no other tool would
// write.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace picture_fixtures {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::size_t off, std::uint32_t v) {
  b[off] = static_cast<std::uint8_t>(v);
  b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void add16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void add32(Bytes& b, std::uint32_t v) {
  add16(b, v & 0xffff);
  add16(b, v >> 16);
}

// A PCX file: 128-byte header, the given run-length data, marker 12 and a
// 768-byte palette.
inline Bytes pcx(std::uint32_t width, std::uint32_t height, const Bytes& rle, const Bytes& palette,
                 std::uint32_t bytes_per_line = 0xffffffff) {
  Bytes b;
  b.reserve(128 + rle.size() + 1 + 768);
  b.resize(128, 0);
  b[0] = 10;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  put16(b, 8, width - 1);
  put16(b, 10, height - 1);
  b[65] = 1;
  put16(b, 66, bytes_per_line == 0xffffffff ? width : bytes_per_line);
  b.insert(b.end(), rle.begin(), rle.end());
  b.push_back(12);
  // The palette cut or padded with zeros to its 768 bytes.
  const std::size_t kept = std::min<std::size_t>(palette.size(), 768);
  b.insert(b.end(), palette.begin(), palette.begin() + std::ptrdiff_t(kept));
  b.insert(b.end(), 768 - kept, 0);
  return b;
}

// Plain bytes below 192 are literal pixels; 192 + n, v repeats v n times.
inline Bytes raw_rle(const Bytes& indices) {
  Bytes out;
  for (std::uint8_t v : indices) {
    if (v >= 192) out.push_back(193);
    out.push_back(v);
  }
  return out;
}

struct FlcSub {
  std::uint16_t type;
  Bytes data;
};

inline Bytes flc_frame(const std::vector<FlcSub>& subs) {
  Bytes body;
  for (const auto& s : subs) {
    Bytes d = s.data;
    if (d.size() % 2) d.push_back(0);
    add32(body, static_cast<std::uint32_t>(6 + d.size()));
    add16(body, s.type);
    body.insert(body.end(), d.begin(), d.end());
  }
  Bytes f;
  add32(f, static_cast<std::uint32_t>(16 + body.size()));
  add16(f, 0xF1FA);
  add16(f, static_cast<std::uint32_t>(subs.size()));
  f.resize(16, 0);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

inline Bytes flc(std::uint32_t width, std::uint32_t height, const std::vector<Bytes>& chunks,
                 std::uint32_t frame_count = 0xffffffff) {
  std::size_t total = 128;
  for (const auto& c : chunks) total += c.size();
  Bytes b(total, 0);
  b[0] = static_cast<std::uint8_t>(total);
  b[1] = static_cast<std::uint8_t>(total >> 8);
  b[2] = static_cast<std::uint8_t>(total >> 16);
  put16(b, 4, 0xAF12);
  put16(b, 6, frame_count == 0xffffffff ? static_cast<std::uint32_t>(chunks.size()) : frame_count);
  put16(b, 8, width);
  put16(b, 10, height);
  put16(b, 12, 8);
  put16(b, 14, 3);
  b[16] = 70;
  b[80] = 128;
  std::size_t at = 128;
  for (const auto& c : chunks) {
    std::copy(c.begin(), c.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    at += c.size();
  }
  return b;
}

// A 256-level palette subchunk setting `colours` from index `first`.
inline FlcSub palette256(std::uint8_t first, const std::vector<std::array<std::uint8_t, 3>>& colours) {
  Bytes d;
  add16(d, 1);
  d.push_back(first);
  d.push_back(static_cast<std::uint8_t>(colours.size() == 256 ? 0 : colours.size()));
  for (const auto& c : colours) d.insert(d.end(), c.begin(), c.end());
  return {4, d};
}

// ---- PNG: chunks laid out by hand, lengths included ----

inline void add32be(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// Writes `v` big-endian at b[at] .. b[at + 3].
inline void put32be(Bytes& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// One chunk: length, type, data, CRC. `declared` replaces the length field
// (the data stays as given), for chunks that claim more than they hold.
// Written into a vector of its final size, so the compiler sees every write
// land inside it.
inline Bytes png_chunk(std::string_view type, const Bytes& data, std::uint32_t declared = 0xffffffff) {
  Bytes b(12 + data.size());
  put32be(b, 0, declared == 0xffffffff ? static_cast<std::uint32_t>(data.size()) : declared);
  for (std::size_t i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(type[i]);
  for (std::size_t i = 0; i < data.size(); ++i) b[8 + i] = data[i];
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  put32be(b, 8 + data.size(), static_cast<std::uint32_t>(crc));
  return b;
}

inline Bytes png_ihdr(std::uint32_t w, std::uint32_t h, std::uint8_t depth, std::uint8_t colour_type) {
  Bytes d;
  add32be(d, w);
  add32be(d, h);
  d.insert(d.end(), {depth, colour_type, 0, 0, 0});
  return png_chunk("IHDR", d);
}

inline Bytes zlib_compress(const Bytes& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(n);
  compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9);
  out.resize(n);
  return out;
}

// An 8-bit RGBA picture of one colour as its IDAT chunk (every row with
// filter 0).
inline Bytes png_idat_rgba(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  Bytes raw;
  raw.reserve((std::size_t(w) * 4 + 1) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (std::uint32_t x = 0; x < w; ++x) raw.insert(raw.end(), rgba.begin(), rgba.end());
  }
  return png_chunk("IDAT", zlib_compress(raw));
}

// The signature followed by the chunks, in order.
inline Bytes png_file(const std::vector<Bytes>& chunks) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  for (const auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
  return b;
}

inline Bytes from_hex(std::string_view hex) {
  Bytes b;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return b;
}

// The header of a 4 x 2 palette picture, a gamma chunk of unknown case
// ("gAMa"), then a text chunk that claims 1,952,710,688 bytes in a file of
// 73: a fuzzing find that libpng took seconds and gigabytes to refuse.
inline Bytes png_text_claims_gigabytes() {
  return from_hex(
      "89504e470d0a1a0a0000000d494844520000000400000002080300000048768d510000000467414d610040a88f0f744558746400207445"
      "587464004e44ae8274640020744558746400");
}

// The same text chunk claiming the largest length a chunk may have.
inline Bytes png_text_claims_2_gib() {
  Bytes b = png_text_claims_gigabytes();
  b[49] = 0x7f, b[50] = b[51] = b[52] = 0xff;
  return b;
}

inline void write_file(const std::filesystem::path& p, const Bytes& b) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                           static_cast<std::streamsize>(b.size()));
}

inline Bytes read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Standard output of a command run through the shell (test tooling only).
inline Bytes capture(const std::string& command) {
  Bytes out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
  pclose(p);
  return out;
}

}  // namespace picture_fixtures
