/*
 * Checks the MD5 code against fixed test vectors, against lengths at the padding and block edges,
 * and against the same bytes fed in random pieces or read back from a file. It also checks the
 * little-endian reading of block words. Every multi-part check compares with the one-shot vxr::md5
 * of the same bytes, so all of them rely on that function being right.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "version.h"

namespace {

namespace fs = std::filesystem;

// Views the string's bytes as a span without copying, hashes them, and returns the digest as
// lowercase hex text for direct comparison with the table's strings.
std::string md5_text(const std::string& s) {
  return vxr::digest_text(vxr::md5(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(s.data()), s.size())));
}

TEST(Md5, Rfc1321TestSuite) {
  const struct {
    const char* msg;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The message is streamed on failure so the failing input is named in the report.
  for (const auto& c : cases) EXPECT_EQ(md5_text(c.msg), c.digest) << c.msg;
}

TEST(Md5, PaddingBoundaries) {
  // Lengths around the 56-byte padding boundary and a whole block.
  EXPECT_EQ(md5_text(std::string(55, 'x')).size(), 32u);
  // 55 bytes plus the 0x80 byte and the 8-byte length fill exactly 64, one block. At 56 bytes that
  // is 65, so padding spills into a second block and the digests must differ.
  EXPECT_NE(md5_text(std::string(55, 'x')), md5_text(std::string(56, 'x')));
  // A message of exactly one block gets a whole extra block of padding.
  EXPECT_EQ(md5_text(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

// The digest given in pieces, and read from a file in pieces, equals the
// digest of the whole buffer for lengths around every block boundary.
TEST(Md5, PiecesAndFilesGiveTheWholeBuffersDigest) {
  // A fixed seed keeps both the data and the piece sizes the same on every run.
  std::mt19937 rng(7);
  // One MiB plus 3 bytes, so the longest length is not a multiple of the 64-byte block.
  std::vector<std::uint8_t> data((1u << 20) + 3);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  // The process id keeps parallel test processes from sharing a folder.
  const fs::path dir = fs::path(VXR_TEST_TMP) / ("md5_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The lengths sit around the padding edge (55/56), the block edge (63/64/65), the second block's
  // padding edge (119 + 9 = 128), and on whole and odd multi-block sizes.
  for (std::size_t len : {0ul, 1ul, 55ul, 56ul, 63ul, 64ul, 65ul, 119ul, 120ul, 128ul, 131072ul + 17, data.size()}) {
    SCOPED_TRACE(len);
    const std::span<const std::uint8_t> whole(data.data(), len);
    const auto expected = vxr::md5(whole);
    vxr::Md5Stream s;
    for (std::size_t at = 0; at < len;) {
      // rng() % 150 can be 0, so zero-length updates happen and must leave the state unchanged.
      // The min keeps the last piece inside the buffer.
      const std::size_t piece = std::min<std::size_t>(len - at, rng() % 150);
      s.update(whole.subspan(at, piece));
      at += piece;
    }
    EXPECT_EQ(s.finish(), expected);
    // The temporary stream is flushed and closed at the end of this statement, before md5_file
    // reads the file.
    std::ofstream(dir / "f", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(len));
    EXPECT_EQ(vxr::md5_file(dir / "f"), expected);
  }
  // One byte at a time through the RFC's longest message.
  const std::string digits = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  vxr::Md5Stream bytes;
  // Feeds one byte per update, so every block is assembled from 64 separate calls.
  for (char c : digits) bytes.update(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&c), 1));
  EXPECT_EQ(vxr::digest_text(bytes.finish()), "57edf4a22be3c955ac49da2e2107b67a");

  // Nothing for what is not a readable regular file; a FIFO is not waited on.
  EXPECT_FALSE(vxr::md5_file(dir / "absent"));
  // A directory gives no digest.
  EXPECT_FALSE(vxr::md5_file(dir));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A FIFO with no writer would block a plain open for reading; md5_file must return nothing
  // instead of hanging.
  EXPECT_FALSE(vxr::md5_file(dir / "fifo"));
  fs::remove_all(dir);
}

TEST(Md5, BlockWordsAreLittleEndianAndCoverShortChunks) {
  const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  // Five bytes make two words: four bytes fill the first, and the leftover byte fills the low end
  // of the second, with zero in the rest (0x05).
  const auto words = vxr::md5_block_words(bytes);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], 0x04030201u);
  EXPECT_EQ(words[1], 0x05u);
}

}  // namespace
