// Version recognition of a game folder, and the helpers the launcher shares:
// the MD5 digest, its lower-case hexadecimal text and the case-insensitive
// file lookup.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recomp_result.h"

namespace vxr {

using Digest = std::array<std::uint8_t, 16>;

// The 64 additive constants of RFC 1321, from the sine function.
std::array<std::uint32_t, 64> md5_sine_constants();

// RFC 1321 over a message given in pieces of any size; whole blocks are
// digested where they lie, only a block cut between two pieces is copied.
class Md5Stream {
 public:
  void update(std::span<const std::uint8_t> piece);
  // The digest of everything given so far (the stream may go on after it).
  Digest finish() const;

 private:
  std::array<std::uint32_t, 64> k_ = md5_sine_constants();
  std::array<std::uint32_t, 4> state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::uint64_t total_ = 0;
  std::array<std::uint8_t, 64> block_{};
  std::size_t held_ = 0;
};

// RFC 1321 digest of a whole buffer.
Digest md5(std::span<const std::uint8_t> data);
inline Digest md5(const std::vector<std::uint8_t>& data) { return md5(std::span<const std::uint8_t>(data)); }

// The digest of a regular file, read in pieces; nothing when it cannot be
// opened or read, or is not a regular file.
std::optional<Digest> md5_file(const std::filesystem::path& path);

// The 32-bit words of one block, each 4-byte chunk read little-endian;
// ceil(length / 4) words (a short last chunk is zero-padded).
std::vector<std::uint32_t> md5_block_words(std::span<const std::uint8_t> block);

// Appends two lower-case hexadecimal digits per byte.
void hex_lower(std::span<const std::uint8_t> bytes, std::string& text);

// The 32-character lower-case text of a digest.
std::string digest_text(const Digest& d);

// The launcher's lookup: the path of `name` in `folder` ignoring ASCII case,
// the exact name first; nothing when there is no such entry.
std::optional<std::filesystem::path> find_file_nocase_opt(const std::filesystem::path& folder,
                                                          const std::string& name);

// The recompiler's lookup: as above, but folder/name unchanged when nothing
// matches, so the read that follows fails with the caller's message.
std::filesystem::path find_file_nocase(const std::filesystem::path& folder, const std::string& name);

// The digests that recognise each version's CD. The comparison order of
// `pellam` is fr, en, es, pl, de; `intro_de` is the German INTRO.EXE and
// `intro_other` the one the four other versions share.
struct KnownDigests {
  struct Entry {
    std::string code;
    std::string digest;
  };
  std::array<Entry, 5> pellam;
  std::string intro_de;
  std::string intro_other;
};

// The table compiled into the program (version_digests.cpp; test builds link
// a table of fixture digests instead).
const KnownDigests& known_digests();

// The version code ("fr", "en", "es", "pl" or "de") of the game in `folder`,
// recognised by the digests of `table`; else the French message that
// --version-jeu prints. Recompiler only (version_detect.cpp).
Result<std::string> detect_game_version(const std::filesystem::path& folder, const KnownDigests& table);

}  // namespace vxr
