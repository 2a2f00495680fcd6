// The engine's LE reader must place and relocate every byte as the
// recompiler's does, since the translated code holds the relocated
// addresses: both read the fixture executables and many damaged copies of
// them, and must agree on every object byte, the entry, the stack and every
// error text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "le.h"

extern "C" {
#include "le_image.h"
}

namespace fs = std::filesystem;

#if defined(VXR_FIXTURE_GAME)

namespace {

std::vector<std::uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both readers on the same bytes; a failure message names the difference.
::testing::AssertionResult same_load(const std::vector<std::uint8_t>& bytes) {
  const auto theirs = vxr::parse_le(bytes);
  LeImage ours;
  char error[512] = {};
  const bool ok = le_parse(bytes.data(), bytes.size(), &ours, error, sizeof error) == 0;
  if (ok != theirs.ok()) {
    const std::string why = ok ? "only the engine's reader accepts it (" + theirs.error() + ")"
                               : std::string("only the recompiler's reader accepts it (") + error + ")";
    if (ok) le_free(&ours);
    return ::testing::AssertionFailure() << why;
  }
  if (!ok) {
    if (theirs.error() != error)
      return ::testing::AssertionFailure() << "errors differ: " << theirs.error() << " / " << error;
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  const auto& img = *theirs;
  if (img.objects.size() != ours.count || img.entry != ours.entry || img.initial_esp != ours.initial_esp) {
    result = ::testing::AssertionFailure() << "header values differ";
  } else {
    for (std::size_t i = 0; i < ours.count && result; ++i) {
      const auto& a = img.objects[i];
      const auto& b = ours.objects[i];
      if (a.base != b.base || a.size != b.size || a.flags != b.flags || a.data.size() != b.length ||
          !std::equal(a.data.begin(), a.data.end(), b.data))
        result = ::testing::AssertionFailure() << "object " << i + 1 << " differs";
    }
  }
  le_free(&ours);
  return result;
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

}  // namespace

TEST(EngineLeReader, AgreesWithTheRecompilerOnTheFixtures) {
  for (const char* name : {"PELLAM.EXE", "INTRO.EXE"}) {
    const auto bytes = read_bytes(fs::path(VXR_FIXTURE_GAME) / name);
    ASSERT_GT(bytes.size(), 0x100u) << name;
    EXPECT_TRUE(same_load(bytes)) << name;
    const auto loaded = vxr::parse_le(bytes);
    ASSERT_TRUE(loaded.ok()) << name;
    // The fixture really is relocated: its fixups are not empty.
    EXPECT_FALSE(loaded->fixups.empty()) << name;
  }
}

TEST(EngineLeReader, AgreesOnDamagedCopies) {
  const auto original = read_bytes(fs::path(VXR_FIXTURE_GAME) / "PELLAM.EXE");
  ASSERT_GT(original.size(), 0x100u);
  const std::size_t le = u32_at(original, 0x3C);

  // Cut short everywhere in the headers and tables, then in steps.
  for (std::size_t n = 0; n < original.size(); n += n < 0x400 ? 1 : 97) {
    const std::vector<std::uint8_t> cut(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_TRUE(same_load(cut)) << "cut at " << n;
  }

  // Header fields set to telling values.
  struct Field {
    std::size_t at;
    const char* what;
  };
  const std::vector<Field> fields = {{0x3C, "header offset"},     {le + 0x14, "module pages"},
                                     {le + 0x18, "EIP object"},   {le + 0x20, "ESP object"},
                                     {le + 0x28, "page size"},    {le + 0x2C, "last page bytes"},
                                     {le + 0x40, "object table"}, {le + 0x44, "object count"},
                                     {le + 0x48, "page table"},   {le + 0x68, "fixup page table"},
                                     {le + 0x6C, "fixup records"}, {le + 0x80, "data pages"}};
  for (const auto& f : fields) {
    for (std::uint32_t v : {0u, 1u, 2u, 7u, 0x1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      auto b = original;
      put_u32(b, f.at, v);
      EXPECT_TRUE(same_load(b)) << f.what << " = " << v;
    }
  }

  // Every byte of each object table entry and of the fixup records, flipped.
  const std::size_t objects = le + u32_at(original, le + 0x40);
  const std::size_t records = le + u32_at(original, le + 0x6C);
  for (std::size_t at = objects; at < objects + 48 && at < original.size(); ++at) {
    // Small changes: a flipped high bit asks both readers for up to 256 MiB.
    for (std::uint8_t mask : {0x01, 0x04, 0x20}) {
      auto b = original;
      b[at] ^= mask;
      EXPECT_TRUE(same_load(b)) << "object table byte " << at - objects << " ^ " << int(mask);
    }
  }
  for (std::size_t at = records; at < records + 64 && at < original.size(); ++at) {
    for (std::uint8_t mask : {0x01, 0x02, 0x10, 0x20, 0x40, 0x80, 0xFF}) {
      auto b = original;
      b[at] ^= mask;
      EXPECT_TRUE(same_load(b)) << "fixup record byte " << at - records << " ^ " << int(mask);
    }
  }

  // Random damage anywhere before the data pages.
  const char* fixed = std::getenv("VXR_LE_SEED");
  const std::uint32_t seed = fixed ? static_cast<std::uint32_t>(std::stoul(fixed)) : std::random_device{}();
  std::mt19937 rng(seed);
  const std::size_t data_pages = std::min<std::size_t>(u32_at(original, le + 0x80), original.size());
  std::uniform_int_distribution<std::size_t> where(0, data_pages - 1);
  for (int i = 0; i < 150; ++i) {
    auto b = original;
    for (int k = 0; k < 3; ++k) b[where(rng)] = static_cast<std::uint8_t>(rng());
    ASSERT_TRUE(same_load(b)) << "seed " << seed << ", case " << i;
  }
}

#else

TEST(EngineLeReader, NeedsTheFixtureGame) { GTEST_SKIP() << "the fixture game is not part of this build"; }

#endif
