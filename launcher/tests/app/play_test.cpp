// Starting the engine from the window: the save PLAY resumes on, the
// installed-files folder, the argument list and its display line, the saves
// folder, and the start itself with a stand-in engine that records its
// arguments, writes to its error output and exits with a code.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "play.h"
#include "frame_update.h"
#include "scratch_files.h"

namespace fs = std::filesystem;
using namespace vxl;
using vxl_test::scratch_dir;
using vxl_test::slurp;

namespace {

// Builds a listing entry with a slot, an optional modification time and a location that defaults
// to 0; the path stays default because the resume rules never read it.
SaveEntry save(std::uint32_t slot, std::optional<FileTime> t, std::uint32_t location = 0) {
  SaveEntry e;
  e.slot = slot;
  e.modified = t;
  e.location = location;
  return e;
}
FileTime at(std::int64_t s, std::uint32_t ns = 0) { return FileTime{s, ns}; }

}  // namespace

// The table reads as the rule order: resume off gives nothing; a slot of 99 takes the automatic
// save when there is one; a listed nonzero choice wins outright; otherwise the current save is
// kept unless the automatic save is strictly newer; otherwise the newest dated save, the higher
// slot on equal times.
TEST(ResumeSlot, EveryRuleInItsOrder) {
  struct Case {
    const char* what;
    bool resume;
    std::uint32_t resume_slot;
    std::vector<SaveEntry> saves;
    std::optional<SaveEntry> autosave;
    std::uint32_t current;
    std::optional<std::uint32_t> want;
  };
  // An automatic save with no time still wins when it is the only save, but loses to any numbered
  // pick; a numbered save without a time loses to a dated automatic save.
  const std::vector<Case> cases = {
      {"resume off", false, 3, {save(3, at(10))}, save(99, at(50)), 0, std::nullopt},
      {"nothing at all", true, 0, {}, std::nullopt, 0, std::nullopt},
      {"only the automatic save", true, 0, {}, save(99, at(5)), 0, 99},
      {"only the automatic save, without time", true, 0, {}, save(99, std::nullopt), 0, 99},
      // 0 picks nothing by itself: the newest save wins.
      {"slot 0 is no choice", true, 0, {save(0, at(5)), save(2, at(9))}, std::nullopt, 0, 2},
      {"99 with the automatic save", true, 99, {save(2, at(90))}, save(99, at(10)), 0, 99},
      {"99 without the automatic save", true, 99, {save(2, at(1)), save(4, at(3))}, std::nullopt, 0, 4},
      {"a listed choice, even older than the automatic save", true, 2, {save(2, at(1)), save(4, at(3))},
       save(99, at(80)), 4, 2},
      {"a choice no longer listed", true, 7, {save(2, at(1)), save(4, at(3))}, std::nullopt, 0, 4},
      {"current older than the automatic save", true, 0, {save(3, at(100)), save(5, at(300))}, save(99, at(200)),
       3, 99},
      {"current as old as the automatic save", true, 0, {save(3, at(100, 7)), save(5, at(300))},
       save(99, at(100, 7)), 3, 3},
      {"automatic save later by nanoseconds", true, 0, {save(3, at(100, 7))}, save(99, at(100, 8)), 3, 99},
      {"current not listed: the newest", true, 0, {save(3, at(100)), save(5, at(300))}, std::nullopt, 8, 5},
      {"equal times: the higher slot", true, 0, {save(2, at(50)), save(6, at(50)), save(4, at(20))},
       std::nullopt, 0, 6},
      {"no times at all: the last listed", true, 0, {save(2, std::nullopt), save(6, std::nullopt)}, std::nullopt, 0,
       6},
      {"a time beats no time", true, 0, {save(2, at(1)), save(6, std::nullopt)}, std::nullopt, 0, 2},
      {"automatic save without time never wins over a pick", true, 0, {save(2, at(1))}, save(99, std::nullopt), 0,
       2},
      {"pick without time loses to a dated automatic save", true, 0, {save(2, std::nullopt)}, save(99, at(1)), 0,
       99},
  };
  // Each case starts from a fresh SaveFolderInfo, so fields the table does not set, such as the
  // backups, stay empty.
  for (const auto& c : cases) {
    SaveFolderInfo info;
    info.saves = c.saves;
    info.autosave = c.autosave;
    info.current = c.current;
    EXPECT_EQ(pick_resume_slot(c.resume, c.resume_slot, info), c.want) << c.what;
  }

  // The record's own fields feed the same rule.
  LauncherApp app;
  // choose_resume_slot takes the resume switch and slot from the setup's settings and the folder
  // listing from app.saves, then applies the same rules as pick_resume_slot.
  app.setup.settings.resume = true;
  app.setup.settings.resume_slot = 4;
  app.saves.folder.saves = {save(4, at(1)), save(9, at(2))};
  // Slot 4 is listed, so it is kept even though save 9 is newer.
  EXPECT_EQ(choose_resume_slot(app.setup, app.saves), 4u);
  app.setup.settings.resume = false;
  EXPECT_EQ(choose_resume_slot(app.setup, app.saves), std::nullopt);
}

