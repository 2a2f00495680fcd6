// The per-frame update's handling of worker messages and its writing of the
// settings files, driven without a window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tasks.h"
#include "frame_update.h"
#include "plat_file.h"
#include "settings_game.h"
#include "scratch_files.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A project root and a configuration folder outside any git checkout (so the
// repository check started by the update never reaches a real remote).
class UpdateTest : public vxl_test::TempProjectTest {
 protected:
  UpdateTest() : TempProjectTest("vxl_update_", "project") {}
  void prepare() override {
    std::ofstream(root_ / "VERSION") << "0.3.1\n";
    auto [tx, rx] = make_channel();
    app_.tx = std::move(tx);
    app_.rx = std::move(rx);
    app_.setup.settings.check_updates = false;
    app_.setup.settings_saved = app_.setup.settings;
  }
  void clean_up() override { app_.rx.close(); }

  LauncherApp app_;
};

RequirementsReport ready_report(const fs::path& game) {
  RequirementsReport r;
  r.game_dir = game;
  r.sdl2_ok = r.gl_ok = r.built = true;
  r.zig = "/z";
  r.recompiler = "/r";
  r.done = true;
  return r;
}

}  // namespace

TEST_F(UpdateTest, LogLinesAreReadForProgressOnlyWhileAJobRuns) {
  for (const char* line : {"> a", "Upscayl (m) : 40 -> /tmp/x", "3/40"}) handle_message(app_, msg::Log{line});
  EXPECT_EQ(app_.log.size(), 3u);
  EXPECT_FALSE(app_.jobs.progress);

  app_.jobs.busy = BusyState::running(JobKind::Hd);
  app_.jobs.progress = JobProgress{};
  for (const char* line : {"> a", "Upscayl (m) : 40 -> /tmp/x", "3/40", "2/40", "5/41"})
    handle_message(app_, msg::Log{line});
  EXPECT_EQ(app_.jobs.progress->step, 1u);
  EXPECT_EQ(app_.jobs.progress->total, 40u);
  EXPECT_EQ(app_.jobs.progress->done, 3u);
  EXPECT_EQ(app_.log.back(), "5/41");  // appended as received
}

TEST_F(UpdateTest, GameExitLineIsAppendedWithoutTrimming) {
  app_.game.running = true;
  for (int i = 0; i < 5000; ++i) app_.log.push_back("x");
  handle_message(app_, msg::GameExited{3});
  EXPECT_EQ(app_.log.size(), 5001u);
  EXPECT_EQ(app_.log.back(), "== jeu terminé, code 3 ==");
  EXPECT_EQ(app_.game.last_exit_code, 3);
  EXPECT_TRUE(app_.log_visible);
  EXPECT_FALSE(app_.game.running);
  handle_message(app_, msg::Log{"next"});
  EXPECT_EQ(app_.log.size(), 5000u);
  EXPECT_EQ(app_.log.back(), "next");
}

TEST_F(UpdateTest, GameExitRereadsSettingsIniIntoBothCopies) {
  app_.setup.settings.lang = 1;
  app_.game.running = true;
  app_.setup.game_settings.fullscreen = true;  // changed while the game ran
  std::ofstream(config_ / "settings.ini") << "[display]\nfullscreen=0\nvsync=1\n";
  handle_message(app_, msg::GameExited{0});
  EXPECT_FALSE(app_.setup.game_settings.fullscreen);
  EXPECT_TRUE(app_.setup.game_settings.vsync);
  EXPECT_EQ(app_.setup.game_settings, app_.setup.game_settings_saved);
  EXPECT_FALSE(app_.log_visible);  // code 0 leaves the log closed
  EXPECT_EQ(app_.log.back(), "== game exited, code 0 ==");
}

