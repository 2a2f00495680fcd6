// Child processes and their output as text: redirections, process groups,
// close-on-exec pipes, reaping, line splitting, the game's log file followed
// as it grows, and shell quoting.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_probe.h"
#include "plat_log.h"
#include "plat_process.h"
#include "plat_text.h"
#include "scratch_files.h"

namespace fs = std::filesystem;
using vxl_test::slurp;
using namespace std::chrono_literals;

namespace {

fs::path test_dir(const std::string& name) { return vxl_test::scratch_dir("plat_process", name); }

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

vxl::Command sh(const std::string& script) {
  vxl::Command c;
  c.program = "sh";
  c.args = {"-c", script};
  return c;
}

// Output of a child as (stdout text, exit status).
std::pair<std::string, vxl::ExitStatus> run(vxl::Command c) {
  c.out = vxl::Stdio::Pipe;
  auto r = vxl::spawn_process(c);
  auto& child = std::get<vxl::ChildProcess>(r);
  std::string out = read_all(child.stdout_fd());
  auto st = child.wait();
  return {out, st.value_or(vxl::ExitStatus{})};
}

std::vector<std::string> lines_of(const std::string& bytes, std::size_t max_line = 64 * 1024) {
  int p[2];
  EXPECT_EQ(::pipe(p), 0);
  std::thread writer([&] {
    std::string_view rest(bytes);
    while (!rest.empty()) {
      const ssize_t n = ::write(p[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(p[1]);
  });
  std::vector<std::string> lines;
  vxl::for_each_output_line(p[0], [&](std::string l) { lines.push_back(std::move(l)); }, max_line);
  writer.join();
  ::close(p[0]);
  return lines;
}

using vxl_test::still_running;

// Waits (a generous while, to tell an end from a hang) for `done`.
template <class Done>
bool eventually(Done done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

}  // namespace

// end_with_launcher: the process that started the child killed (SIGKILL),
// the child and what it started end too.
TEST(SpawnProcess, AGuardedGroupEndsWithTheLauncher) {
  const fs::path dir = test_dir("guard_killed");
  const fs::path pids = dir / "pids";
  const pid_t launcher = ::fork();
  if (launcher == 0) {
    // The launcher: starts the work and is killed while it runs.
    vxl::Command c = sh("sleep 300 & echo \"$$ $!\" > pids.tmp && mv pids.tmp pids; wait");
    c.cwd = dir;
    c.end_with_launcher = true;
    auto r = vxl::spawn_process(c);
    if (!std::holds_alternative<vxl::ChildProcess>(r)) ::_exit(1);
    for (;;) ::pause();
  }
  ASSERT_GT(launcher, 0);
  const bool started = eventually([&] { return fs::exists(pids); });
  ::kill(launcher, SIGKILL);
  ::waitpid(launcher, nullptr, 0);
  ASSERT_TRUE(started);
  std::istringstream in(slurp(pids));
  pid_t child = 0, grandchild = 0;
  in >> child >> grandchild;
  ASSERT_GT(child, 0);
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(eventually([&] { return !still_running(child) && !still_running(grandchild); }));
  for (const pid_t pid : {child, grandchild})
    if (still_running(pid)) ::kill(pid, SIGKILL);
}

// While the launcher lives, a guarded child is the plain program: its own
// group, its status, no descriptor of the guard; ended normally or by a Stop
// (SIGTERM to the group), it leaves nothing of its group behind.
TEST(SpawnProcess, AGuardedChildIsThePlainProgram) {
  // Every descriptor it has, the plain program has too (the guard's socket
  // does not reach it).
  const std::string list = "ls /proc/self/fd | sort -n";
  vxl::Command plain = sh(list);
  vxl::Command guarded = sh(list);
  guarded.end_with_launcher = true;
  const auto fds = [](const std::string& text) {
    std::set<std::string> found;
    std::istringstream in(text);
    for (std::string fd; in >> fd;) found.insert(fd);
    return found;
  };
  const std::set<std::string> of_plain = fds(run(plain).first), of_guarded = fds(run(guarded).first);
  EXPECT_TRUE(std::includes(of_plain.begin(), of_plain.end(), of_guarded.begin(), of_guarded.end()))
      << ::testing::PrintToString(of_guarded) << " not within " << ::testing::PrintToString(of_plain);

  vxl::Command exits = sh("read -r pid comm state ppid pgid rest < /proc/$$/stat; [ \"$pgid\" = \"$$\" ] && exit 3");
  exits.end_with_launcher = true;
  auto r = vxl::spawn_process(exits);
  auto& child = std::get<vxl::ChildProcess>(r);
  const pid_t group = child.pid();
  auto st = child.wait();
  ASSERT_TRUE(st);
  EXPECT_EQ(st->code, 3);
  EXPECT_TRUE(eventually([&] { return ::kill(-group, 0) != 0; }));

  vxl::Command stopped = sh("sleep 300 & wait");
  stopped.end_with_launcher = true;
  auto s = vxl::spawn_process(stopped);
  auto& stopped_child = std::get<vxl::ChildProcess>(s);
  const pid_t stopped_group = stopped_child.pid();
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(::kill(-stopped_group, SIGTERM), 0);
  st = stopped_child.wait();
  ASSERT_TRUE(st);
  EXPECT_EQ(st->signal, SIGTERM);
  EXPECT_TRUE(eventually([&] { return ::kill(-stopped_group, 0) != 0; }));
}

// A program that cannot be started is an error of spawn_process, except
// under the watcher (end_with_launcher), whose shell starts it: there it is
// the child's exit status 127.
TEST(SpawnProcess, AMissingProgramIsAnErrorOrUnderTheWatcherStatus127) {
  vxl::Command c;
  c.program = (test_dir("missing_program") / "no-such-program").string();
  c.in = c.out = c.err = vxl::Stdio::Null;
  const auto plain = vxl::spawn_process_code(c);
  ASSERT_TRUE(std::holds_alternative<std::error_code>(plain));
  EXPECT_EQ(std::get<std::error_code>(plain), std::errc::no_such_file_or_directory);

  c.end_with_launcher = true;
  auto guarded = vxl::spawn_process(c);
  ASSERT_TRUE(std::holds_alternative<vxl::ChildProcess>(guarded));
  const auto st = std::get<vxl::ChildProcess>(guarded).wait();
  ASSERT_TRUE(st);
  EXPECT_TRUE(st->exited);
  EXPECT_EQ(st->code, 127);
}

TEST(SpawnProcess, WorkingFolderEnvironmentAndRedirections) {
  const fs::path dir = test_dir("redirect");
  // Working folder and an environment value that replaces an inherited one.
  setenv("VXR_TEST_VALUE", "old", 1);
  vxl::Command c = sh("pwd; echo \"$VXR_TEST_VALUE\"; cat");
  c.cwd = dir;
  c.env = {{"VXR_TEST_VALUE", "new"}};
  auto [out, st] = run(c);
  EXPECT_EQ(out, fs::canonical(dir).string() + "\nnew\n");
  EXPECT_TRUE(st.success());

  // Standard error on the very pipe of standard output, in order.
  vxl::Command both = sh("echo a; echo b >&2; echo c");
  both.err = vxl::Stdio::SameAsStdout;
  EXPECT_EQ(run(both).first, "a\nb\nc\n");

  // Standard error into a file of the caller.
  const int log = ::open((dir / "err.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(log, 0);
  vxl::Command to_file = sh("echo out; echo err >&2");
  to_file.err = vxl::Stdio::Fd;
  to_file.err_fd = log;
  EXPECT_EQ(run(to_file).first, "out\n");
  ::close(log);
  EXPECT_EQ(slurp(dir / "err.log"), "err\n");
}

TEST(SpawnProcess, ExitStatusSignalAndMissingProgram) {
  auto [out1, exited] = run(sh("exit 7"));
  EXPECT_TRUE(exited.exited);
  EXPECT_EQ(exited.code, 7);
  EXPECT_FALSE(exited.success());
  auto [out2, killed] = run(sh("kill -9 $$"));
  EXPECT_FALSE(killed.exited);
  EXPECT_EQ(killed.signal, 9);

  vxl::Command missing;
  missing.program = "vxr-no-such-program";
  auto r = vxl::spawn_process(missing);
  ASSERT_TRUE(std::holds_alternative<std::string>(r));
  // The system's description alone: callers put the program where they want it.
  EXPECT_EQ(std::get<std::string>(r), "No such file or directory");
}

TEST(SpawnProcess, NewProcessGroupExistsOnReturn) {
  vxl::Command c;
  c.program = "sleep";
  c.args = {"30"};
  c.new_process_group = true;
  auto r = vxl::spawn_process(c);
  auto& child = std::get<vxl::ChildProcess>(r);
  // No delay: the group is there as soon as the pid is known.
  EXPECT_EQ(::getpgid(child.pid()), child.pid());
  ASSERT_EQ(::kill(-child.pid(), SIGTERM), 0);
  auto st = child.wait();
  ASSERT_TRUE(st);
  EXPECT_EQ(st->signal, SIGTERM);
}

// The launcher's pipe ends never reach another child.
TEST(SpawnProcess, PipesAreCloseOnExec) {
  const std::string list = "ls /proc/self/fd | sort -n | tr '\\n' ' '";
  const std::string before = run(sh(list)).first;
  vxl::Command holder;
  holder.program = "sleep";
  holder.args = {"30"};
  holder.in = vxl::Stdio::Pipe;
  holder.out = vxl::Stdio::Pipe;
  holder.err = vxl::Stdio::Pipe;
  auto r = vxl::spawn_process(holder);
  auto& held = std::get<vxl::ChildProcess>(r);
  for (int fd : {held.stdin_fd(), held.stdout_fd(), held.stderr_fd()}) {
    ASSERT_GE(fd, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
  }
  // A second child sees no more descriptors than one started before.
  EXPECT_EQ(run(sh(list)).first, before);
  ::kill(held.pid(), SIGKILL);
  held.wait();
}

// A child dropped without waiting is reaped anyway.
TEST(SpawnProcess, DroppedChildLeavesNoZombie) {
  pid_t pid;
  {
    auto r = vxl::spawn_process(sh("exit 0"));
    pid = std::get<vxl::ChildProcess>(r).pid();
  }
  bool gone = false;
  for (int i = 0; i < 2000 && !gone; ++i) {
    // Once reaped, the pid is no longer our child.
    gone = ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

// A bounded wait for the end: no answer while the child runs, an answer as
// soon as it ends (long before the limit), and the child still to reap.
TEST(SpawnProcess, WaitEndedForWakesAtTheEnd) {
  auto r = vxl::spawn_process(sh("sleep 60"));
  auto& child = std::get<vxl::ChildProcess>(r);
  EXPECT_FALSE(child.wait_ended_for(50ms));
  std::thread killer([pid = child.pid()] {
    std::this_thread::sleep_for(200ms);
    ::kill(pid, SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(child.wait_ended_for(50s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 40s);
  killer.join();
  const auto status = child.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGTERM);
}

TEST(OutputLines, SplittingTrimmingAndInvalidBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"CRLF line ends", "one\r\ntwo\r\n", {"one", "two"}},
      {"empty and blank lines dropped", "\n\n  \t\nx\n \r\n", {"x"}},
      {"leading blanks kept", "  indented  \n", {"  indented"}},
      {"no final line feed", "a\nb", {"a", "b"}},
      {"Unicode blanks trimmed", "x\xC2\xA0\xE3\x80\x80\n", {"x"}},
      {"invalid bytes replaced", "a\xFF" "b\xC3\n", {"a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}},
      {"truncated sequence before the line feed", "\xE2\x82\n", {"\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.bytes), c.lines) << c.what;
}

// Carriage-return progress without line feeds is passed on in bounded
// pieces; nothing is lost and no character is split.
TEST(OutputLines, EndlessLineComesInBoundedPieces) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += "é" + std::to_string(i % 10) + "%\r";
  const auto lines = lines_of(bytes + "\n", 1000);
  ASSERT_GT(lines.size(), 5u);
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(l.size(), 1000u);
    EXPECT_EQ(vxl::to_text_lossy(l), l);
    EXPECT_EQ(l.find("\xEF\xBF\xBD"), std::string::npos);
    joined += l;
  }
  // Each piece lost only its trailing carriage return.
  std::string expected = bytes;
  std::erase(expected, '\r');
  std::erase(joined, '\r');
  EXPECT_EQ(joined, expected);
}

// A file a child writes, followed as it grows: each step appends bytes (as
// the child does, through the very descriptor it shares) and reads what
// they completed; the end passes on what is left.
TEST(FollowedFile, LinesAsTheFileGrows) {
  struct Step {
    std::string bytes;
    std::optional<std::vector<std::string>> read;  // what a read right after passes on; none: no read
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> at_end;
  };
  using Lines = std::vector<std::string>;
  const std::vector<Case> cases = {
      {"a line waits for its line feed", {{"abc", Lines{}}, {"def\nxy", Lines{"abcdef"}}}, {"xy"}},
      {"a last line without line feed", {{"one\n", Lines{"one"}}, {"last", Lines{}}}, {"last"}},
      {"a character cut between writes", {{"\xC3", Lines{}}, {"\xA9t\xC3\xA9\n", Lines{"\xC3\xA9t\xC3\xA9"}}}, {}},
      {"blank lines and carriage returns", {{"a\r\n\n  \n", Lines{"a"}}, {"\r\n", Lines{}}}, {}},
      {"written after the last read", {{"x\n", Lines{"x"}}, {"y\nz", std::nullopt}}, {"y", "z"}},
  };
  const fs::path dir = test_dir("followed");
  for (const auto& c : cases) {
    std::error_code ec;
    const int fd = vxl::open_game_log(dir, ec);
    ASSERT_GE(fd, 0) << ec.message();
    const int writer = ::dup(fd);
    vxl::FollowedFile file(fd);
    Lines got;
    const auto add = [&](std::string l) { got.push_back(std::move(l)); };
    std::string written;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      ASSERT_EQ(::write(writer, step.bytes.data(), step.bytes.size()), static_cast<ssize_t>(step.bytes.size()));
      written += step.bytes;
      if (!step.read) continue;
      got.clear();
      file.read_added(add);
      EXPECT_EQ(got, *step.read) << c.what << ", step " << i;
    }
    got.clear();
    file.finish(add);
    EXPECT_EQ(got, c.at_end) << c.what;
    // Reading moved nothing the writer shares: every byte is in the file,
    // in order.
    EXPECT_EQ(slurp(dir / "pellam.log"), written) << c.what;
    ::close(writer);
  }
  fs::remove_all(dir);
}

// Each start keeps the run before as pellam.1.log; the one before that
// goes. A link at either name is moved or replaced as a link, never
// written through; the game of a run moved away writes on into its file.
TEST(FollowedFile, GameLogKeepsTheRunBefore) {
  const fs::path base = test_dir("game_log"), dir = base / "logs";
  std::error_code ec;
  int first = vxl::open_game_log(dir, ec);  // the folder is made
  ASSERT_GE(first, 0) << ec.message();
  ASSERT_EQ(::write(first, "run 1\n", 6), 6);
  int second = vxl::open_game_log(dir, ec);
  ASSERT_GE(second, 0) << ec.message();
  ASSERT_EQ(::write(first, "run 1 again\n", 12), 12);  // still playing
  ASSERT_EQ(::write(second, "run 2\n", 6), 6);
  EXPECT_EQ(slurp(dir / "pellam.1.log"), "run 1\nrun 1 again\n");
  EXPECT_EQ(slurp(dir / "pellam.log"), "run 2\n");
  ::close(first);
  ::close(second);

  // A link planted at the name: the file it names is left alone.
  const fs::path outside = base / "outside.txt";
  std::ofstream(outside) << "keep\n";
  fs::remove(dir / "pellam.log");
  fs::create_symlink(outside, dir / "pellam.log");
  int third = vxl::open_game_log(dir, ec);
  ASSERT_GE(third, 0) << ec.message();
  ASSERT_EQ(::write(third, "run 3\n", 6), 6);
  ::close(third);
  EXPECT_EQ(slurp(outside), "keep\n");
  EXPECT_TRUE(fs::is_symlink(dir / "pellam.1.log"));
  EXPECT_FALSE(fs::is_symlink(dir / "pellam.log"));
  EXPECT_EQ(slurp(dir / "pellam.log"), "run 3\n");

  // A folder that cannot be moved aside: the system's error, no file.
  fs::remove(dir / "pellam.1.log");
  std::ofstream(dir / "pellam.1.log") << "older\n";
  fs::remove(dir / "pellam.log");
  fs::create_directories(dir / "pellam.log" / "inside");
  EXPECT_EQ(vxl::open_game_log(dir, ec), -1);
  EXPECT_EQ(ec, std::errc::file_exists);
  EXPECT_EQ(slurp(dir / "pellam.1.log"), "older\n");
  fs::remove_all(base);
}

TEST(TextHelpers, LossyAndTrim) {
  EXPECT_EQ(vxl::to_text_lossy("plain é ü"), "plain é ü");
  // Surrogates and overlong forms are invalid; each maximal bad prefix
  // becomes one replacement character.
  EXPECT_EQ(vxl::to_text_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(vxl::to_text_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(vxl::to_text_lossy("\xF0\x9F\x98"), "\xEF\xBF\xBD");
  EXPECT_EQ(vxl::trim_ws(" \t\u00a0mid dle\r\n"), "mid dle");
  EXPECT_EQ(vxl::trim_ws("   "), "");
}

// The two kinds of white space: the ASCII kind takes no other for white
// space; neither takes bytes that are not text, nor a cut sequence.
TEST(TextHelpers, TrimKinds) {
  struct Case {
    std::string_view text, unicode, ascii;
  } cases[] = {
      {" \t\n\v\f\rx y\r\n", "x y", "x y"},
      {"\xC2\xA0x\xE3\x80\x80", "x", "\xC2\xA0x\xE3\x80\x80"},
      {" \xC2\x85x\xE2\x80\xA8 ", "x", "\xC2\x85x\xE2\x80\xA8"},
      {" \xA0x\xC2 ", "\xA0x\xC2", "\xA0x\xC2"},
      {" \xE3\x80 ", "\xE3\x80", "\xE3\x80"},
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
      {"\xC2\xA0 \xC2\xA0", "", "\xC2\xA0 \xC2\xA0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vxl::trim_ws(c.text), c.unicode) << c.text;
    EXPECT_EQ(vxl::trim_ws(c.text, vxl::WhiteSpace::Ascii), c.ascii) << c.text;
  }
  EXPECT_EQ(vxl::trim_end_ws(" \xC2\xA0x\xC2\xA0 ", vxl::WhiteSpace::Ascii), " \xC2\xA0x\xC2\xA0");
}

TEST(ShellQuote, QuotesEveryTextAndSurvivesTheShell) {
  EXPECT_EQ(vxl::shell_quote(""), "''");
  EXPECT_EQ(vxl::shell_quote("plain"), "'plain'");
  EXPECT_EQ(vxl::shell_quote("it's"), "'it'\\''s'");
  EXPECT_EQ(vxl::shell_quote("a'b'c"), "'a'\\''b'\\''c'");
  for (std::string text : {"", "it's", "''", "$HOME `id` $(id) \\ \" ; & | > <", "new\nline", "-n", "*"}) {
    auto [out, st] = run(sh("printf '%s' " + vxl::shell_quote(text)));
    EXPECT_EQ(out, text);
  }
}