// hd_folder takes a trimmed non-blank install_dir first. Otherwise it takes the Install folder
// beside the project root, but only for a recognised French copy whose folder exists. In every
// other case it falls back to the game folder.
TEST(EngineStart, InstalledFilesFolder) {
  const fs::path base = scratch_dir("main_play", "hd");
  const fs::path root = base / "project";
  const fs::path game = base / "cd" / "PELLAM";
  fs::create_directories(root);
  // The expected path keeps its ".." as written, and path equality compares element by element, so
  // hd_folder must build the same unnormalised form.
  const fs::path installed = root / ".." / "Install" / "C" / "PELLAM";
  struct Case {
    const char* what;
    std::string install_dir;
    GameVersion version;
    bool known;
    bool installed_exists;
    std::optional<fs::path> root;
    fs::path want;
  };
  const std::vector<Case> cases = {
      {"German copy ignores the French install", "  ", GameVersion::de, true, true, root, game},
      {"French copy takes the install", "", GameVersion::fr, true, true, root, installed},
      {"French copy without the install", "", GameVersion::fr, true, false, root, game},
      {"unrecognised copy counts as not French", "", GameVersion::fr, false, true, root, game},
      {"no project root", "", GameVersion::fr, true, true, std::nullopt, game},
      {"install_dir wins, trimmed", " \t/opt/pellam \n", GameVersion::fr, true, true, root, "/opt/pellam"},
  };
  for (const auto& c : cases) {
    // The cases share one scratch tree, so the Install folder is made or removed before each call
    // to match the case.
    if (c.installed_exists)
      fs::create_directories(installed);
    else
      fs::remove_all(base / "Install");
    EXPECT_EQ(hd_folder(c.install_dir, c.version, c.known, c.root, game), c.want) << c.what;
  }
  fs::remove_all(base);
}