TEST_F(UpdateTest, RequirementsEndTheCheckAndDecideTheViewOnce) {
  app_.setup.project_root = root_;
  app_.jobs.busy = BusyState::checking();
  handle_message(app_, msg::Requirements{ready_report(base_)});
  EXPECT_TRUE(app_.jobs.busy.is_idle());
  EXPECT_TRUE(app_.setup.first_report_seen);
  EXPECT_TRUE(app_.updates.check_running);  // the first report starts the repository check
  EXPECT_EQ(app_.setup.shown, false);
  EXPECT_EQ(app_.setup.report.game_dir, base_);

  // Decided once: a later report that lacks everything does not reopen setup.
  handle_message(app_, msg::Requirements{RequirementsReport{}});
  EXPECT_EQ(app_.setup.shown, false);

  // A report arriving while a job runs leaves the job alone.
  app_.jobs.busy = BusyState::running(JobKind::Build);
  handle_message(app_, msg::Requirements{RequirementsReport{}});
  EXPECT_EQ(app_.jobs.busy, BusyState::running(JobKind::Build));
}

TEST_F(UpdateTest, SetupViewNeedsEverything) {
  struct Case {
    const char* what;
    void (*change)(RequirementsReport&);
    bool setup;
  };
  const Case cases[] = {
      {"ready with zig", [](RequirementsReport&) {}, false},
      {"no game", [](RequirementsReport& r) { r.game_dir.reset(); }, true},
      {"no SDL2", [](RequirementsReport& r) { r.sdl2_ok = false; }, true},
      {"no OpenGL", [](RequirementsReport& r) { r.gl_ok = false; }, true},
      {"not built", [](RequirementsReport& r) { r.built = false; }, true},
      {"no recompiler", [](RequirementsReport& r) { r.recompiler.reset(); }, true},
      {"msvc route instead",
       [](RequirementsReport& r) {
         r.zig.reset();
         r.python_version = "3.11";
         r.capstone_version = "5.0";
         r.vcvars = "/v";
       },
       false},
      {"msvc route without its script",
       [](RequirementsReport& r) {
         r.zig.reset();
         r.python_version = "3.11";
         r.capstone_version = "5.0";
       },
       true},
  };
  for (const auto& c : cases) {
    LauncherApp app;
    RequirementsReport r = ready_report("/g");
    c.change(r);
    handle_message(app, msg::Requirements{r});
    EXPECT_EQ(app.setup.shown, c.setup) << c.what;
  }
}

TEST_F(UpdateTest, PickedPathsAndTheCheckThatFollows) {
  handle_message(app_, msg::Picked{"/media/cd", PickKind::GameFolder});
  EXPECT_EQ(app_.setup.settings.game_path, "/media/cd");
  EXPECT_TRUE(app_.jobs.busy.is_idle());  // no project root: no check
  handle_message(app_, msg::Picked{"/x/game.iso", PickKind::GameIso});
  EXPECT_EQ(app_.setup.settings.game_path, "/x/game.iso");
  handle_message(app_, msg::Picked{"/x/C/PELLAM", PickKind::InstallFolder});
  EXPECT_EQ(app_.setup.settings.install_dir, "/x/C/PELLAM");
  EXPECT_EQ(app_.setup.settings.game_path, "/x/game.iso");
  app_.setup.project_root = root_;
  handle_message(app_, msg::Picked{"/y", PickKind::GameFolder});
  EXPECT_TRUE(app_.jobs.busy.is_checking());
}

