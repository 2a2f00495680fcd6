#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "recomp/version.h"
#include "text_checks.h"

namespace fs = std::filesystem;

// The launcher's lookup returns nothing where the recompiler's returns the
// joined path.
TEST(SharedHelpers, LauncherLookupFindsAnyAsciiCase) {
  const fs::path dir = fs::path(VXR_TEST_TMP) / "lookup";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "pellam.exe") << "x";
  auto found = vxr::find_file_nocase_opt(dir, "PELLAM.EXE");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->filename(), "pellam.exe");
  EXPECT_FALSE(vxr::find_file_nocase_opt(dir, "INTRO.EXE").has_value());
  EXPECT_EQ(vxr::find_file_nocase(dir, "INTRO.EXE"), dir / "INTRO.EXE");
}

// Both programs read counts, slots and addresses through one parser: the
// limit is inclusive, one past it is refused, and only one "+" is allowed.
TEST(SharedHelpers, UnsignedNumbersStopAtTheirLimit) {
  struct Case {
    const char* text;
    std::uint64_t max;
    unsigned base;
    std::optional<std::uint64_t> want;
  };
  const std::uint64_t u64 = std::numeric_limits<std::uint64_t>::max();
  const std::vector<Case> cases = {
      {"4294967295", 0xffffffffu, 10, 0xffffffffu},
      {"4294967296", 0xffffffffu, 10, std::nullopt},
      {"+7", 0xffffffffu, 10, 7},
      {"++7", 0xffffffffu, 10, std::nullopt},
      {"+", 0xffffffffu, 10, std::nullopt},
      {"", 0xffffffffu, 10, std::nullopt},
      {"-1", 0xffffffffu, 10, std::nullopt},
      {" 1", 0xffffffffu, 10, std::nullopt},
      {"000000000000000000000042", 0xffffffffu, 10, 42},
      {"18446744073709551615", u64, 10, u64},
      {"18446744073709551616", u64, 10, std::nullopt},
      {"99999999999999999999", u64, 10, std::nullopt},
      {"fFfFfFfF", 0xffffffffu, 16, 0xffffffffu},
      {"100000000", 0xffffffffu, 16, std::nullopt},
      {"ab", 0xffffffffu, 10, std::nullopt},
      {"9", 8, 10, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(vxr::parse_unsigned(c.text, c.max, c.base), c.want) << c.text;
  EXPECT_EQ(vxr::parse_u32("4294967295"), 0xffffffffu);
  EXPECT_EQ(vxr::parse_u32("4294967296"), std::nullopt);
}

// The UTF-8 check both programs apply to the texts they read.
TEST(SharedHelpers, Utf8CheckRefusesWhatIsNotText) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"Français · Español", true},
      {"\xF0\x9F\x8E\xAE", true},          // U+1F3AE
      {"\xC3", false},                      // cut short
      {"\xC0\xAF", false},                  // overlong "/"
      {"\xED\xA0\x80", false},              // a surrogate
      {"\xF4\x90\x80\x80", false},          // past U+10FFFF
      {"\x80", false},                      // a lone continuation byte
      {std::string("a\0b", 3), true},
  };
  for (const auto& c : cases) EXPECT_EQ(vxr::is_valid_utf8(c.text), c.valid) << c.text;
}