// The ten leading arguments never change order; the tail adds --son, --sans-intro, --charger N and
// -v in that order, and only when each is on.
TEST(EngineStart, ArgumentsInTheirOrder) {
  EngineStart s;
  s.game_dir = "/cd/PELLAM";
  s.exe = "/cd/PELLAM/pellam.exe";
  s.hd = "/inst/C/PELLAM";
  s.saves = "/data/saves";
  const std::vector<std::string> head = {"--cd",   "/cd/PELLAM", "--exe",   "/cd/PELLAM/pellam.exe", "--hd",
                                         "/inst/C/PELLAM", "--root", "/inst/C", "--saves", "/data/saves"};
  struct Case {
    const char* what;
    bool sound, skip_intro, verbose;
    std::optional<std::uint32_t> save;
    std::vector<std::string> tail;
  };
  const std::vector<Case> cases = {
      {"nothing on", false, false, false, std::nullopt, {}},
      {"a save skips the intro too", false, false, false, 5, {"--sans-intro", "--charger", "5"}},
      {"everything", true, true, true, 97, {"--son", "--sans-intro", "--charger", "97", "-v"}},
      {"skip intro alone", false, true, false, std::nullopt, {"--sans-intro"}},
      {"sound and verbose", true, false, true, std::nullopt, {"--son", "-v"}},
  };
  for (const auto& c : cases) {
    s.sound = c.sound;
    s.skip_intro = c.skip_intro;
    s.verbose = c.verbose;
    s.save = c.save;
    // Each case expects the fixed head followed by its own tail.
    auto want = head;
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(engine_args(s), want) << c.what;
  }

  // --root is the installed folder's parent, empty when it has none.
  for (const auto& [hd, parent] : std::vector<std::pair<std::string, std::string>>{
           {"/inst/C/PELLAM/", "/inst/C"}, {"/PELLAM", "/"}, {"/", ""}, {"PELLAM", ""}, {"a/b", "a"}}) {
    // Index 7 is the value after "--root". For "/inst/C/PELLAM/" the trailing slash is dropped
    // before taking the parent, giving "/inst/C". For "/" and for a bare "PELLAM" there is no
    // parent, so the value is empty.
    s.hd = hd;
    EXPECT_EQ(engine_args(s)[7], parent) << hd;
  }
}

// Every word of the display line is wrapped in double quotes, the cwd included; a single quote
// inside a word is left as is. The "cd ... &&" prefix appears only when a cwd is set.
TEST(EngineStart, DisplayLineQuotesProgramAndArguments) {
  Command c;
  c.program = "/p r/build/pellam";
  c.args = {"--cd", "/jeu l'été", "-v"};
  c.cwd = "/p r";
  EXPECT_EQ(command_display(c), "cd \"/p r\" && \"/p r/build/pellam\" \"--cd\" \"/jeu l'été\" \"-v\"");
  c.cwd.reset();
  EXPECT_EQ(command_display(c), "\"/p r/build/pellam\" \"--cd\" \"/jeu l'été\" \"-v\"");
}

// French copies use a folder named "saves", other versions "saves_" plus their code; CORVANE_DATA,
// when set and non-empty, replaces the project root as the base.
TEST(EngineStart, SavesFolder) {
  const fs::path root = "/proj";
  EXPECT_EQ(saves_folder_for(std::nullopt, root, GameVersion::fr), root / "saves");
  EXPECT_EQ(saves_folder_for(std::string(), root, GameVersion::de), root / "saves_de");
  EXPECT_EQ(saves_folder_for(std::string("/data"), root, GameVersion::pl), fs::path("/data/saves_pl"));
  // No project root: no folder, whatever CORVANE_DATA says.
  EXPECT_EQ(saves_folder_for(std::string("/data"), std::nullopt, GameVersion::fr), std::nullopt);

  LauncherApp app;
  app.setup.project_root = root;
  // A copy whose intro does not match its version counts as French here, so the folder is "saves"
  // rather than "saves_es".
  app.setup.report.version = VersionCheck(VersionIntroMismatch{GameVersion::es});  // counts as French
  vxl_test::ScopedEnv data("CORVANE_DATA", std::string("/d"));
  EXPECT_EQ(game_saves_dir(app.setup), fs::path("/d/saves"));
  app.setup.report.version = VersionCheck(VersionKnown{GameVersion::es});
  EXPECT_EQ(game_saves_dir(app.setup), fs::path("/d/saves_es"));
}