// A chooser answering a folder named in Latin-1, as older discs and archives
// give: the name is no text, so the window refuses it. The folders it had
// stay, launcher.ini is not rewritten, no check starts, and the refusal is
// kept for step 1 until the field changes or a usable path is picked.
TEST_F(UpdateTest, PickedPathThatIsNotTextIsRefused) {
  const std::string ini = format_launcher_ini([] {
    LauncherSettings s;
    s.lang = 2;
    s.game_path = "/media/cd";
    s.install_dir = "/dos/PELLAM";
    s.check_updates = false;
    return s;
  }());
  std::ofstream(config_ / "launcher.ini") << ini;
  app_.setup.settings = app_.setup.settings_saved = load_settings();
  app_.setup.project_root = root_;
  const fs::path bin = base_ / "bin";
  fs::create_directories(bin);
  const auto chooser_answers = [&](const std::string& path) {
    std::ofstream(bin / "zenity", std::ios::trunc) << "#!/bin/sh\nprintf '%s\\n' '" << path << "'\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all, fs::perm_options::add);
  };
  vxl_test::ScopedEnv path_env("PATH", bin.string() + ":/bin:/usr/bin");

  const std::string latin1 = (base_ / "Pellam caf\xe9").string();
  chooser_answers(latin1);
  for (PickKind kind : {PickKind::GameFolder, PickKind::GameIso, PickKind::InstallFolder}) {
    picker_job(app_.tx, "t", kind);
    update(app_, WindowInfo{}, nullptr);
    EXPECT_EQ(read_file(config_ / "launcher.ini"), ini) << int(kind);
    EXPECT_EQ(app_.setup.settings.game_path, "/media/cd") << int(kind);
    EXPECT_EQ(app_.setup.settings.install_dir, "/dos/PELLAM") << int(kind);
    EXPECT_TRUE(app_.jobs.busy.is_idle()) << int(kind);
    const std::string* refused = app_.setup.refused_path();
    ASSERT_NE(refused, nullptr) << int(kind);
    EXPECT_EQ(*refused, latin1);
  }

  // Typing in the field the refused path was meant for ends the refusal.
  app_.setup.settings.install_dir = "/dos/PELLAM2";
  EXPECT_EQ(app_.setup.refused_path(), nullptr);
  app_.setup.settings.install_dir = "/dos/PELLAM";

  // So does a path that is text, which is taken.
  const std::string renamed = (base_ / "Pellam cafe").string();
  chooser_answers(renamed);
  picker_job(app_.tx, "t", PickKind::GameFolder);
  update(app_, WindowInfo{}, nullptr);
  EXPECT_EQ(app_.setup.settings.game_path, renamed);
  EXPECT_EQ(app_.setup.refused_path(), nullptr);
  EXPECT_EQ(parse_launcher_ini(read_file(config_ / "launcher.ini")).game_path, renamed);
}

// A chooser's answer holding a line break (a line feed or a carriage return
// in a folder's name) would become keys of its own in launcher.ini: refused
// like a name that is not text, the settings kept as they were.
TEST_F(UpdateTest, PickedPathWithALineBreakIsRefused) {
  app_.setup.settings.game_path = "/media/cd";
  app_.setup.settings.install_dir = "/dos/PELLAM";
  for (const std::string path : {"/x/cd\nresume=1", "/x/cd\rlang=de", "/x/cd\n"}) {
    for (PickKind kind : {PickKind::GameFolder, PickKind::InstallFolder}) {
      handle_message(app_, msg::Picked{path, kind});
      EXPECT_EQ(app_.setup.settings.game_path, "/media/cd");
      EXPECT_EQ(app_.setup.settings.install_dir, "/dos/PELLAM");
      const std::string* refused = app_.setup.refused_path();
      ASSERT_NE(refused, nullptr);
      EXPECT_EQ(*refused, path);
    }
  }
}

TEST_F(UpdateTest, BuildEndWritesTheStampOnlyOnSuccess) {
  app_.setup.project_root = root_;
  app_.setup.report.build_dir = root_ / "build";
  fs::create_directories(app_.setup.report.build_dir);
  for (bool ok : {false, true}) {
    app_.jobs.busy = BusyState::running(JobKind::Build);
    app_.jobs.progress = JobProgress{};
    app_.updates.error = Said().value("old error");
    app_.updates.check_running = false;
    handle_message(app_, msg::JobDone{ok});
    EXPECT_FALSE(app_.jobs.progress);
    EXPECT_EQ(app_.jobs.last_ok, ok);
    EXPECT_FALSE(app_.jobs.last_stopped);
    EXPECT_FALSE(app_.updates.error) << ok;
    EXPECT_TRUE(app_.updates.check_running) << ok;     // the repository check runs again
    EXPECT_TRUE(app_.jobs.busy.is_checking()) << ok;   // and so does the requirements check
    EXPECT_EQ(fs::exists(app_.setup.report.build_dir / "version.txt"), ok);
    app_.jobs.busy = BusyState::idle();
  }
  EXPECT_EQ(read_file(app_.setup.report.build_dir / "version.txt"), "0.3.1\n");
}

