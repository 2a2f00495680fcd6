// The real launcher window under a private Xvfb, for tests: start a program
// with an argument list and an environment, read the control trace the test
// build writes each frame, click a control with xdotool by its label, take a
// screenshot.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vxl_test {

namespace xfs = std::filesystem;
using namespace std::chrono_literals;

inline std::string read_text(const xfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The environment of this process with some variables replaced or removed.
inline std::vector<std::string> environment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const std::string key = kv.substr(0, kv.find('='));
    if (!changes.contains(key)) env.push_back(kv);
  }
  for (const auto& [k, v] : changes)
    if (v) env.push_back(k + "=" + *v);
  return env;
}

// Starts a program with an argument list; standard output and error go to
// the given files (or the null device). -1 when it cannot start.
inline pid_t spawn_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const xfs::path& cwd, const xfs::path& out, const xfs::path& err) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Exit status, or -1 when it did not end in time (then it is killed).
inline int wait_for_exit(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// Runs a short helper program and returns its standard output ("" when it
// fails).
inline std::string run_capture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                               const xfs::path& dir) {
  const xfs::path out = dir / "capture.out";
  const pid_t pid = spawn_program(argv, env, dir, out, "/dev/null");
  if (pid < 0 || wait_for_exit(pid, 30s) != 0) return {};
  return read_text(out);
}

