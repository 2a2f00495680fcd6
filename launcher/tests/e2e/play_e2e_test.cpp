// PLAY end to end: the project's build script turns the fixture game into
// the engine, which records its arguments (VXR_ENGINE_ARGS), prints the
// fixture's lines on its error output and exits with the fixture's code 7.
// Once through the whole window drawn by the headless driver, once in the
// test build's real window under Xvfb, clicked with xdotool. Then a
// stand-in game outlives the real window killed under it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_textures.h"
#include "play.h"
#include "frame_update.h"
#include "picture_fixtures.h"
#include "process_probe.h"
#include "plat_process.h"
#include "plat_system.h"
#include "saves.h"
#include "scratch_files.h"
#include "ui_driver.h"
#include "xvfb_window.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vxl;

#if defined(VXR_RECOMP_FIXTURE) && defined(VXR_FIXTURE_GAME)

namespace {

const fs::path kSource = VXR_SOURCE_DIR;
const fs::path kFixtureLauncher = fs::path(VXR_BINARY_DIR) / "launcher" / "VexwoldLauncher-fixture";

// A project root with the engine built from a copy of the fixture game that
// also holds the picture of location 12; one per test program.
struct Project {
  fs::path base, root, game, engine;
  std::string build_log;
};

// A 320 x 200 picture of coloured squares.
void write_location_picture(const fs::path& file) {
  picture_fixtures::Bytes indices(320 * 200), palette(768);
  for (std::size_t y = 0; y < 200; ++y)
    for (std::size_t x = 0; x < 320; ++x) indices[y * 320 + x] = std::uint8_t((x / 40 + (y / 40) * 8) % 64);
  for (int i = 0; i < 64; ++i) {
    palette[i * 3] = std::uint8_t(60 + (i % 8) * 24);
    palette[i * 3 + 1] = std::uint8_t(40 + (i / 8) * 26);
    palette[i * 3 + 2] = std::uint8_t(200 - (i % 8) * 20);
  }
  picture_fixtures::write_file(file, picture_fixtures::pcx(320, 200, picture_fixtures::raw_rle(indices), palette));
}

const Project& project() {
  static const Project p = [] {
    Project p;
    p.base = vxl_test::scratch_dir("play_e2e", "project");
    p.root = p.base / "VexwoldRecomp";
    p.game = p.base / "CD" / "PELLAM";
    fs::create_directories(p.root);
    fs::copy_file(kSource / "build_zig.sh", p.root / "build_zig.sh");
    fs::copy(kSource / "runtime", p.root / "runtime", fs::copy_options::recursive);
    fs::create_directories(p.game);
    fs::copy(VXR_FIXTURE_GAME, p.game, fs::copy_options::recursive);
    write_location_picture(p.game / "LOC12.PCX");
    Command c;
    c.program = "sh";
    c.args = {"build_zig.sh", p.game.string()};
    c.cwd = p.root;
    c.env = {{"VXR_RECOMP", VXR_RECOMP_FIXTURE}, {"VXR_ZIG", ""}};
    auto r = capture_process(c);
    if (auto* out = std::get_if<Captured>(&r)) p.build_log = out->out + out->err;
    p.engine = p.root / "build" / "pellam";
    return p;
  }();
  return p;
}

// The project is built once per program and removed at its end.
class RemoveProject : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(fs::path(VXR_TEST_TMP) / "play_e2e" / ("project-" + std::to_string(::getpid())), ec);
  }
};
[[maybe_unused]] ::testing::Environment* const kRemoveProject =
    ::testing::AddGlobalTestEnvironment(new RemoveProject);

// A save in slot 5 at location 12 in `saves`.
void write_save(const fs::path& saves) {
  fs::create_directories(saves);
  std::string bytes(2000, '\0');
  bytes[1840] = 12;
  std::ofstream(saves / "SAVEGM.05", std::ios::binary) << bytes;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  return out;
}

