// The real window of the test build under Xvfb, driven as a player would:
// a real pointer click (xdotool) on a control found in the frame trace.
#include <gtest/gtest.h>

#include "scratch_files.h"
#include "xvfb_window.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kFixtureLauncher = fs::path(VXR_BINARY_DIR) / "launcher" / "VexwoldLauncher-fixture";

// A project root of its own: the markers only, no game.
fs::path make_root(const fs::path& dir) {
  const fs::path root = dir / "VexwoldRecomp";
  fs::create_directories(root / "runtime");
  std::ofstream(root / "build_zig.sh") << "#!/bin/sh\nexit 1\n";
  return root;
}

TEST(RealWindow, ClickOnJournalOpensTheLogPanel) {
  const fs::path dir = vxl_test::scratch_dir("main_window_click", "journal");
  fs::create_directories(dir / "data");
  const fs::path root = make_root(dir);
  vxl_test::LauncherWindow w(kFixtureLauncher, dir,
                             {{"CORVANE_DATA", (dir / "data").string()}, {"VXR_ROOT", root.string()}});
  ASSERT_TRUE(w.started());
  const auto first = w.wait_frame([](const vxl_test::TracedFrame& f) { return f.find("Journal") != nullptr; });
  ASSERT_TRUE(first.find("Journal")) << vxl_test::read_text(dir / "err.txt");
  EXPECT_FALSE(first.find("Effacer"));
  // A pointer move first, then the click, as a hand would.
  ASSERT_TRUE(w.click("Journal"));
  const auto after = w.wait_frame(
      [](const vxl_test::TracedFrame& f) { return f.find("Masquer le journal") && f.find("Effacer"); }, first.number);
  ASSERT_TRUE(after.find("Masquer le journal"));
  ASSERT_TRUE(after.find("Copier"));

  // On the screen: the log panel's yellow title in the window's lowest
  // 180 px, which only the open panel paints.
  const auto [left, top] = w.origin();
  bool yellow = false;
  for (int i = 0; i < 20 && !yellow; ++i) {
    ASSERT_TRUE(w.screenshot(dir / "shot.png"));
    yellow = vxl_test::region_has_colour(dir / "shot.png", left, top + 840 - 180, 1000, 180, 255, 210, 0, w.env(), dir);
    if (!yellow) std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(yellow);
}

}  // namespace
