/*
 * Checks a case-insensitive file lookup in a fresh folder: an upper-case query finds the
 * lower-case file under its stored spelling, and a missing name yields nothing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "recomp/src/version.h"

namespace fs = std::filesystem;

// The launcher's lookup returns nothing where the recompiler's returns the
// joined path.
TEST(SharedHelpers, LauncherLookupFindsAnyAsciiCase) {
  const fs::path dir = fs::path(VXR_TEST_TMP) / "lookup";
  // Emptying first keeps files from an earlier run from being found.
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "pellam.exe") << "x";
  auto found = vxr::find_file_nocase_opt(dir, "PELLAM.EXE");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->filename(), "pellam.exe");
  EXPECT_FALSE(vxr::find_file_nocase_opt(dir, "INTRO.EXE").has_value());
  EXPECT_EQ(vxr::find_file_nocase(dir, "INTRO.EXE"), dir / "INTRO.EXE");
}