namespace {

// A project root with a stand-in engine in build/ and a game folder whose
// executable's name is in lower case.
class LaunchGame : public ::testing::Test {
 protected:
  // Each test gets its own scratch folder named after the test. The game folder's name holds a
  // space, an apostrophe and accents so that quoting in the display line is exercised. The
  // channel's receiving end stays with the fixture, so messages from the launched game can be
  // drained by run_until_exit.
  void SetUp() override {
    base_ = scratch_dir("main_play", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    root_ = base_ / "project";
    game_ = base_ / "CD de l'été";
    data_ = base_ / "data";
    fs::create_directories(root_ / "build");
    fs::create_directories(game_);
    fs::create_directories(data_);
    // A small file stands in for the game executable under its lower-case name, the name the
    // expected --exe argument uses.
    std::ofstream(game_ / "pellam.exe") << "MZ";
    data_env_.emplace("CORVANE_DATA", data_.string());
    args_env_.emplace("VXR_ENGINE_ARGS", (base_ / "args.txt").string());
    auto [tx, rx] = make_channel();
    app_.tx = std::move(tx);
    app_.rx = std::move(rx);
    app_.setup.project_root = root_;
    app_.setup.report.game_dir = game_;
    app_.setup.report.build_dir = root_ / "build";
    app_.setup.report.version = VersionCheck(VersionKnown{GameVersion::de});
    app_.setup.settings.sound = true;
    app_.setup.settings.check_updates = false;
  }
  void TearDown() override {
    app_.rx.close();
    fs::remove_all(base_);
  }

  // The script lands at build/pellam, the path launch_game runs, and it needs the shebang and
  // execute permission to start at all.
  void write_engine(const std::string& body) {
    const fs::path engine = root_ / "build" / "pellam";
    std::ofstream(engine) << "#!/bin/sh\n" << body;
    fs::permissions(engine, fs::perms::owner_all);
  }

  // Handles messages until the game's exit arrives (a minute at most).
  std::optional<std::int32_t> run_until_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // Every pending message is handled before the next pause, so an exit sent after log lines is
      // seen only after those lines are logged.
      while (auto m = app_.rx.try_recv()) {
        const auto* exited = std::get_if<msg::GameExited>(&*m);
        // The exit code is read before handle_message, because the message is moved into it.
        const std::optional<std::int32_t> code = exited ? std::optional(exited->code) : std::nullopt;
        handle_message(app_, std::move(*m));
        if (code) return code;
      }
      // The 5 ms pause keeps the poll from spinning while the engine runs.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Returns nothing if no exit arrives within the minute.
    return std::nullopt;
  }

  fs::path base_, root_, game_, data_;
  // The variables are held in optionals so SetUp can set them once the scratch paths are known.
  std::optional<vxl_test::ScopedEnv> data_env_, args_env_;
  LauncherApp app_;
};

}  // namespace

// With either the project root or the game folder missing, launch_game logs nothing, keeps the
// previous exit code, starts nothing and creates no saves folder.
TEST_F(LaunchGame, NothingWithoutRootOrGameFolder) {
  app_.game.last_exit_code = 4;
  for (int which = 0; which < 2; ++which) {
    LauncherApp& a = app_;
    // The saved values are put back after each pass, so the second pass lacks only the game
    // folder.
    auto saved_root = a.setup.project_root;
    auto saved_game = a.setup.report.game_dir;
    if (which == 0) a.setup.project_root.reset();
    if (which == 1) a.setup.report.game_dir.reset();
    launch_game(a, 3);
    EXPECT_TRUE(a.log.empty());
    EXPECT_EQ(a.game.last_exit_code, 4);
    EXPECT_FALSE(a.game.running);
    a.setup.project_root = saved_root;
    a.setup.report.game_dir = saved_game;
  }
  EXPECT_FALSE(fs::exists(data_ / "saves_de"));
}

