// VexwoldLauncher (the build that recognises the fixture game) started with
// --prepare and --play, as an outside caller starts it: progress lines,
// exit statuses, the engine's command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include "copie_test_util.h"
#include "process_probe.h"
#include "scratch_files.h"

using namespace copie_test;

namespace {

const char* const kBuildScript = R"SH(# stand-in build: one line per step, then the engine
echo "recompiling $1"
echo "compiling"
mkdir -p build && cp engine.sh build/pellam && chmod +x build/pellam
)SH";

const char* const kEngine = R"SH(#!/bin/sh
printf '%s\n' "$@" > "$CORVANE_DATA/args.txt"
echo "engine stderr" >&2
exit 5
)SH";

struct Result {
  int code;
  std::string out, err;
};

class LauncherModes : public ::testing::Test {
 protected:
  void SetUp() override {
    base = vxl_test::current_test_dir("e2e");
    project = base / "project";
    write_stand_in_project(project, kBuildScript, kEngine, "9.9\n");
    data = base / "data";
    game = VXR_FIXTURE_GAME;
  }
  void TearDown() override { fs::remove_all(base); }

  // The launcher's command line under `env`, with the test's project.
  std::vector<std::string> launcher_argv(const std::vector<std::string>& args, bool with_data_env = false,
                                         const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {"env", "VXR_ROOT=" + project.string(),
                                     std::string("CORVANE_DATA=") + (with_data_env ? data.string() : ""),
                                     "GIT_CEILING_DIRECTORIES=" + base.string()};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(VXR_LAUNCHER_FIXTURE);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }

  Result launcher(std::vector<std::string> args, bool with_data_env = false,
                  std::vector<std::string> env = {}, const fs::path& cwd = {}) {
    const std::vector<std::string> argv = launcher_argv(args, with_data_env, env);
    fs::path out = base / "stdout.txt", err = base / "stderr.txt";
    std::vector<std::string> sh = {"sh", "-c", "o=$0; e=$1; shift; \"$@\" > \"$o\" 2> \"$e\"", out.string(), err.string()};
    sh.insert(sh.end(), argv.begin(), argv.end());
    int code = run(sh, cwd);
    return {code, read_file(out), read_file(err)};
  }

  // A folder name the modes refuse before anything is made: the case, what
  // the one line says names the refused path or the reason, and ends by
  // asking to rename it.
  struct Refusal {
    std::string what;
    std::vector<std::string> args;
    std::string data_env;
    int code;
    std::string shown;  // the refused path, or the reason, as the message gives it
    bool on_stdout;     // --prepare's lines about the copy go to standard output
    fs::path cwd = {};  // the caller's folder, when not the test's
  };
  void expect_refused(const Refusal& c) {
    // No display: a window opened by mistake ends at once instead of waiting.
    std::vector<std::string> env = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"};
    env.push_back("CORVANE_DATA=" + c.data_env);
    const Result r = launcher(c.args, false, env, c.cwd);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.out << r.err;
    const std::string& said = c.on_stdout ? r.out : r.err;
    EXPECT_EQ(c.on_stdout ? r.err : r.out, "") << c.what;
    if (c.on_stdout) {
      EXPECT_EQ(said.rfind("wrong-input game ", 0), 0u) << c.what << ": " << said;
    }
    EXPECT_NE(said.find(c.shown), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find("rename"), std::string::npos) << c.what << ": " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
  }

  fs::path base, project, data, game;
};

}  // namespace