// A private X server on a display number it picks itself.
class Xvfb {
 public:
  explicit Xvfb(const xfs::path& dir, const std::string& screen = "2400x1400x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                          "-nolisten",     "tcp",        nullptr};
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number.push_back(ch);
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Whether a region of a picture holds a colour within `tolerance` of
// (r, g, b) on every channel (anti-aliased text rarely has its exact colour).
inline bool region_has_colour(const xfs::path& png, int x, int y, int w, int h, int r, int g, int b,
                              const std::vector<std::string>& env, const xfs::path& dir, int tolerance = 24) {
  const std::string colours = run_capture({"/usr/bin/convert", png.string(), "-crop",
                                           std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                                               std::to_string(y),
                                           "+repage", "-unique-colors", "txt:"},
                                          env, dir);
  for (std::size_t at = colours.find('#'); at != std::string::npos; at = colours.find('#', at + 1)) {
    unsigned cr = 0, cg = 0, cb = 0;
    if (std::sscanf(colours.c_str() + at, "#%02X%02X%02X", &cr, &cg, &cb) != 3) continue;
    if (std::abs(int(cr) - r) <= tolerance && std::abs(int(cg) - g) <= tolerance && std::abs(int(cb) - b) <= tolerance)
      return true;
  }
  return false;
}

// One control of a frame of the real window, as the test build writes it.
struct TracedControl {
  std::string kind, label;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool enabled = true, active = false;
};

struct TracedFrame {
  std::uint64_t number = 0;
  std::vector<TracedControl> controls;
  const TracedControl* find(const std::string& label, std::size_t index = 0) const {
    for (const auto& c : controls)
      if (c.label == label && index-- == 0) return &c;
    return nullptr;
  }
};

inline TracedFrame parse_trace(const std::string& text) {
  TracedFrame f;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      cells.push_back(line.substr(start, tab - start));
    cells.push_back(line.substr(start));
    if (cells.size() == 2 && cells[0] == "frame") f.number = std::stoull(cells[1]);
    if (cells.size() != 8) continue;
    f.controls.push_back(TracedControl{cells[0], cells[1], std::stof(cells[2]), std::stof(cells[3]),
                                       std::stof(cells[4]), std::stof(cells[5]), cells[6] == "1",
                                       cells[7] == "1"});
  }
  return f;
}

// The test build of the launcher running in a private Xvfb, writing its
// control trace. `env` adds to (or removes from) the test's environment.
class LauncherWindow {
 public:
  LauncherWindow(const xfs::path& program, const xfs::path& dir,
                 std::map<std::string, std::optional<std::string>> env, std::vector<std::string> args = {})
      : dir_(dir), xvfb_(dir) {
    if (xvfb_.display().empty()) return;
    env["DISPLAY"] = xvfb_.display();
    env["WAYLAND_DISPLAY"] = std::nullopt;
    env["SDL_VIDEODRIVER"] = std::nullopt;
    env["VXL_UI_TRACE"] = (dir / "trace.txt").string();
    env_ = environment(env);
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn_program(argv, env_, dir, dir / "out.txt", dir / "err.txt");
  }
  ~LauncherWindow() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      wait_for_exit(pid_, 30s);
    }
  }
  LauncherWindow(const LauncherWindow&) = delete;
  LauncherWindow& operator=(const LauncherWindow&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::vector<std::string>& env() const { return env_; }
  const std::string& display() const { return xvfb_.display(); }

  // The last frame written.
  TracedFrame frame() const { return parse_trace(read_text(dir_ / "trace.txt")); }

  // Waits for a frame after `after` in which `ready` holds; the last frame
  // read when it never comes.
  template <class Pred>
  TracedFrame wait_frame(Pred ready, std::uint64_t after = 0, std::chrono::seconds limit = 90s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    TracedFrame f;
    while (std::chrono::steady_clock::now() < end) {
      f = frame();
      if (f.number > after && ready(f)) return f;
      std::this_thread::sleep_for(100ms);
    }
    return f;
  }

  // The window's top-left corner on the screen.
  std::pair<int, int> origin() const {
    const std::string info = run_capture({"/usr/bin/xwininfo", "-name", "VexwoldRecomp  —  launcher v0.3.1"}, env_, dir_);
    int left = 0, top = 0;
    if (auto p = info.find("Absolute upper-left X:"); p != std::string::npos)
      std::sscanf(info.c_str() + p, "Absolute upper-left X: %d", &left);
    if (auto p = info.find("Absolute upper-left Y:"); p != std::string::npos)
      std::sscanf(info.c_str() + p, "Absolute upper-left Y: %d", &top);
    return {left, top};
  }

  // Moves the real pointer onto the control and clicks it with xdotool.
  // False when the label is not in the last frame.
  bool click(const std::string& label, std::size_t index = 0) const {
    if (!point_at(label, index)) return false;
    run_capture({"/usr/bin/xdotool", "click", "1"}, env_, dir_);
    return true;
  }

  // Moves the real pointer onto the control and clicks it twice, `gap`
  // apart, without moving: a player's double click.
  bool double_click(const std::string& label, std::chrono::milliseconds gap, std::size_t index = 0) const {
    if (!point_at(label, index)) return false;
    run_capture({"/usr/bin/xdotool", "click", "--repeat", "2", "--delay", std::to_string(gap.count()), "1"}, env_,
                dir_);
    return true;
  }

  // The whole screen as a PNG.
  bool screenshot(const xfs::path& png) const {
    run_capture({"/usr/bin/import", "-window", "root", png.string()}, env_, dir_);
    return xfs::exists(png);
  }

 private:
  // The pointer on the centre of the control, seen by the window as a move.
  bool point_at(const std::string& label, std::size_t index) const {
    const TracedFrame f = frame();
    const TracedControl* c = f.find(label, index);
    if (!c) return false;
    const auto [left, top] = origin();
    const int x = left + int((c->x0 + c->x1) * 0.5f);
    const int y = top + int((c->y0 + c->y1) * 0.5f);
    run_capture({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y)}, env_, dir_);
    // Bare Xvfb: SDL takes a lone warp for no motion; a one-pixel move is seen.
    run_capture({"/usr/bin/xdotool", "mousemove_relative", "--", "1", "0"}, env_, dir_);
    std::this_thread::sleep_for(200ms);
    return true;
  }

  xfs::path dir_;
  Xvfb xvfb_;
  std::vector<std::string> env_;
  pid_t pid_ = -1;
};

}  // namespace vxl_test
