// The fixture game recognised through the digest table linked into this
// program, as in the VexwoldLauncher-fixture build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "main_app.h"
#include "main_tasks.h"
#include "main_update.h"
#include "version.h"
#include "version_requirements.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

const fs::path kGame = VXR_FIXTURE_GAME_DIR;

fs::path temp_dir(const char* name) {
  const fs::path d = fs::path(VXR_TEST_TMP) / "game_setup_fixture" / name;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

}  // namespace

TEST(FixtureGame, IsTheFrenchCdWhereverItLies) {
  EXPECT_EQ(check_game_version(kGame), VersionCheck(VersionKnown{GameVersion::fr}));

  // Copied under a lower-case PELLAM sub-folder with lower-case names.
  const fs::path copy = temp_dir("copy");
  fs::create_directories(copy / "pellam");
  fs::copy_file(kGame / "PELLAM.EXE", copy / "pellam" / "pellam.exe");
  fs::copy_file(kGame / "INTRO.EXE", copy / "pellam" / "intro.exe");
  LauncherSettings settings;
  settings.game_path = "  " + copy.string() + " ";
  const auto report = check_requirements(copy / "root", settings);
  EXPECT_EQ(report.game_dir, copy / "pellam");
  EXPECT_EQ(report.version, VersionCheck(VersionKnown{GameVersion::fr}));
  EXPECT_EQ(report.build_dir, copy / "root" / "build");

  // Another INTRO.EXE beside it.
  std::ofstream(copy / "pellam" / "intro.exe", std::ios::binary) << "not the intro";
  EXPECT_EQ(check_game_version(copy / "pellam"), VersionCheck(VersionIntroMismatch{GameVersion::fr}));
  fs::remove_all(copy);
}
