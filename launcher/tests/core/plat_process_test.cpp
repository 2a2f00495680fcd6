// Child processes and their output as text: redirections, process groups,
// close-on-exec pipes, reaping, line splitting and shell quoting.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plat.h"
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

}  // namespace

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