TEST_F(UpdateTest, AStoppedJobIsRememberedAsStoppedNotFailed) {
  app_.jobs.busy = BusyState::running(JobKind::Build);
  handle_message(app_, msg::JobDone{false, true});
  EXPECT_EQ(app_.jobs.last_ok, false);
  EXPECT_TRUE(app_.jobs.last_stopped);
  app_.jobs.busy = BusyState::running(JobKind::Build);
  handle_message(app_, msg::JobDone{false});
  EXPECT_FALSE(app_.jobs.last_stopped);
}

TEST_F(UpdateTest, OtherJobsLeaveTheUpdateStateAlone) {
  app_.setup.project_root = root_;
  app_.jobs.busy = BusyState::running(JobKind::Hd);
  app_.updates.error = Said().value("kept");
  app_.jobs.open_after_job = base_ / "export" / "deep";
  handle_message(app_, msg::JobDone{false});
  EXPECT_EQ(app_.updates.error, Said().value("kept"));
  EXPECT_FALSE(app_.updates.check_running);
  EXPECT_FALSE(app_.jobs.open_after_job);                // taken even on failure
  EXPECT_FALSE(fs::exists(base_ / "export"));       // but only made on success
}

TEST_F(UpdateTest, FailedLauncherRebuildMovesTheOldProgramBack) {
  app_.setup.project_root = root_;
  const fs::path program = base_ / "bin" / "VexwoldLauncher";
  const fs::path old = base_ / "bin" / "VexwoldLauncher.old";
  fs::create_directories(program.parent_path());
  app_.updates.program_path = program;

  // Nothing at the program's path: the old program comes back.
  std::ofstream(old) << "old";
  app_.updates.old_launcher = old;
  app_.jobs.busy = BusyState::running(JobKind::Launcher);
  handle_message(app_, msg::JobDone{false});
  EXPECT_EQ(read_file(program), "old");
  EXPECT_FALSE(fs::exists(old));
  EXPECT_FALSE(app_.updates.old_launcher);
  EXPECT_FALSE(app_.updates.launcher_rebuilt);

  // A partial program left there by the failed build: the old one, known to
  // work, replaces it.
  std::ofstream(program) << "partial";
  std::ofstream(old) << "older";
  app_.updates.old_launcher = old;
  app_.jobs.busy = BusyState::running(JobKind::Launcher);
  handle_message(app_, msg::JobDone{false});
  EXPECT_EQ(read_file(program), "older");
  EXPECT_FALSE(fs::exists(old));

  app_.jobs.busy = BusyState::running(JobKind::Launcher);
  handle_message(app_, msg::JobDone{true});
  EXPECT_TRUE(app_.updates.launcher_rebuilt);
}

TEST_F(UpdateTest, UpdateInfoEndsTheRepositoryCheck) {
  app_.updates.check_running = true;
  UpdateInfo info;
  info.behind = 4;
  handle_message(app_, msg::Update{info});
  EXPECT_EQ(app_.updates.info, info);
  EXPECT_FALSE(app_.updates.check_running);
}

