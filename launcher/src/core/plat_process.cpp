// Starting and waiting for child processes. Every descriptor opened here is
// close-on-exec, so a child started later (the game, a chooser, xdg-open)
// never holds another child's pipe open.
#include "plat_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "plat_text.h"

extern char** environ;

namespace vxl {

namespace {

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The launcher's environment with `extra` added or replacing.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    const auto eq = entry.find('=');
    const std::string_view key = entry.substr(0, eq);
    bool replaced = false;
    for (const auto& [k, v] : extra) replaced = replaced || k == key;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
  return env;
}

// Owns the spawn attribute objects and every descriptor that only the child
// needs, releasing them on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  std::vector<int> child_ends;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    for (int fd : child_ends) ::close(fd);
  }
};

std::error_code sys_error(int err) { return std::error_code(err, std::generic_category()); }

// The descriptor the watcher of end_with_launcher finds its socket on.
constexpr int kGuardFd = 3;

// The shell that starts a program under a watcher. The watcher (a subshell,
// in the group, its output away from the child's pipes so it never keeps
// them open) waits for a line on the socket: the launcher writes one once it
// has reaped the child. End of file without it means the launcher is gone:
// the group gets SIGTERM, then SIGKILL. The watcher ignores SIGTERM, so a
// Stop (SIGTERM to the group) leaves it to end the group should the
// launcher die after all. The program itself runs as the group's leader,
// without the socket.
constexpr const char* kGuardScript =
    "(trap '' TERM INT HUP; read -r _ <&3 || { kill -TERM 0; sleep 1; kill -KILL 0; }) "
    "</dev/null >/dev/null 2>&1 &\n"
    "exec \"$0\" \"$@\" 3<&-";

// Tells the watcher that the child was reaped, and closes the socket.
void release_guard(int& fd) {
  if (fd < 0) return;
  while (::send(fd, "\n", 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
  close_fd(fd);
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = other.pid_;
    in_ = other.in_;
    out_ = other.out_;
    err_ = other.err_;
    guard_ = other.guard_;
    reaped_ = other.reaped_;
    other.pid_ = 0;
    other.in_ = other.out_ = other.err_ = other.guard_ = -1;
    other.reaped_ = true;
  }
  return *this;
}

ChildProcess::~ChildProcess() { release(); }

void ChildProcess::release() {
  close_fd(in_);
  close_fd(out_);
  close_fd(err_);
  if (!reaped_ && pid_ > 0) {
    // Nobody waits for this child: a small thread does, so it never
    // lingers as a zombie; its watcher stands until then.
    const pid_t pid = pid_;
    std::thread([pid, guard = std::exchange(guard_, -1)]() mutable {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      release_guard(guard);
    }).detach();
  }
  close_fd(guard_);
  pid_ = 0;
  reaped_ = true;
}

int ChildProcess::take_stdin() { return std::exchange(in_, -1); }
int ChildProcess::take_stdout() { return std::exchange(out_, -1); }
int ChildProcess::take_stderr() { return std::exchange(err_, -1); }

void ChildProcess::wait_ended() {
  if (reaped_ || pid_ <= 0) return;
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

bool ChildProcess::has_ended() {
  if (reaped_ || pid_ <= 0) return true;
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    if (errno != EINTR) return true;
  }
  return info.si_pid != 0;
}

bool ChildProcess::wait_ended_for(std::chrono::milliseconds limit) {
  if (has_ended()) return true;
#ifdef SYS_pidfd_open
  // Readable once the child has ended (close-on-exec by itself).
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    (void)::poll(&p, 1, static_cast<int>(limit.count()));
    ::close(pidfd);
    return has_ended();
  }
#endif
  std::this_thread::sleep_for(limit);
  return has_ended();
}

std::optional<ExitStatus> ChildProcess::wait() {
  if (reaped_ || pid_ <= 0) return std::nullopt;
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  release_guard(guard_);
  if (r != pid_) return std::nullopt;
  ExitStatus st;
  if (WIFEXITED(status)) {
    st.exited = true;
    st.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    st.signal = WTERMSIG(status);
  }
  return st;
}

std::variant<ChildProcess, std::string> spawn_process(const Command& cmd) {
  auto started = spawn_process_code(cmd);
  if (auto* e = std::get_if<std::error_code>(&started)) return e->message();
  return std::move(std::get<ChildProcess>(started));
}

