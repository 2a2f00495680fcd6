// The launcher's self-update in the real window of the test build under
// Xvfb, clicked as a player would: the program runs as the project's own
// release build, the repository says the launcher changed since that build,
// "Recompiler le launcher" runs the launcher job (a stand-in CMake project
// whose build writes a stand-in program), and "Redémarrer le launcher" starts
// that program in the launcher folder while the old one exits with 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <regex>

#include "scratch_files.h"
#include "xvfb_window.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kFixtureLauncher = fs::path(VXR_BINARY_DIR) / "launcher" / "VexwoldLauncher-fixture";

// The commit the test build carries (written into its generated source).
std::string fixture_build_commit() {
  const std::string text = vxl_test::slurp(VXL_BUILD_COMMIT_CPP);
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("\"([0-9a-f]{40})\""))) return {};
  return m[1];
}

bool git(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/git", "-c", "user.name=Test", "-c", "user.email=test@example.org"};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = vxl_test::spawn_program(argv, vxl_test::environment({}), dir, dir / ".." / "git.out",
                                            dir / ".." / "git.err");
  return pid > 0 && vxl_test::wait_for_exit(pid, 60s) == 0;
}

// The exit status of a child that has ended, without reaping it (the
// window's owner does that); none while it runs after `limit`.
std::optional<int> exit_status(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

}  // namespace

TEST(RealWindowSelfUpdate, RestartStartsTheRebuiltLauncherAndTheOldOneExits) {
  const std::string commit = fixture_build_commit();
  ASSERT_EQ(commit.size(), 40u) << "the test build carries no build commit";
  const fs::path dir = vxl_test::scratch_dir("main_card_updates_restart", "restart");
  const fs::path root = dir / "VexwoldRecomp";
  const fs::path launcher_dir = root / "launcher";
  fs::create_directories(root / "runtime");
  fs::create_directories(dir / "data");
  std::ofstream(root / "build_zig.sh") << "#!/bin/sh\nexit 1\n";
  std::ofstream(dir / "data" / "launcher.ini") << "music_mute=1\ncheck_updates=0\nwindow_width=1000\nwindow_height=1300\n";

  // A checkout whose launcher folder changed since the commit the running
  // launcher was built from.
  ASSERT_TRUE(git(root, {"init", "-q", "-b", "main"}));
  ASSERT_TRUE(git(root, {"fetch", "-q", "--depth", "1", "file://" + std::string(VXR_SOURCE_DIR), commit}));
  ASSERT_TRUE(git(root, {"reset", "-q", "FETCH_HEAD"}));
  fs::create_directories(launcher_dir);
  std::ofstream(launcher_dir / "CMakeLists.txt")
      << "cmake_minimum_required(VERSION 3.20)\nproject(standin NONE)\n"
         "add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/VexwoldLauncher\n"
         "  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/rebuilt.sh ${CMAKE_BINARY_DIR}/VexwoldLauncher\n"
         "  DEPENDS ${CMAKE_SOURCE_DIR}/rebuilt.sh)\n"
         "add_custom_target(launcher ALL DEPENDS ${CMAKE_BINARY_DIR}/VexwoldLauncher)\n";
  // The rebuilt launcher: says where it was started and ends.
  std::ofstream(launcher_dir / "rebuilt.sh") << "#!/bin/sh\npwd > \"$VXL_TEST_RESTARTED\"\n";
  fs::permissions(launcher_dir / "rebuilt.sh", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(git(root, {"add", "launcher/CMakeLists.txt", "launcher/rebuilt.sh"}));
  ASSERT_TRUE(git(root, {"commit", "-q", "-m", "launcher changed"}));

  // The test build, installed as the project's own release build.
  const fs::path release = launcher_dir / "build" / "release" / "VexwoldLauncher";
  fs::create_directories(release.parent_path());
  fs::copy_file(kFixtureLauncher, release);
  fs::permissions(release, fs::perms::owner_all);

  const fs::path marker = dir / "restarted.txt";
  vxl_test::LauncherWindow w(release, dir,
                             {{"CORVANE_DATA", (dir / "data").string()},
                              {"VXR_ROOT", root.string()},
                              {"VXL_TEST_RESTARTED", marker.string()}});
  ASSERT_TRUE(w.started());
  auto rebuild_ready = [](const vxl_test::TracedFrame& f) {
    const auto* c = f.find("Recompiler le launcher");
    return c && c->enabled;
  };
  const auto first = w.wait_frame(rebuild_ready);
  ASSERT_TRUE(rebuild_ready(first)) << vxl_test::read_text(dir / "err.txt");
  ASSERT_TRUE(first.find("Le launcher a été mis à jour : recompilez-le."));

  ASSERT_TRUE(w.click("Recompiler le launcher"));
  auto restart_ready = [](const vxl_test::TracedFrame& f) {
    return f.find("Redémarrer le launcher") && f.find("Nouveau launcher compilé.");
  };
  const auto rebuilt = w.wait_frame(restart_ready, first.number, 180s);
  ASSERT_TRUE(restart_ready(rebuilt)) << vxl_test::read_text(dir / "err.txt");
  // The running program was moved aside, the job wrote the new one, and
  // the launcher still counts as outdated (its own build commit is old).
  EXPECT_TRUE(fs::is_regular_file(release.parent_path() / "VexwoldLauncher.old"));
  EXPECT_EQ(vxl_test::slurp(release), vxl_test::slurp(launcher_dir / "rebuilt.sh"));
  EXPECT_FALSE(fs::exists(marker));

  ASSERT_TRUE(w.click("Redémarrer le launcher"));
  EXPECT_EQ(exit_status(w.pid(), 60s), 0);
  for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(vxl_test::slurp(marker), launcher_dir.string() + "\n");
}
