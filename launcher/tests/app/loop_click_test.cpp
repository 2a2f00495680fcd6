// The real window of the test build under Xvfb, driven as a player would:
// a real pointer click (xdotool) on a control found in the frame trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>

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

// One window size and language of the test below.
struct StopCase {
  int width;
  const char* lang;
  const char* build;  // "Générer et compiler"
  const char* stop;
  // The right-hand group's toggles, both faces of each: "Journal",
  // "Masquer le journal", "Replier la configuration", "Configurer".
  std::array<const char*, 4> toggles;
};

// The faces the toggles show in a frame, in the order of `faces`.
std::string toggle_faces(const vxl_test::TracedFrame& f, const std::array<const char*, 4>& faces) {
  std::string out;
  for (const char* face : faces)
    for (const auto& k : f.controls)
      if (k.kind == "button" && k.label == face) out += std::string(face) + ";";
  return out;
}

// Starts a build, double-clicks Stop, and checks that the build stopped and
// that nothing else took a click: twice, with the clicks 120 ms apart, then
// 350 ms apart.
void double_click_stop(const StopCase& c) {
  const std::string name = std::string(c.lang) + "-" + std::to_string(c.width);
  const fs::path dir = vxl_test::scratch_dir("main_window_click", "stop-" + name);
  // A project whose build runs until it is stopped; zig, the translator and
  // SDL2's header in place so the build can start.
  const fs::path root = make_root(dir);
  std::ofstream(root / "build_zig.sh") << "echo \"building from $1\"\nsleep 120\n";
  for (const char* tool :
       {"third_party/zig-linux/zig", "bin/vxr-recomp", "third_party/SDL2-linux/include/SDL2/SDL.h"}) {
    fs::create_directories((root / tool).parent_path());
    std::ofstream(root / tool) << "";
  }
  const fs::path game_files = fs::path(VXR_BINARY_DIR) / "fixtures" / "game";
  const fs::path game = dir / "game";
  fs::create_directories(game);
  for (const char* f : {"PELLAM.EXE", "INTRO.EXE"}) fs::copy_file(game_files / f, game / f);
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "launcher.ini") << "lang=" << c.lang << "\nmusic_mute=1\ncheck_updates=0\nwindow_width="
                                               << c.width << "\nwindow_height=1100\ngame_path=" << game.string()
                                               << "\n";
  // A browser or file manager opened by the window leaves its address here.
  fs::create_directories(dir / "bin");
  const fs::path opened = dir / "opened.txt";
  std::ofstream(dir / "bin" / "xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << opened.string() << "'\n";
  fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);

  vxl_test::LauncherWindow w(kFixtureLauncher, dir,
                             {{"CORVANE_DATA", (dir / "data").string()},
                              {"VXR_ROOT", root.string()},
                              {"VXR_ZIG", std::nullopt},
                              {"VXR_RECOMP", std::nullopt},
                              {"GIT_CEILING_DIRECTORIES", dir.string()},
                              {"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}});
  ASSERT_TRUE(w.started());
  for (const auto gap : {120ms, 350ms}) {
    SCOPED_TRACE(std::to_string(gap.count()) + " ms apart");
    const auto ready = w.wait_frame([&](const vxl_test::TracedFrame& f) {
      const vxl_test::TracedControl* b = f.find(c.build);
      return b && b->enabled && !f.find(c.stop);
    });
    ASSERT_TRUE(ready.find(c.build) && ready.find(c.build)->enabled) << vxl_test::read_text(dir / "err.txt");
    ASSERT_TRUE(w.click(c.build));
    const auto running =
        w.wait_frame([&](const vxl_test::TracedFrame& f) { return f.find(c.stop) != nullptr; }, ready.number);
    ASSERT_TRUE(running.find(c.stop));

    const std::string faces = toggle_faces(running, c.toggles);
    const vxl_test::TracedControl* stop = running.find(c.stop);
    const float x = (stop->x0 + stop->x1) * 0.5f, y = (stop->y0 + stop->y1) * 0.5f;
    ASSERT_TRUE(w.double_click(c.stop, gap));
    const auto stopped =
        w.wait_frame([&](const vxl_test::TracedFrame& f) { return !f.find(c.stop); }, running.number);
    EXPECT_FALSE(stopped.find(c.stop)) << "the build did not stop";
    // A stray open would be written by now.
    std::this_thread::sleep_for(1500ms);
    const auto after = w.frame();
    // The gesture only shows its harm when a control moved under it.
    const auto under = std::find_if(after.controls.begin(), after.controls.end(), [&](const auto& k) {
      return k.kind != "text" && k.x0 < x && x < k.x1 && k.y0 < y && y < k.y1;
    });
    EXPECT_NE(under, after.controls.end()) << "nothing moved under the pointer";
    EXPECT_FALSE(fs::exists(opened)) << "opened: " << vxl_test::read_text(opened);
    ASSERT_EQ(toggle_faces(after, c.toggles), faces) << "a toggle of the right-hand group took the click";
  }
}

// A double click on "Arrêter" while a build runs: the first click stops the
// job, the status row loses its job part and the right-hand group moves;
// the second click of the gesture must act on nothing of what moved under
// the pointer (the support link would open a web page, the toggles would
// fold the set-up cards or open the log).
TEST(RealWindow, DoubleClickOnStopStopsTheBuildAndNothingElse) {
  const std::array<const char*, 4> kFrenchToggles = {"Journal", "Masquer le journal", "Replier la configuration",
                                                     "Configurer"};
  const std::array<const char*, 4> kPolishToggles = {"Dziennik", "Ukryj dziennik", "Zwiń konfigurację",
                                                     "Konfiguruj"};
  const StopCase cases[] = {
      {1000, "fr", "Générer et compiler", "Arrêter", kFrenchToggles},
      {760, "fr", "Générer et compiler", "Arrêter", kFrenchToggles},
      {1000, "pl", "Wygeneruj i skompiluj", "Zatrzymaj", kPolishToggles},
      {760, "pl", "Wygeneruj i skompiluj", "Zatrzymaj", kPolishToggles},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " at " + std::to_string(c.width) + " px");
    double_click_stop(c);
  }
}

}  // namespace