// No engine is written, so starting fails. The display line is logged first, then a line opening
// with "!! " followed by some error text, and the log is made visible.
TEST_F(LaunchGame, MissingEngineIsLoggedAndShown) {
  app_.game.last_exit_code = 4;
  app_.game.music.open = true;
  app_.game.music.playing = true;
  launch_game(app_, std::nullopt);
  ASSERT_EQ(app_.log.size(), 2u);
  EXPECT_TRUE(app_.log[0].starts_with("> cd \"" + root_.string() + "\" && \"" + (root_ / "build" / "pellam").string() +
                                      "\" \"--cd\""))
      << app_.log[0];
  EXPECT_TRUE(app_.log[1].starts_with("!! ")) << app_.log[1];
  EXPECT_GT(app_.log[1].size(), 3u);
  EXPECT_TRUE(app_.log_visible);
  EXPECT_FALSE(app_.game.running);
  EXPECT_EQ(app_.game.last_exit_code, std::nullopt);
  // The music was not paused for a game that never started.
  EXPECT_TRUE(app_.game.music.playing);
  EXPECT_FALSE(app_.game.music_was_playing);
  // The saves folder exists for the engine all the same.
  EXPECT_TRUE(fs::is_directory(data_ / "saves_de"));
}

TEST_F(LaunchGame, RunsWatchedAndReportsItsExit) {
  // The stand-in checks that its standard input and output are the null
  // device and that it runs in the project root.
  write_engine(
      "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$VXR_ENGINE_ARGS\"\n"
      "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ] && [ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] && "
      "echo 'null stdio' >&2\n"
      "echo \"cwd $(pwd)\" >&2\n"
      "echo 'engine says hello' >&2\n"
      "exit 3\n");
  app_.setup.settings.skip_intro = false;
  app_.setup.settings.verbose = true;
  app_.game.music.open = true;
  app_.game.music.playing = true;
  app_.game.last_exit_code = 9;
  launch_game(app_, 5);
  // Right after the start, the game is marked running, the old exit code is cleared and the music
  // is paused with its state remembered. Only the display line is logged so far, because engine
  // output arrives later as messages.
  EXPECT_TRUE(app_.game.running);
  EXPECT_EQ(app_.game.last_exit_code, std::nullopt);
  EXPECT_TRUE(app_.game.music_was_playing);
  EXPECT_FALSE(app_.game.music.playing);
  ASSERT_EQ(app_.log.size(), 1u);

  const auto code = run_until_exit();
  ASSERT_EQ(code, 3);
  EXPECT_FALSE(app_.game.running);
  EXPECT_EQ(app_.game.last_exit_code, 3);
  EXPECT_TRUE(app_.log_visible);

  // --hd is the game folder itself because the copy is German, and --root is that folder's parent,
  // base_. Slot 5 brings --sans-intro even though skip_intro is off.
  const std::vector<std::string> want_args = {
      "--cd",   game_.string(),  "--exe",   (game_ / "pellam.exe").string(), "--hd",        game_.string(),
      "--root", base_.string(), "--saves", (data_ / "saves_de").string(),   "--son",       "--sans-intro",
      "--charger", "5",          "-v"};
  std::string want_file;
  for (const auto& a : want_args) want_file += a + "\n";
  EXPECT_EQ(slurp(base_ / "args.txt"), want_file);

  // The display line names the same list; the engine's lines follow it.
  std::string display = "> cd \"" + root_.string() + "\" && \"" + (root_ / "build" / "pellam").string() + "\"";
  for (const auto& a : want_args) display += " \"" + a + "\"";
  // The log ends with the launcher's own line carrying the exit code.
  const std::vector<std::string> want_log = {display, "null stdio", "cwd " + root_.string(), "engine says hello",
                                             "== jeu terminé, code 3 =="};
  EXPECT_EQ(app_.log, want_log);
  EXPECT_TRUE(fs::is_directory(data_ / "saves_de"));
}

TEST_F(LaunchGame, SignalGivesMinusOne) {
  // Killed by a signal, the engine has no exit code, and the launcher reports -1.
  write_engine("kill -KILL $$\n");
  launch_game(app_, std::nullopt);
  EXPECT_EQ(run_until_exit(), -1);
  EXPECT_EQ(app_.game.last_exit_code, -1);
  EXPECT_FALSE(app_.game.running);
}
