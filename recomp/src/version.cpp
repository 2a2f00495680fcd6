/*
 * Computes MD5 digests of buffers and regular files, writes them as lower-case hexadecimal, and
 * finds a file in a folder ignoring ASCII case. Md5Stream keeps the four-word chaining state, the
 * count of bytes given and up to 63 held bytes of an unfinished block. update sends whole 64-byte
 * blocks to md5_blocks straight from the caller's memory, and finish pads a copy of the held tail,
 * so the stream itself is left as it was. md5 and md5_file each drive one Md5Stream, calling
 * update and then finish, and digest_text turns the 16 bytes into 32 characters through hex_lower.
 */
#include "version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

#include "text_checks.h"

namespace vxr {
namespace {

// Rotates a 32-bit word left. Every shift md5_blocks passes lies between 4 and 23, so neither of
// the two shifts here reaches 32.
std::uint32_t rotl(std::uint32_t x, std::uint32_t c) { return (x << c) | (x >> (32 - c)); }

}  // namespace

// floor(|sin(i)| * 2^32) for i = 1..64, computed when a digest starts.
std::array<std::uint32_t, 64> md5_sine_constants() {
  std::array<std::uint32_t, 64> k{};
  for (int i = 0; i < 64; ++i) {
    // With i = 0 this is floor(sin(1) * 2^32), about 0.841 * 2^32. Because |sin| < 1 the value
    // stays below 2^32 and the double holds its integer part exactly, so the mask below changes no
    // bit and only makes the narrowing explicit.
    double v = std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0);
    k[i] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xffffffffu);
  }
  return k;
}

