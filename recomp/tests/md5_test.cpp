#include <gtest/gtest.h>

#include <string>

#include "version.h"

namespace {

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
  for (const auto& c : cases) EXPECT_EQ(md5_text(c.msg), c.digest) << c.msg;
}

TEST(Md5, PaddingBoundaries) {
  // Lengths around the 56-byte padding boundary and a whole block.
  EXPECT_EQ(md5_text(std::string(55, 'x')).size(), 32u);
  EXPECT_NE(md5_text(std::string(55, 'x')), md5_text(std::string(56, 'x')));
  EXPECT_EQ(md5_text(std::string(64, 'a')), "014842d480b571495a4a0363793f7367");
}

TEST(Md5, BlockWordsAreLittleEndianAndCoverShortChunks) {
  const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  const auto words = vxr::md5_block_words(bytes);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], 0x04030201u);
  EXPECT_EQ(words[1], 0x05u);
}

}  // namespace