// What the window passes for save 5 with sound on and the intro not skipped.
std::vector<std::string> expected_args(const Project& p, const fs::path& data) {
  return {"--cd",    p.game.string(),  "--exe",      (p.game / "PELLAM.EXE").string(),
          "--hd",    p.game.string(),  "--root",     p.game.parent_path().string(),
          "--saves", (data / "saves").string(), "--son", "--sans-intro", "--charger", "5"};
}

bool has_line(const std::vector<std::string>& log, std::string_view piece) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(piece) != std::string::npos; });
}

class PlayE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_regular_file(project().engine)) << project().build_log;
    dir_ = vxl_test::scratch_dir("play_e2e", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    data_ = dir_ / "data";
    fs::create_directories(data_);
    write_save(data_ / "saves");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_, data_;
};

}  // namespace

TEST_F(PlayE2e, HeadlessWindowClickOnPlay) {
  const Project& p = project();
  ::setenv("CORVANE_DATA", data_.c_str(), 1);
  ::setenv("VXR_ENGINE_ARGS", (dir_ / "args.txt").c_str(), 1);

  // Tall enough for the play card to fit without scrolling.
  test::UiDriver d(1000.0f, 1300.0f);
  auto app = test::make_test_app(p.root);
  app->setup.settings.check_updates = false;
  app->setup.settings.music_mute = true;
  app->setup.settings.resume = true;
  app->setup.settings.resume_slot = 5;
  app->setup.settings.skip_intro = false;
  app->setup.settings.sound = true;
  app->setup.settings_saved = app->setup.settings;
  app->setup.shown = false;
  app->setup.report.game_dir = p.game;
  app->setup.report.build_dir = p.root / "build";
  app->setup.report.version = VersionCheck(VersionKnown{GameVersion::fr});
  app->setup.report.done = app->setup.report.built = true;
  app->setup.report.engine_can_load_save = engine_knows_load_option(p.engine);
  ASSERT_TRUE(app->setup.report.engine_can_load_save);
  app->saves.folder = scan_saves(data_ / "saves");

  d.frame(*app);
  ASSERT_NE(d.find("JOUER"), nullptr);
  EXPECT_TRUE(d.find("JOUER")->enabled);
  EXPECT_NE(d.find("Démarre sur la partie 5 (lieu 12)."), nullptr);
  ASSERT_TRUE(d.click(*app, "JOUER"));
  EXPECT_TRUE(app->game.running);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (app->game.running && std::chrono::steady_clock::now() < deadline) {
    d.frame(*app);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(app->game.running);
  EXPECT_EQ(app->game.last_exit_code, 7);
  EXPECT_TRUE(app->log_visible);
  EXPECT_EQ(lines_of(vxl_test::slurp(dir_ / "args.txt")), expected_args(p, data_));
  EXPECT_TRUE(has_line(app->log, "Oss Pellam in Vexwold (fixture)")) << ::testing::PrintToString(app->log);
  EXPECT_EQ(app->log.back(), "== jeu terminé, code 7 ==");
  // The log shows the code; the line under PLAY still names the save a
  // start resumes on, which comes first, and the code once resume is off.
  d.frame(*app);
  EXPECT_NE(d.find("== jeu terminé, code 7 =="), nullptr);
  EXPECT_NE(d.find("Démarre sur la partie 5 (lieu 12)."), nullptr);
  ASSERT_TRUE(d.click(*app, "Reprendre ma partie"));
  EXPECT_FALSE(app->setup.settings.resume);
  EXPECT_NE(d.find("Le jeu s'est arrêté avec le code 7"), nullptr);

  // Without the engine the start fails in the log, which opens.
  const fs::path moved = p.engine.string() + ".away";
  fs::rename(p.engine, moved);
  app->log.clear();
  app->log_visible = false;
  d.frame(*app);
  ASSERT_TRUE(d.click(*app, "JOUER"));
  fs::rename(moved, p.engine);
  ASSERT_EQ(app->log.size(), 2u);
  EXPECT_TRUE(app->log[0].starts_with("> cd ")) << app->log[0];
  EXPECT_TRUE(app->log[1].starts_with("!! ")) << app->log[1];
  EXPECT_TRUE(app->log_visible);
  EXPECT_FALSE(app->game.running);
  EXPECT_EQ(app->game.last_exit_code, std::nullopt);
  ::unsetenv("VXR_ENGINE_ARGS");
  ::unsetenv("CORVANE_DATA");
}

TEST_F(PlayE2e, RealWindowClickOnPlay) {
  const Project& p = project();
  std::ofstream(data_ / "launcher.ini") << "game_path=" << p.game.string()
                                        << "\nresume=1\nresume_slot=5\nskip_intro=0\nsound=1\n"
                                           "check_updates=0\nmusic_mute=1\nwindow_width=1000\nwindow_height=1300\n";
  // Tool chain present for the check: the fixture's recompiler and a zig
  // that is never run.
  const fs::path zig = dir_ / "zig";
  std::ofstream(zig) << "#!/bin/sh\nexit 1\n";
  fs::permissions(zig, fs::perms::owner_all);
  vxl_test::LauncherWindow w(kFixtureLauncher, dir_,
                             {{"CORVANE_DATA", data_.string()},
                              {"VXR_ROOT", p.root.string()},
                              {"VXR_RECOMP", std::string(VXR_RECOMP_FIXTURE)},
                              {"VXR_ZIG", zig.string()},
                              {"VXR_ENGINE_ARGS", (dir_ / "args.txt").string()},
                              {"GIT_CEILING_DIRECTORIES", p.base.string()}});
  ASSERT_TRUE(w.started()) << "display " << w.display() << " " << vxl_test::read_text(dir_ / "xvfb.log");
  const auto ready = w.wait_frame([](const vxl_test::TracedFrame& f) {
    const auto* play = f.find("JOUER");
    return play && play->enabled && f.find("Démarre sur la partie 5 (lieu 12).");
  });
  ASSERT_TRUE(ready.find("JOUER") && ready.find("JOUER")->enabled) << vxl_test::read_text(dir_ / "err.txt");
  ASSERT_TRUE(w.click("JOUER"));
  // The log panel opens on the exit code, with the engine's own lines.
  const auto ended = w.wait_frame(
      [](const vxl_test::TracedFrame& f) { return f.find("== jeu terminé, code 7 =="); }, ready.number);
  ASSERT_NE(ended.find("== jeu terminé, code 7 =="), nullptr) << vxl_test::read_text(dir_ / "err.txt");
  // The fixture's last line ("coups : …, score : …") stands right above it.
  EXPECT_TRUE(std::any_of(ended.controls.begin(), ended.controls.end(),
                          [](const vxl_test::TracedControl& c) { return c.label.starts_with("coups : "); }));
  EXPECT_EQ(lines_of(vxl_test::slurp(dir_ / "args.txt")), expected_args(p, data_));
  // With resume off the line under PLAY tells the code.
  ASSERT_TRUE(w.click("Reprendre ma partie"));
  const auto unticked = w.wait_frame(
      [](const vxl_test::TracedFrame& f) { return f.find("Le jeu s'est arrêté avec le code 7"); }, ended.number);
  EXPECT_NE(unticked.find("Le jeu s'est arrêté avec le code 7"), nullptr);
}

// The window killed (SIGKILL) while the game it started runs: the game,
// whose error output the window was showing, runs on and keeps writing.
// The stand-in game (kTickingGame) writes a line to its error output every
// half second, then its count to a marker file: a write that ends it stops
// the count.
TEST(PlayE2eWindowKilled, GameRunsOnAndKeepsWriting) {
  const fs::path dir = vxl_test::current_test_dir("play_e2e");
  const fs::path root = dir / "VexwoldRecomp", game = dir / "CD" / "PELLAM", data = dir / "data";
  const fs::path mark = dir / "count", pid_file = dir / "game.pid", log = data / "logs" / "pellam.log";
  fs::create_directories(root / "runtime");
  std::ofstream(root / "build_zig.sh") << "exit 1\n";
  fs::create_directories(root / "build");
  std::ofstream(root / "build" / "pellam") << vxl_test::kTickingGame;
  fs::permissions(root / "build" / "pellam", fs::perms::owner_all);
  fs::create_directories(game);
  fs::copy(VXR_FIXTURE_GAME, game, fs::copy_options::recursive);
  fs::create_directories(data);
  std::ofstream(data / "launcher.ini") << "game_path=" << game.string()
                                       << "\nresume=0\ncheck_updates=0\nmusic_mute=1\nwindow_width=1000\n"
                                          "window_height=1300\n";
  const fs::path zig = dir / "zig";
  std::ofstream(zig) << "#!/bin/sh\nexit 1\n";
  fs::permissions(zig, fs::perms::owner_all);

  const auto count = [&] {
    const std::string text = vxl_test::slurp(mark);
    return text.empty() ? 0 : std::stoi(text);
  };
  // The game never outlives the test, whatever assertion stops it; then
  // the folder goes.
  struct EndGame {
    fs::path dir, pid_file;
    ~EndGame() {
      const std::string pid = vxl_test::slurp(pid_file);
      if (!pid.empty() && std::stoi(pid) > 0) ::kill(std::stoi(pid), SIGKILL);
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } end_game{dir, pid_file};
  pid_t game_pid = 0;
  {
    vxl_test::LauncherWindow w(kFixtureLauncher, dir,
                               {{"CORVANE_DATA", data.string()},
                                {"VXR_ROOT", root.string()},
                                {"VXR_RECOMP", std::string(VXR_RECOMP_FIXTURE)},
                                {"VXR_ZIG", zig.string()},
                                {"GAME_MARK", mark.string()},
                                {"GAME_PID", pid_file.string()},
                                {"GIT_CEILING_DIRECTORIES", dir.string()}});
    ASSERT_TRUE(w.started()) << "display " << w.display() << " " << vxl_test::read_text(dir / "xvfb.log");
    const auto ready = w.wait_frame([](const vxl_test::TracedFrame& f) {
      const auto* play = f.find("JOUER");
      return play && play->enabled;
    });
    ASSERT_TRUE(ready.find("JOUER") && ready.find("JOUER")->enabled) << vxl_test::read_text(dir / "err.txt");
    ASSERT_TRUE(w.click("JOUER"));
    const auto playing = w.wait_frame([](const vxl_test::TracedFrame& f) { return f.find("Journal"); }, ready.number);
    ASSERT_TRUE(w.click("Journal"));
    // The window shows the game's lines while it runs.
    const auto has_tick = [](const vxl_test::TracedFrame& f) {
      return std::any_of(f.controls.begin(), f.controls.end(),
                         [](const vxl_test::TracedControl& c) { return c.label.starts_with("tick "); });
    };
    const auto shown = w.wait_frame(has_tick, playing.number, 60s);
    ASSERT_TRUE(has_tick(shown)) << vxl_test::read_text(dir / "err.txt");
    game_pid = std::stoi(vxl_test::slurp(pid_file));
    ASSERT_GT(game_pid, 0);

    ::kill(w.pid(), SIGKILL);
    const auto gone = std::chrono::steady_clock::now() + 10s;
    while (vxl_test::still_running(w.pid()) && std::chrono::steady_clock::now() < gone)
      std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(vxl_test::still_running(w.pid()));
    const int at_kill = count();
    std::error_code ec;
    const auto log_at_kill = fs::file_size(log, ec);

    std::this_thread::sleep_for(3s);
    const bool runs = vxl_test::still_running(game_pid);
    const int later = count();
    const auto log_later = fs::file_size(log, ec);
    EXPECT_TRUE(runs) << "the game ended with the window";
    // Six half seconds: a few lost to a slow machine, not all of them.
    EXPECT_GE(later, at_kill + 3) << "the game stopped writing";
    EXPECT_GT(log_later, log_at_kill) << "its output no longer reaches its log";
    EXPECT_NE(vxl_test::slurp(log).find("tick " + std::to_string(later) + "\n"), std::string::npos);
  }
}

#else

TEST(PlayE2e, NeedsTheFixtureGame) { GTEST_SKIP() << "the fixture game and its recompiler are not part of this build"; }

#endif