namespace {

// Puts the first byte lowest whatever the host's byte order, which is how RFC 1321 orders the
// words of a block.
std::uint32_t le_word(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The 64 steps of RFC 1321 over whole 64-byte blocks read in place: no copy
// of the message and no allocation per block.
void md5_blocks(std::array<std::uint32_t, 4>& st, const std::uint8_t* p, std::size_t blocks,
                const std::array<std::uint32_t, 64>& k) {
// VXR_F takes each bit from y where x is 1 and from z where x is 0. VXR_G does the same with z as
// the selector, taking x where z is 1 and y where z is 0.
#define VXR_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define VXR_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define VXR_H(x, y, z) ((x) ^ (y) ^ (z))
#define VXR_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Each step adds the round function, message word m[g] and constant k[i] into a, rotates by s,
// then adds b. Passing a, b, c, d to successive calls in rotated order stands in for shifting the
// state between steps.
#define VXR_STEP(f, a, b, c, d, i, g, s) \
  a += f(b, c, d) + m[g] + k[i];         \
  a = rotl(a, s) + b;
  // Each pass handles one block. The caller's pointer is advanced by 64 bytes in place, so blocks
  // is the exact number of whole blocks to read, and 0 reads nothing.
  for (; blocks > 0; --blocks, p += 64) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = le_word(p + 4 * i);
    // The working copies start from the chaining state and are added back after the 64 steps,
    // which is the feed-forward of RFC 1321.
    std::uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
    // The message index g is i in round 1, (1 + 5i) mod 16 in round 2, (5 + 3i) mod 16 in round 3
    // and 7i mod 16 in round 4. For example step 17 is i = 1 of round 2, so it uses 1 + 5 = 6.
    VXR_STEP(VXR_F, a, b, c, d, 0, 0, 7)   VXR_STEP(VXR_F, d, a, b, c, 1, 1, 12)
    VXR_STEP(VXR_F, c, d, a, b, 2, 2, 17)  VXR_STEP(VXR_F, b, c, d, a, 3, 3, 22)
    VXR_STEP(VXR_F, a, b, c, d, 4, 4, 7)   VXR_STEP(VXR_F, d, a, b, c, 5, 5, 12)
    VXR_STEP(VXR_F, c, d, a, b, 6, 6, 17)  VXR_STEP(VXR_F, b, c, d, a, 7, 7, 22)
    VXR_STEP(VXR_F, a, b, c, d, 8, 8, 7)   VXR_STEP(VXR_F, d, a, b, c, 9, 9, 12)
    VXR_STEP(VXR_F, c, d, a, b, 10, 10, 17) VXR_STEP(VXR_F, b, c, d, a, 11, 11, 22)
    VXR_STEP(VXR_F, a, b, c, d, 12, 12, 7)  VXR_STEP(VXR_F, d, a, b, c, 13, 13, 12)
    VXR_STEP(VXR_F, c, d, a, b, 14, 14, 17) VXR_STEP(VXR_F, b, c, d, a, 15, 15, 22)

    VXR_STEP(VXR_G, a, b, c, d, 16, 1, 5)   VXR_STEP(VXR_G, d, a, b, c, 17, 6, 9)
    VXR_STEP(VXR_G, c, d, a, b, 18, 11, 14) VXR_STEP(VXR_G, b, c, d, a, 19, 0, 20)
    VXR_STEP(VXR_G, a, b, c, d, 20, 5, 5)   VXR_STEP(VXR_G, d, a, b, c, 21, 10, 9)
    VXR_STEP(VXR_G, c, d, a, b, 22, 15, 14) VXR_STEP(VXR_G, b, c, d, a, 23, 4, 20)
    VXR_STEP(VXR_G, a, b, c, d, 24, 9, 5)   VXR_STEP(VXR_G, d, a, b, c, 25, 14, 9)
    VXR_STEP(VXR_G, c, d, a, b, 26, 3, 14)  VXR_STEP(VXR_G, b, c, d, a, 27, 8, 20)
    VXR_STEP(VXR_G, a, b, c, d, 28, 13, 5)  VXR_STEP(VXR_G, d, a, b, c, 29, 2, 9)
    VXR_STEP(VXR_G, c, d, a, b, 30, 7, 14)  VXR_STEP(VXR_G, b, c, d, a, 31, 12, 20)

    VXR_STEP(VXR_H, a, b, c, d, 32, 5, 4)   VXR_STEP(VXR_H, d, a, b, c, 33, 8, 11)
    VXR_STEP(VXR_H, c, d, a, b, 34, 11, 16) VXR_STEP(VXR_H, b, c, d, a, 35, 14, 23)
    VXR_STEP(VXR_H, a, b, c, d, 36, 1, 4)   VXR_STEP(VXR_H, d, a, b, c, 37, 4, 11)
    VXR_STEP(VXR_H, c, d, a, b, 38, 7, 16)  VXR_STEP(VXR_H, b, c, d, a, 39, 10, 23)
    VXR_STEP(VXR_H, a, b, c, d, 40, 13, 4)  VXR_STEP(VXR_H, d, a, b, c, 41, 0, 11)
    VXR_STEP(VXR_H, c, d, a, b, 42, 3, 16)  VXR_STEP(VXR_H, b, c, d, a, 43, 6, 23)
    VXR_STEP(VXR_H, a, b, c, d, 44, 9, 4)   VXR_STEP(VXR_H, d, a, b, c, 45, 12, 11)
    VXR_STEP(VXR_H, c, d, a, b, 46, 15, 16) VXR_STEP(VXR_H, b, c, d, a, 47, 2, 23)

    VXR_STEP(VXR_I, a, b, c, d, 48, 0, 6)   VXR_STEP(VXR_I, d, a, b, c, 49, 7, 10)
    VXR_STEP(VXR_I, c, d, a, b, 50, 14, 15) VXR_STEP(VXR_I, b, c, d, a, 51, 5, 21)
    VXR_STEP(VXR_I, a, b, c, d, 52, 12, 6)  VXR_STEP(VXR_I, d, a, b, c, 53, 3, 10)
    VXR_STEP(VXR_I, c, d, a, b, 54, 10, 15) VXR_STEP(VXR_I, b, c, d, a, 55, 1, 21)
    VXR_STEP(VXR_I, a, b, c, d, 56, 8, 6)   VXR_STEP(VXR_I, d, a, b, c, 57, 15, 10)
    VXR_STEP(VXR_I, c, d, a, b, 58, 6, 15)  VXR_STEP(VXR_I, b, c, d, a, 59, 13, 21)
    VXR_STEP(VXR_I, a, b, c, d, 60, 4, 6)   VXR_STEP(VXR_I, d, a, b, c, 61, 11, 10)
    VXR_STEP(VXR_I, c, d, a, b, 62, 2, 15)  VXR_STEP(VXR_I, b, c, d, a, 63, 9, 21)
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
  }
#undef VXR_STEP
#undef VXR_I
#undef VXR_H
#undef VXR_G
#undef VXR_F
}

}  // namespace

std::vector<std::uint32_t> md5_block_words(std::span<const std::uint8_t> block) {
  // The word count rounds up. A 6-byte block gives (6 + 3) / 4 = 2 words: the first is read whole,
  // then bytes 4 and 5 are ORed into word 1 at shifts 0 and 8, and its two upper bytes stay zero.
  std::vector<std::uint32_t> words((block.size() + 3) / 4, 0);
  const std::size_t whole = block.size() / 4;
  for (std::size_t i = 0; i < whole; ++i) words[i] = le_word(block.data() + 4 * i);
  for (std::size_t i = whole * 4; i < block.size(); ++i)
    words[i / 4] |= static_cast<std::uint32_t>(block[i]) << (8 * (i % 4));
  return words;
}

