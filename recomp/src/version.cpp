#include "version.h"

#include <cmath>
#include <cstring>
#include <system_error>

namespace vxr {
namespace {

constexpr std::uint32_t kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

std::uint32_t rotl(std::uint32_t x, std::uint32_t c) { return (x << c) | (x >> (32 - c)); }

// floor(|sin(i)| * 2^32) for i = 1..64, computed when a digest starts.
std::array<std::uint32_t, 64> sine_constants() {
  std::array<std::uint32_t, 64> k{};
  for (int i = 0; i < 64; ++i) {
    double v = std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0);
    k[i] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xffffffffu);
  }
  return k;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ascii_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace

std::vector<std::uint32_t> md5_block_words(std::span<const std::uint8_t> block) {
  std::vector<std::uint32_t> words((block.size() + 3) / 4, 0);
  for (std::size_t i = 0; i < block.size(); ++i)
    words[i / 4] |= static_cast<std::uint32_t>(block[i]) << (8 * (i % 4));
  return words;
}

Digest md5(std::span<const std::uint8_t> data) {
  const auto k = sine_constants();
  std::vector<std::uint8_t> msg(data.begin(), data.end());
  const std::uint64_t bit_len = static_cast<std::uint64_t>(data.size()) * 8u;
  msg.push_back(0x80);
  while (msg.size() % 64 != 56) msg.push_back(0);
  for (int i = 0; i < 8; ++i) msg.push_back(static_cast<std::uint8_t>(bit_len >> (8 * i)));

  std::uint32_t a0 = 0x67452301, b0 = 0xefcdab89, c0 = 0x98badcfe, d0 = 0x10325476;
  for (std::size_t off = 0; off < msg.size(); off += 64) {
    const auto m = md5_block_words(std::span<const std::uint8_t>(msg.data() + off, 64));
    std::uint32_t a = a0, b = b0, c = c0, d = d0;
    for (std::uint32_t i = 0; i < 64; ++i) {
      std::uint32_t f, g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      const std::uint32_t tmp = d;
      d = c;
      c = b;
      b = b + rotl(a + f + k[i] + m[g], kShift[i]);
      a = tmp;
    }
    a0 += a;
    b0 += b;
    c0 += c;
    d0 += d;
  }
  Digest out{};
  const std::uint32_t words[4] = {a0, b0, c0, d0};
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) out[w * 4 + i] = static_cast<std::uint8_t>(words[w] >> (8 * i));
  return out;
}

void hex_lower(std::span<const std::uint8_t> bytes, std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
}

std::string digest_text(const Digest& d) {
  std::string text;
  text.reserve(32);
  hex_lower(std::span<const std::uint8_t>(d.data(), d.size()), text);
  return text;
}

std::optional<std::filesystem::path> find_file_nocase_opt(const std::filesystem::path& folder,
                                                          const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exact = folder / name;
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return std::nullopt;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    // The name as text: invalid UTF-8 cannot equal an ASCII-folded wanted
    // name byte for byte except where the bytes are equal, so the raw bytes
    // serve for the comparison.
    const std::string entry = it->path().filename().string();
    if (equal_ascii_nocase(entry, name)) return folder / it->path().filename();
  }
  return std::nullopt;
}

std::filesystem::path find_file_nocase(const std::filesystem::path& folder, const std::string& name) {
  if (auto p = find_file_nocase_opt(folder, name)) return *p;
  return folder / name;
}

}  // namespace vxr
