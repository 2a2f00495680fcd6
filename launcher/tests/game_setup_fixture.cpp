// The fixture game recognised through the digest table linked into this
// program, as in the VexwoldLauncher-fixture build.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app.h"
#include "tasks.h"
#include "frame_update.h"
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

#ifdef VXR_RECOMP_FIXTURE
// "Generate and build" on a copy of the project: the build script translates
// the fixture game with the recompiler and compiles the engine, and the
// requirements check that follows the job finds it built.
TEST(FixtureGame, GenerateAndBuildThenTheCheckFindsTheEngine) {
  const fs::path base = temp_dir("build");
  // Keep git from walking up into the repository this test runs in.
  setenv("GIT_CEILING_DIRECTORIES", base.c_str(), 1);
  setenv("VXR_RECOMP", VXR_RECOMP_FIXTURE, 1);
  unsetenv("VXR_ZIG");

  const fs::path src = VXR_SOURCE_DIR;
  const fs::path root = base / "project";
  fs::create_directories(root);
  fs::copy_file(src / "build_zig.sh", root / "build_zig.sh");
  fs::copy(src / "runtime", root / "runtime", fs::copy_options::recursive);
  std::ofstream(root / "VERSION") << "9.8.7\n";
  // A stand-in zig: its "cc" is the system's C compiler.
  const fs::path zig = root / "third_party/zig-linux/zig";
  fs::create_directories(zig.parent_path());
  std::ofstream(zig) << "#!/bin/sh\n[ \"$1\" = cc ] && shift\nexec cc \"$@\"\n";
  fs::permissions(zig, fs::perms::owner_all, fs::perm_options::add);

  // A game folder whose name needs quoting in the command.
  const fs::path game = base / "Oss's CD";
  fs::create_directories(game);
  fs::copy_file(kGame / "PELLAM.EXE", game / "PELLAM.EXE");
  fs::copy_file(kGame / "INTRO.EXE", game / "INTRO.EXE");

  LauncherApp app;
  auto [tx, rx] = make_channel();
  app.tx = tx;
  app.rx = std::move(rx);
  app.setup.project_root = root;
  app.setup.settings.check_updates = false;
  app.setup.settings.game_path = game.string();
  app.setup.report = check_requirements(root, app.setup.settings);
  ASSERT_EQ(app.setup.report.version, VersionCheck(VersionKnown{GameVersion::fr}));
  ASSERT_TRUE(app.setup.report.zig && app.setup.report.recompiler);
  EXPECT_FALSE(app.setup.report.built);

  start_build(app, true);
  ASSERT_TRUE(app.jobs.busy.is_job());
  EXPECT_EQ(app.jobs.busy.job(), JobKind::Build);

  bool job_done = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (std::chrono::steady_clock::now() < deadline && !(job_done && app.jobs.busy.is_idle())) {
    while (auto m = app.rx.try_recv()) {
      if (std::holds_alternative<msg::JobDone>(*m)) job_done = true;
      handle_message(app, std::move(*m));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(job_done);
  ASSERT_TRUE(app.jobs.busy.is_idle());

  std::string log;
  for (const auto& l : app.log) log += l + "\n";
  ASSERT_FALSE(app.log.empty());
  EXPECT_EQ(app.log.front(), first_build_note(0)) << log;
  const std::string echo = "> sh build_zig.sh '" + (base / "Oss").string() + "'\\''s CD'";
  EXPECT_NE(std::find(app.log.begin(), app.log.end(), echo), app.log.end()) << log;
  EXPECT_EQ(app.log.back(), "== OK ==") << log;

  // The check that followed the job.
  EXPECT_TRUE(app.setup.report.built) << log;
  EXPECT_TRUE(app.setup.report.engine_can_load_save);
  EXPECT_EQ(app.setup.report.built_version, "9.8.7");
  EXPECT_EQ(app.setup.report.build_dir, root / "build");
  EXPECT_TRUE(fs::is_directory(root / "build" / "zig-cache-linux"));

  // A second build needs no first-build note.
  EXPECT_FALSE(plan_build(app.setup.report, false, false, root)->first_build_note);

  unsetenv("VXR_RECOMP");
  unsetenv("GIT_CEILING_DIRECTORIES");
  fs::remove_all(base);
}
#endif