void Md5Stream::update(std::span<const std::uint8_t> data) {
  // An empty piece changes nothing, not even the byte count.
  if (data.empty()) return;
  // Every byte given is counted, because finish writes the total length into the padding.
  total_ += data.size();
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  // A block left partly filled by an earlier call is completed first. For example, with held_ = 60
  // and 10 new bytes, 4 bytes complete the block and 6 remain for the code below.
  if (held_ > 0) {
    const std::size_t take = std::min(n, 64 - held_);
    std::memcpy(block_.data() + held_, p, take);
    held_ += take;
    p += take;
    n -= take;
    // The block is still short of 64 bytes, so all the input has been copied and nothing is
    // digested yet.
    if (held_ < 64) return;
    md5_blocks(state_, block_.data(), 1, k_);
    held_ = 0;
  }
  // Whole blocks are digested where they lie. The remainder, under 64 bytes, is copied into block_
  // to wait for the next update or for finish.
  md5_blocks(state_, p, n / 64, k_);
  held_ = n % 64;
  if (held_) std::memcpy(block_.data(), p + n - held_, held_);
}

Digest Md5Stream::finish() const {
  // Padding: 0x80, zeros up to 56 modulo 64, the length in bits.
  std::array<std::uint32_t, 4> state = state_;
  // The tail holds one or two blocks: the held bytes, the 0x80 marker, zeros, then the bit length
  // as 8 little-endian bytes.
  std::uint8_t tail[128] = {};
  std::memcpy(tail, block_.data(), held_);
  tail[held_] = 0x80;
  // With fewer than 56 held bytes, the marker and the length fit in one block. With 56 to 63 held
  // bytes, say 60, the marker sits at byte 60 and the length needs a second block, at bytes 120 to
  // 127.
  const std::size_t tail_len = held_ < 56 ? 64 : 128;
  // The byte count times 8, wrapping modulo 2^64, which keeps the low 64 bits as RFC 1321
  // requires.
  const std::uint64_t bit_len = total_ * 8u;
  for (int i = 0; i < 8; ++i) tail[tail_len - 8 + i] = static_cast<std::uint8_t>(bit_len >> (8 * i));
  // Only the local copy of the state is advanced, so finish can be const and more updates may
  // follow it.
  md5_blocks(state, tail, tail_len / 64, k_);
  Digest out{};
  // Each state word is written out low byte first, word 0 first.
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) out[w * 4 + i] = static_cast<std::uint8_t>(state[w] >> (8 * i));
  return out;
}

Digest md5(std::span<const std::uint8_t> data) {
  Md5Stream s;
  s.update(data);
  return s.finish();
}

std::optional<Digest> md5_file(const std::filesystem::path& path) {
  // Non-blocking open and a look at what was opened: a FIFO or a device in
  // the file's place is refused instead of waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // Any failure to open, such as a missing file or a refused permission, gives nothing rather than
  // an error text.
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // Read in pieces through one buffer, as md5sum does: the file is never
  // held whole, so no fresh memory has to be mapped for it.
  std::vector<std::uint8_t> buf(std::size_t{1} << 17);
  Md5Stream s;
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      // A read interrupted by a signal is retried. Any other read error abandons the digest and
      // closes the descriptor.
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    // Zero bytes read means end of file, so an empty file gives the digest of the empty message.
    if (n == 0) break;
    s.update(std::span<const std::uint8_t>(buf.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return s.finish();
}

void hex_lower(std::span<const std::uint8_t> bytes, std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::uint8_t b : bytes) {
    // The high nibble comes first, so the byte 0x5c gives "5c".
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
}

std::string digest_text(const Digest& d) {
  std::string text;
  // 32 characters: two digits for each of the 16 bytes.
  text.reserve(32);
  hex_lower(std::span<const std::uint8_t>(d.data(), d.size()), text);
  return text;
}

std::optional<std::filesystem::path> find_file_nocase_opt(const std::filesystem::path& folder,
                                                          const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exact = folder / name;
  // The exact name wins when any entry of that name exists. The status is taken of the entry
  // itself without following links, so even a link that points nowhere counts as found.
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  fs::directory_iterator it(folder, ec), end;
  // A folder that is missing or cannot be read gives nothing.
  if (ec) return std::nullopt;
  // Incrementing with an error code ends the scan quietly on a read error instead of throwing.
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    // The name as text: invalid UTF-8 cannot equal an ASCII-folded wanted
    // name byte for byte except where the bytes are equal, so the raw bytes
    // serve for the comparison.
    const std::string entry = it->path().filename().string();
    // The first matching entry in directory order is taken. If two names differ only in case, that
    // order decides which one is returned.
    if (equals_ascii_nocase(entry, name)) return folder / it->path().filename();
  }
  return std::nullopt;
}

std::filesystem::path find_file_nocase(const std::filesystem::path& folder, const std::string& name) {
  if (auto p = find_file_nocase_opt(folder, name)) return *p;
  // The unchanged path does not exist, so the caller's later read fails on it and reports the
  // missing file.
  return folder / name;
}

}  // namespace vxr