std::variant<ChildProcess, std::error_code> spawn_process_code(const Command& cmd) {
  SpawnSetup s;
  ChildProcess child;
  child.reaped_ = true;

  auto null_for = [&](int target, int flags) {
    posix_spawn_file_actions_addopen(&s.actions, target, "/dev/null", flags, 0);
  };
  auto make_pipe = [&](int target, int& parent_end) -> std::optional<std::error_code> {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return sys_error(errno);
    const bool child_reads = target == 0;
    parent_end = child_reads ? p[1] : p[0];
    const int child_end = child_reads ? p[0] : p[1];
    s.child_ends.push_back(child_end);
    posix_spawn_file_actions_adddup2(&s.actions, child_end, target);
    return std::nullopt;
  };
  auto setup = [&](Stdio how, int target, int fd, int& parent_end) -> std::optional<std::error_code> {
    switch (how) {
      case Stdio::Inherit:
        return std::nullopt;
      case Stdio::Null:
        null_for(target, target == 0 ? O_RDONLY : O_WRONLY);
        return std::nullopt;
      case Stdio::Pipe:
        return make_pipe(target, parent_end);
      case Stdio::SameAsStdout:
        posix_spawn_file_actions_adddup2(&s.actions, 1, target);
        return std::nullopt;
      case Stdio::Fd:
        if (fd < 0) {
          null_for(target, target == 0 ? O_RDONLY : O_WRONLY);
        } else {
          posix_spawn_file_actions_adddup2(&s.actions, fd, target);
        }
        return std::nullopt;
    }
    return std::nullopt;
  };
  if (cmd.in == Stdio::SameAsStdout || cmd.out == Stdio::SameAsStdout)
    return std::make_error_code(std::errc::invalid_argument);
  // Standard output is set up before standard error, which may copy it.
  if (auto e = setup(cmd.in, 0, -1, child.in_)) return *e;
  if (auto e = setup(cmd.out, 1, cmd.out_fd, child.out_)) return *e;
  if (auto e = setup(cmd.err, 2, cmd.err_fd, child.err_)) return *e;
  if (cmd.end_with_launcher) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      const int err = errno;
      close_fd(child.in_);
      close_fd(child.out_);
      close_fd(child.err_);
      return sys_error(err);
    }
    child.guard_ = ends[0];
    // Copied onto the watcher's descriptor after the standard streams, which
    // may come from a descriptor of that number; a copy onto itself would
    // keep it close-on-exec.
    int theirs = ends[1];
    if (theirs == kGuardFd) {
      theirs = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kGuardFd + 1);
      ::close(ends[1]);
    }
    if (theirs < 0) {
      const int err = errno;
      close_fd(child.in_);
      close_fd(child.out_);
      close_fd(child.err_);
      close_fd(child.guard_);
      return sys_error(err);
    }
    s.child_ends.push_back(theirs);
    posix_spawn_file_actions_adddup2(&s.actions, theirs, kGuardFd);
  }
  if (cmd.cwd) posix_spawn_file_actions_addchdir_np(&s.actions, cmd.cwd->c_str());

  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&s.attr, &none);
  // Signals the launcher ignores (SIGPIPE, say) are back to their default.
  posix_spawnattr_setsigdefault(&s.attr, &all);
  if (cmd.new_process_group || cmd.end_with_launcher) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&s.attr, 0);
  }
  posix_spawnattr_setflags(&s.attr, flags);

  std::vector<std::string> args;
  if (cmd.end_with_launcher) args = {"sh", "-c", kGuardScript};
  args.push_back(cmd.program);
  args.insert(args.end(), cmd.args.begin(), cmd.args.end());
  const std::string& program = args.front();
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = child_environment(cmd.env);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  // glibc's posix_spawn returns only once the child has run its set-up and
  // called exec, so the process group already exists and a failed exec is
  // reported here.
  const int rc = program.find('/') == std::string::npos
                     ? ::posix_spawnp(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), envp.data())
                     : ::posix_spawn(&pid, program.c_str(), &s.actions, &s.attr, argv.data(), envp.data());
  if (rc != 0) {
    close_fd(child.in_);
    close_fd(child.out_);
    close_fd(child.err_);
    close_fd(child.guard_);
    return sys_error(rc);
  }
  child.pid_ = pid;
  child.reaped_ = false;
  return child;
}

OutputLines::OutputLines(std::size_t max_line) : max_line_(max_line < 4 ? 4 : max_line) {}

void OutputLines::emit(std::string_view bytes, const LineSink& line) {
  std::string text = to_text_lossy(bytes);
  const std::string_view trimmed = trim_end_ws(text);
  if (!trimmed.empty()) line(std::string(trimmed));
}

void OutputLines::feed(std::string_view chunk, const LineSink& line) {
  while (!chunk.empty()) {
    const auto nl = chunk.find('\n');
    pending_.append(chunk.substr(0, nl));
    chunk = nl == std::string_view::npos ? std::string_view{} : chunk.substr(nl + 1);
    // An endless line is passed on in pieces, cut before a UTF-8
    // continuation byte so no character is split.
    while (pending_.size() > max_line_) {
      std::size_t cut = max_line_;
      for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(pending_[cut]) & 0xC0) == 0x80; ++back)
        --cut;
      if (cut == 0) cut = max_line_;
      emit(std::string_view(pending_).substr(0, cut), line);
      pending_.erase(0, cut);
    }
    if (nl != std::string_view::npos) {
      emit(pending_, line);
      pending_.clear();
    }
  }
}

void OutputLines::finish(const LineSink& line) {
  if (!pending_.empty()) emit(pending_, line);
  pending_.clear();
}

void for_each_output_line(int fd, const LineSink& line, std::size_t max_line) {
  OutputLines lines(max_line);
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines.feed(std::string_view(buf, static_cast<std::size_t>(n)), line);
  }
  lines.finish(line);
}

}  // namespace vxl