TEST_F(UpdateTest, FrameWritesSettingsFilesOnlyWhenChanged) {
  WindowInfo win;  // maximised state unknown: geometry untouched
  int draws = 0;
  const auto draw = [&](LauncherApp&) { ++draws; };
  update(app_, win, draw);
  EXPECT_EQ(draws, 1);
  EXPECT_FALSE(fs::exists(config_ / "launcher.ini"));
  EXPECT_FALSE(fs::exists(config_ / "settings.ini"));

  // Moving the window rewrites launcher.ini on the frame where it is seen.
  win.maximized = false;
  win.inner_size = std::pair{900.0f, 700.0f};
  win.outer_pos = std::pair{10.0f, 20.0f};
  update(app_, win, draw);
  EXPECT_EQ(parse_launcher_ini(read_file(config_ / "launcher.ini")).window_width, 900u);
  EXPECT_EQ(app_.setup.settings_saved, app_.setup.settings);
  fs::remove(config_ / "launcher.ini");
  update(app_, win, draw);
  EXPECT_FALSE(fs::exists(config_ / "launcher.ini"));

  // Game settings wait while the game runs, then are written once.
  app_.game.running = true;
  app_.setup.game_settings.vsync = !app_.setup.game_settings.vsync;
  update(app_, win, draw);
  EXPECT_FALSE(fs::exists(config_ / "settings.ini"));
  app_.game.running = false;
  update(app_, win, draw);
  EXPECT_TRUE(fs::exists(config_ / "settings.ini"));
  EXPECT_EQ(app_.setup.game_settings_saved, app_.setup.game_settings);
}

// A settings.ini the change would take past its reader's cap stays as it
// was, and the log says so in the window's language, naming the file.
TEST_F(UpdateTest, ASettingsRewritePastTheCapIsLoggedInTheWindowsLanguage) {
  const std::string head = "[display]\nvsync=0\n#";
  const std::string text = head + std::string(kSmallFileCap - head.size() - 2, 'x') + "\n";
  std::ofstream(config_ / "settings.ini") << text;
  app_.setup.settings.lang = 2;
  app_.setup.game_settings_saved = load_game_settings_from(config_ / "settings.ini", false);
  app_.setup.game_settings = app_.setup.game_settings_saved;
  app_.setup.game_settings.hotspots = false;
  update(app_, WindowInfo{}, {});
  EXPECT_EQ(read_file(config_ / "settings.ini"), text);
  ASSERT_FALSE(app_.log.empty());
  EXPECT_EQ(app_.log.back(), "!! settings.ini : " + (config_ / "settings.ini").string() +
                                 " : die Datei würde 1 MiB überschreiten, ab dem sie nicht mehr gelesen wird: "
                                 "nichts wurde geändert");
}

TEST_F(UpdateTest, FrameDrainsTheChannelInOrder) {
  int wakes = 0;
  auto [tx, rx] = make_channel([&] { ++wakes; });
  app_.tx = tx;
  app_.rx = std::move(rx);
  tx.post(msg::Log{"one"});
  tx.post(msg::Log{"two"});
  tx.request_repaint();
  EXPECT_EQ(wakes, 1);  // one wake-up until the window has drained
  update(app_, WindowInfo{}, nullptr);
  ASSERT_EQ(app_.log.size(), 2u);
  EXPECT_EQ(app_.log[0], "one");
  EXPECT_EQ(app_.log[1], "two");
  tx.post(msg::Log{"three"});
  EXPECT_EQ(wakes, 2);
  // Once the window's end is gone, posts vanish and wake nobody.
  app_.rx.close();
  tx.post(msg::Log{"late"});
  tx.request_repaint();
  EXPECT_EQ(wakes, 2);
}

// Posts from many threads all arrive, each thread's in its own order.
TEST(Channel, ManyThreadsPostSafely) {
  auto [tx, rx] = make_channel([] {});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([tx = tx, t] {
      for (int i = 0; i < 1000; ++i) tx.post(msg::GameExited{t * 10000 + i});
    });
  std::array<int, 4> next{};
  int received = 0;
  while (received < 4000) {
    auto m = rx.try_recv();
    if (!m) continue;
    const int code = std::get<msg::GameExited>(*m).code;
    EXPECT_EQ(code % 10000, next[code / 10000]++);
    ++received;
  }
  for (auto& th : threads) th.join();
}