TEST_F(LauncherModes, PrepareFolderIsoZipThenPlay) {
  ASSERT_TRUE(fs::exists(game / "PELLAM.EXE")) << game;
  ASSERT_EQ(run({"xorriso", "-as", "mkisofs", "-o", (base / "game.iso").string(), game.string()}), 0);
  ASSERT_EQ(run({"zip", "-q", "-r", (base / "game.zip").string(), "."}, game), 0);
  for (const fs::path& copy : {game, base / "game.iso", base / "game.zip"}) {
    fs::remove_all(data);
    Result r = launcher({"--prepare", "--data", data.string(), "--game=" + copy.string()});
    EXPECT_EQ(r.code, 0) << copy << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.rfind("progress 0.00 Checking your copy of the game\nprogress 0.02 Copying", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("progress 0.30 Recognizing the version of the game\n"
                         "progress 0.35 Translating and compiling the game (Français version), about a minute the "
                         "first time\nrecompiling " + (data / "cd").string() +
                         "\nprogress 0.37 Translating and compiling the game\ncompiling\n"
                         "progress 0.39 Translating and compiling the game\nprogress 1.00 Ready to play\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(same_tree(game, data / "cd")) << copy;
    r = launcher({"--prepare", "--data", data.string(), "--game", copy.string()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "progress 0.00 Checking your copy of the game\nprogress 1.00 Already built\n");
  }

  Result r = launcher({"--play", "-x", "--data", data.string(), "--game", "ignored"});
  EXPECT_EQ(r.code, 5) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string cd = (data / "cd").string();
  EXPECT_EQ(read_file(data / "args.txt"), "--cd\n" + cd + "\n--exe\n" + cd + "/PELLAM.EXE\n--hd\n" + cd +
                                              "\n--root\n" + data.string() + "\n--saves\n" +
                                              (data / "saves").string() + "\n--config\n" +
                                              (data / "settings.ini").string() + "\n--son\n-x\n");
  EXPECT_EQ(read_file(data / "logs" / "pellam.log"), "engine stderr\n");
}

TEST_F(LauncherModes, RelativeDataFolder) {
  // Given relative to the caller's folder, it stays that folder for the
  // build and the engine, which run in the project root.
  Result r = launcher({"--prepare", "--data", "rel", "--game", game.string()}, false, {}, base);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\nrecompiling " + (base / "rel" / "cd").string() + "\n"), std::string::npos) << r.out;
  r = launcher({"--play", "--data=rel"}, false, {}, base);
  EXPECT_EQ(r.code, 5);
  EXPECT_TRUE(fs::exists(base / "rel" / "args.txt"));
  EXPECT_FALSE(fs::exists(project / "rel"));
}

TEST_F(LauncherModes, StatusesTwoAndThree) {
  Result r = launcher({"--prepare", "--game", game.string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "No data folder: give --data FOLDER, or start from Corvane (CORVANE_DATA).\n");
  r = launcher({"--play", "--data="});
  EXPECT_EQ(r.code, 2);

  // The data folder from the environment; nothing set up there yet.
  r = launcher({"--play"}, true);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, "The game is not set up: press Set Up in Corvane (no copy of the game in " +
                       (data / "cd").string() + ").\n");
  fs::copy(game, data / "cd", fs::copy_options::recursive);
  r = launcher({"--play"}, true);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, "The game is not built: press Set Up in Corvane (" + (project / "build" / "pellam").string() +
                       " is missing).\n");

  r = launcher({"--prepare", "--data", data.string(), "--game", (base / "nothing").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "progress 0.00 Checking your copy of the game\n"
                   "wrong-input game This file or folder doesn't exist anymore: " + (base / "nothing").string() + "\n");
}

// Everything in the folder, so a test can tell that nothing was created.
// A folder named in Latin-1, as older discs and archives give, is no text:
// converting its name on the way would name another folder, which the modes
// would then create and use. They refuse it, name it (the bytes that are no
// text shown as U+FFFD) and say to rename it, and create nothing.
TEST_F(LauncherModes, FolderNamesThatAreNotTextAreRefused) {
  const fs::path latin1_data = base / "p caf\xe9";
  const fs::path latin1_game = base / "cd caf\xe9";
  fs::copy(game, latin1_game, fs::copy_options::recursive);
  const std::string shown_data = (base / "p caf\xEF\xBF\xBD").string();
  const std::string shown_game = (base / "cd caf\xEF\xBF\xBD").string();

  const std::string latin1 = latin1_data.string();
  const std::vector<Refusal> cases = {
      {"--prepare --data",
       {"--prepare", "--data", latin1, "--game", game.string()},
       "",
       2,
       shown_data,
       false},
      {"--play --data", {"--play", "--data=" + latin1}, "", 2, shown_data, false},
      {"--play --launcher --data", {"--play", "--launcher", "--data", latin1}, "", 2, shown_data, false},
      {"CORVANE_DATA", {"--play"}, latin1, 2, shown_data, false},
      {"--prepare --game",
       {"--prepare", "--data", data.string(), "--game", latin1_game.string()},
       "",
       1,
       shown_game,
       true},
  };
  write_file(base / "stdout.txt", "");
  write_file(base / "stderr.txt", "");
  const std::set<std::string> before = names_in(base);
  for (const auto& c : cases) {
    expect_refused(c);
    // Nothing made: no data folder under either name, no launcher.ini.
    EXPECT_EQ(names_in(base), before) << c.what;
  }

  // A data folder given relative to a caller's folder that is not text: the
  // folder's whole path is what the window and launcher.ini would keep.
  const std::set<std::string> game_before = names_in(latin1_game);
  const Result r = launcher({"--play", "--launcher", "--data", "rel"}, false,
                            {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"}, latin1_game);
  EXPECT_EQ(r.code, 2) << r.out << r.err;
  EXPECT_NE(r.err.find(shown_game + "/rel"), std::string::npos) << r.err;
  EXPECT_EQ(names_in(latin1_game), game_before);
}

// A folder whose name holds a line break would write keys of its own into
// launcher.ini (the line --play --launcher writes) or prepared.txt (the
// fingerprint of the copy): refused like a name that is not text, before
// anything is made or written.
TEST_F(LauncherModes, FolderNamesWithALineBreakAreRefused) {
  const fs::path injected = base / "data\nresume=1\nx";
  fs::create_directories(injected);
  fs::copy(game, injected / "cd", fs::copy_options::recursive);
  const fs::path game_lf = base / "cd\nrelease=0";
  fs::copy(game, game_lf, fs::copy_options::recursive);
  const fs::path game_link = base / "copy";
  fs::create_directory_symlink(game_lf, game_link);
  const std::string why = "line break";
  const std::vector<Refusal> cases = {
      {"--play --launcher --data", {"--play", "--launcher", "--data", injected.string()}, "", 2, why, false},
      {"--play --launcher, CORVANE_DATA", {"--play", "--launcher"}, injected.string(), 2, why, false},
      {"--play, CORVANE_DATA", {"--play"}, injected.string(), 2, why, false},
      {"--prepare --data", {"--prepare", "--data", injected.string(), "--game", game.string()}, "", 2, why, false},
      {"--prepare, a new folder", {"--prepare", "--data=" + (base / "new\rdata").string(), "--game", game.string()},
       "", 2, why, false},
      {"--prepare --game", {"--prepare", "--data", data.string(), "--game", game_lf.string()}, "", 1, why, true},
      // The path prepared.txt would keep is the canonical one: a link, or
      // the caller's folder, brings the line break in.
      {"--prepare --game, a link to it", {"--prepare", "--data", data.string(), "--game", game_link.string()}, "",
       1, why, true},
      {"--prepare --game relative, in it", {"--prepare", "--data", data.string(), "--game", "."}, "", 1, why, true,
       game_lf},
  };
  write_file(base / "stdout.txt", "");
  write_file(base / "stderr.txt", "");
  const std::set<std::string> before = names_in(base);
  for (const auto& c : cases) {
    expect_refused(c);
    EXPECT_EQ(names_in(base), before) << c.what;
    EXPECT_EQ(names_in(injected), std::set<std::string>{"cd"}) << c.what;  // no launcher.ini
  }
}

// The arguments for the engine reach it byte for byte, text or not.
TEST_F(LauncherModes, EngineArgumentsKeepTheirBytes) {
  ASSERT_EQ(launcher({"--prepare", "--data", data.string(), "--game", game.string()}).code, 0);
  const Result r = launcher({"--play", "--data", data.string(), "--load", "caf\xe9.sav"});
  EXPECT_EQ(r.code, 5) << r.err;
  const std::string args = read_file(data / "args.txt");
  EXPECT_TRUE(args.ends_with("--son\n--load\ncaf\xe9.sav\n")) << args;
}

namespace {

// Started with its output (both streams) into a file, not waited for.
pid_t start_program(const std::vector<std::string>& argv, const fs::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status, -1 when a signal ended it.
int exit_code(pid_t pid) {
  int st = 0;
  if (pid < 0 || ::waitpid(pid, &st, 0) < 0) return -2;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

using vxl_test::still_running;

std::size_t files_under(const fs::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

}  // namespace

// Two --prepare --game on one data folder, as a double click on a desktop
// entry starts them: the second starts at points spread over the first's
// import (by the number of files it has copied into cd.tmp), at the swap
// and during the build. Whatever the moment, a run that says it is ready
// leaves the whole copy, no run takes the copy for another version,
// prepared.txt stays, and --play then runs the whole copy.
TEST_F(LauncherModes, TwoPreparesOnOneDataFolder) {
  // The engine stand-in tells whether the copy it is given is whole; the
  // build takes a moment, so a second run can start during it.
  write_file(project / "engine.sh", "#!/bin/sh\ndiff -r \"$2\" \"$WHOLE_COPY\" >/dev/null 2>&1 && exit 5\nexit 9\n");
  write_file(project / "build_zig.sh",
             "echo \"building $1\"\nsleep 1\nmkdir -p build && cp engine.sh build/pellam && chmod +x build/pellam\n");
  // The fixture game with enough files beside it that its import takes a
  // while.
  const fs::path copy = base / "big copy";
  fs::copy(game, copy, fs::copy_options::recursive);
  constexpr int kExtra = 400;
  for (int i = 0; i < kExtra; ++i) write_file(copy / "EXTRA" / ("F" + std::to_string(i) + ".DAT"), bytes(16384, i));
  const std::vector<std::string> env = {"WHOLE_COPY=" + copy.string()};
  const std::vector<std::string> prepare = {"--prepare", "--data", data.string(), "--game", copy.string()};
  const std::string waiting = "progress 0.00 Waiting for another preparation of the game in this data folder to end\n";
  const auto last_line = [](const std::string& said) {
    const auto from = said.rfind('\n', said.size() < 2 ? 0 : said.size() - 2);
    return from == std::string::npos ? said : said.substr(from + 1);
  };

  // The second one starts once cd.tmp holds this many entries; -1: at once;
  // kSwapped: once cd.tmp is gone again (swapped in, the build running).
  constexpr int kSwapped = 1 << 20;
  const int points[] = {-1, 0, 1, 20, 100, 200, 300, 380, kSwapped};
  std::vector<std::string> faults;
  std::size_t faulty_pairs = 0;
  for (const int point : points) {
    fs::remove_all(data);
    const fs::path out_a = base / "a.txt", out_b = base / "b.txt";
    const pid_t a = start_program(launcher_argv(prepare, false, env), out_a);
    std::size_t copied = 0;
    bool seen_tmp = false;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (point >= 0 && std::chrono::steady_clock::now() < limit) {
      const bool tmp = fs::exists(data / "cd.tmp");
      seen_tmp = seen_tmp || tmp;
      copied = files_under(data / "cd.tmp");
      if (point == kSwapped ? seen_tmp && !tmp : tmp && copied >= static_cast<std::size_t>(point)) break;
      int st = 0;
      if (::waitpid(a, &st, WNOHANG) == a) {
        // Ended before the point: started right after (its status is lost).
        faults.push_back("point " + std::to_string(point) + " not reached before the first ended");
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const pid_t b = start_program(launcher_argv(prepare, false, env), out_b);
    const int code_a = exit_code(a), code_b = exit_code(b);
    const std::string said_a = read_file(out_a), said_b = read_file(out_b);
    std::ostringstream at;
    at << "second started at " << (point == kSwapped ? std::string("the swap") : std::to_string(point)) << " ("
       << copied << " entries in cd.tmp): ";
    const std::size_t faults_before = faults.size();
    const auto fault = [&](const std::string& what) { faults.push_back(at.str() + what); };

    // The second one waits for the first, then finds the game built.
    if (code_a != 0 && code_a != -2) fault("first exit " + std::to_string(code_a) + ": " + last_line(said_a));
    if (code_b != 0) fault("second exit " + std::to_string(code_b) + ": " + last_line(said_b));
    for (const std::string* said : {&said_a, &said_b}) {
      if (said->find("not a known version") != std::string::npos) fault("a wrong CD was reported");
      std::size_t waits = 0;
      for (std::size_t p = said->find(waiting); p != std::string::npos; p = said->find(waiting, p + 1)) ++waits;
      if (waits > 1) fault("the wait was said " + std::to_string(waits) + " times");
    }
    if (code_a == 0 || code_b == 0) {
      if (!same_tree(data / "cd", copy)) fault("ready on a copy that is not whole");
      if (!fs::is_regular_file(data / "prepared.txt")) fault("prepared.txt is gone");
    }
    for (const char* left : {"cd.tmp", "cd.old", "cd.swap"})
      if (fs::exists(fs::symlink_status(data / left))) fault(std::string(left) + " left behind");
    const Result play = launcher({"--play", "--data", data.string()}, false, env);
    if (play.code != 5) fault("--play exit " + std::to_string(play.code) + " (5: the whole copy ran)");
    if (faults.size() != faults_before) ++faulty_pairs;
  }
  EXPECT_TRUE(faults.empty()) << faulty_pairs << " of " << std::size(points) << " pairs went wrong:\n"
                              << ::testing::PrintToString(faults);
}

// --prepare killed (SIGKILL) while its build runs: nothing it started runs
// on, neither the build script nor what the script started.
TEST_F(LauncherModes, KilledPrepareLeavesNoBuildRunning) {
  write_file(project / "build_zig.sh",
             "echo \"building $1\"\nsleep 300 &\necho \"$$ $!\" > build.pids.tmp && mv build.pids.tmp build.pids\n"
             "wait\n");
  const fs::path out = base / "out.txt", pids_file = project / "build.pids";
  const pid_t launcher_pid = start_program(
      launcher_argv({"--prepare", "--data", data.string(), "--game", game.string()}), out);
  ASSERT_GT(launcher_pid, 0);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!fs::exists(pids_file) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(pids_file)) << read_file(out);
  ::kill(launcher_pid, SIGKILL);
  EXPECT_EQ(exit_code(launcher_pid), -1);

  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::istringstream pids(read_file(pids_file));
  std::vector<pid_t> started;
  for (pid_t pid; pids >> pid;) started.push_back(pid);
  ASSERT_EQ(started.size(), 2u) << read_file(pids_file);
  std::size_t left = 0;
  for (const pid_t pid : started) {
    if (!still_running(pid)) continue;
    ++left;
    ::kill(pid, SIGKILL);
  }
  EXPECT_EQ(left, 0u) << "of the build script and the sleep it started";
}

// --play started by a front end that reads its output through pipes: the
// front end gone (the pipes' read ends closed) and the launcher killed
// (SIGKILL), the game runs on and keeps writing its error output into
// logs/pellam.log (the stand-in game of kTickingGame).
TEST_F(LauncherModes, PlayedGameOutlivesItsCaller) {
  const fs::path mark = base / "count", pid_file = base / "game.pid", log = data / "logs" / "pellam.log";
  write_file(project / "engine.sh", vxl_test::kTickingGame);
  ASSERT_EQ(launcher({"--prepare", "--data", data.string(), "--game", game.string()}).code, 0);
  struct EndGame {
    fs::path pid_file;
    ~EndGame() {
      const std::string pid = read_file(pid_file);
      if (!pid.empty() && std::stoi(pid) > 0) ::kill(std::stoi(pid), SIGKILL);
    }
  } end_game{pid_file};

  int out[2], err[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
  const std::vector<std::string> argv = launcher_argv(
      {"--play", "--data", data.string()}, false, {"GAME_MARK=" + mark.string(), "GAME_PID=" + pid_file.string()});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t launcher_pid = -1;
  ASSERT_EQ(::posix_spawnp(&launcher_pid, args[0], &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);

  const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (read_file(mark).empty() && std::chrono::steady_clock::now() < started)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(read_file(mark).empty()) << "the game did not start";
  const pid_t game_pid = std::stoi(read_file(pid_file));
  // The front end goes, then the launcher.
  ::close(out[0]);
  ::close(err[0]);
  ::kill(launcher_pid, SIGKILL);
  EXPECT_EQ(exit_code(launcher_pid), -1);
  const int at_kill = std::stoi(read_file(mark));
  std::error_code ec;
  const auto log_at_kill = fs::file_size(log, ec);

  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(still_running(game_pid)) << "the game ended with its caller";
  // Six half seconds: a few lost to a slow machine, not all of them.
  EXPECT_GE(std::stoi(read_file(mark)), at_kill + 3) << "the game stopped writing";
  EXPECT_GT(fs::file_size(log, ec), log_at_kill) << "its output no longer reaches its log";
}

#ifdef VXR_RECOMP_FIXTURE
// The project's build script and engine: the fixture game translated,
// compiled and run through --prepare and --play.
class RealBuild : public LauncherModes {
 protected:
  // The project's own build script and runtime in place of the stand-ins.
  void SetUp() override {
    LauncherModes::SetUp();
    fs::remove_all(project);
    fs::create_directories(project);
    fs::copy_file(fs::path(VXR_SOURCE_DIR) / "build_zig.sh", project / "build_zig.sh");
    fs::copy(fs::path(VXR_SOURCE_DIR) / "runtime", project / "runtime", fs::copy_options::recursive);
  }
};

TEST_F(RealBuild, ScriptAndEngine) {
  const std::vector<std::string> env = {std::string("VXR_RECOMP=") + VXR_RECOMP_FIXTURE, "VXR_ZIG="};

  Result r = launcher({"--prepare", "--data", data.string(), "--game", game.string()}, false, env);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\nprogress 0.35 Translating and compiling the game (Français version), about a minute the "
                       "first time\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(r.out.ends_with("progress 1.00 Ready to play\n")) << r.out;
  ASSERT_TRUE(fs::is_regular_file(project / "build" / "pellam"));
  r = launcher({"--prepare", "--data", data.string(), "--game", game.string()}, false, env);
  EXPECT_EQ(r.out, "progress 0.00 Checking your copy of the game\nprogress 1.00 Already built\n");

  // --play returns what the engine returns and keeps its error output.
  r = launcher({"--play", "--data", data.string()});
  const std::string log = read_file(data / "logs" / "pellam.log");
  EXPECT_FALSE(log.empty());
  const std::string cd = (data / "cd").string();
  fs::path direct_err = base / "direct.txt";
  int direct = run({"sh", "-c", "e=$0; \"$@\" 2> \"$e\"", direct_err.string(), "env",
                    "CORVANE_DATA=" + data.string(), (project / "build" / "pellam").string(), "--cd", cd, "--exe",
                    cd + "/PELLAM.EXE", "--hd", cd, "--root", data.string(), "--saves", (data / "saves").string(),
                    "--config", (data / "settings.ini").string(), "--son"},
                   project);
  EXPECT_EQ(r.code, direct);
  EXPECT_EQ(log, read_file(direct_err));
}

// The zig that scripts/setup installs, not the system compiler: the build
// names it, and the engine it makes runs the fixture game to its end.
TEST_F(RealBuild, WithTheSetupsZig) {
  const fs::path zig = fs::path(VXR_SOURCE_DIR) / "third_party" / "zig-linux" / "zig";
  if (!fs::is_regular_file(zig)) GTEST_SKIP() << zig << " is missing: scripts/setup could not install it";
  const std::vector<std::string> env = {std::string("VXR_RECOMP=") + VXR_RECOMP_FIXTURE, "VXR_ZIG=" + zig.string(),
                                        "CC=false"};
  Result r = launcher({"--prepare", "--data", data.string(), "--game", game.string()}, false, env);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\nCompilation avec zig (build/pellam)\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::is_directory(project / "build" / "zig-cache-linux"));
  EXPECT_TRUE(r.out.ends_with("progress 1.00 Ready to play\n")) << r.out;

  // The fixture game ends with the status 7.
  r = launcher({"--play", "--data", data.string()});
  EXPECT_EQ(r.code, 7) << read_file(data / "logs" / "pellam.log");
}
#endif
