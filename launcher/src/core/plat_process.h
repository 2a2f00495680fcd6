// Child processes: the command to start (an argument list, never a shell
// text), the started child and how it ended, and a child's output read line
// by line. Failure comes back in the result: the system's error as its text
// (spawn_process) or as an std::error_code (spawn_process_code; a program
// started under the watcher of end_with_launcher that cannot start ends
// with status 127 instead), none from
// ChildProcess::wait when the child could not be waited for; a read error
// ends for_each_output_line as end of file does.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace vxl {

// Where one of a child's standard streams goes.
enum class Stdio {
  Inherit,       // the launcher's own stream
  Null,          // the null device
  Pipe,          // a new pipe; the launcher's end is returned in ChildProcess
  SameAsStdout,  // standard error only: the very stream standard output gets
  Fd,            // a descriptor of the caller (Command::*_fd, e.g. a log file);
                 // the null device when that is -1
};

// A program to start: an argument list, never a shell text (put a value
// into a shell text only through shell_quote).
struct Command {
  std::string program;  // looked up in PATH when it holds no "/"
  std::vector<std::string> args;
  std::optional<std::filesystem::path> cwd;
  // Added to (or replacing in) the launcher's own environment.
  std::vector<std::pair<std::string, std::string>> env;
  Stdio in = Stdio::Null;
  Stdio out = Stdio::Inherit;
  Stdio err = Stdio::Inherit;
  int out_fd = -1;  // for Stdio::Fd; the caller keeps ownership
  int err_fd = -1;
  // Start in a new process group whose id is the child's pid; the group
  // exists before spawn_process returns, so it can be signalled at once.
  bool new_process_group = false;
  // The child's whole process group ends when the launcher does, however
  // it ends (SIGKILL included): work the launcher waits for must not run on
  // without it. A small shell watcher joins the group (implies
  // new_process_group) and holds one end of a socket whose other end only
  // the launcher has; end of file there, without the word that the child
  // was reaped, makes it send SIGTERM to the group, then SIGKILL a second
  // later. The program is then started by that shell (`exec`): one that
  // cannot be started ends with status 127 instead of an error here.
  bool end_with_launcher = false;
};

// How a child ended.
struct ExitStatus {
  bool exited = false;  // ended normally with `code`
  int code = 0;
  int signal = 0;  // the signal that ended it, when not `exited`
  bool success() const { return exited && code == 0; }
};

// A started child. Pipe ends are close-on-exec, so no other child of the
// launcher ever holds them open. Dropping a child that was not waited for
// hands it to a reaper thread: no zombie is left behind.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // The launcher's ends of the pipes asked for; -1 when none. take_* hands
  // ownership (and the duty to close) to the caller.
  int stdin_fd() const { return in_; }
  int stdout_fd() const { return out_; }
  int stderr_fd() const { return err_; }
  int take_stdin();
  int take_stdout();
  int take_stderr();

  // Blocks until the child has ended, without reaping it: its pid (and its
  // process group) cannot be reused until wait() below.
  void wait_ended();
  // Whether the child has ended, without waiting or reaping it.
  bool has_ended();
  // Waits at most `limit` for the child to end, without reaping it;
  // whether it has ended. Wakes as soon as it ends.
  bool wait_ended_for(std::chrono::milliseconds limit);
  // Reaps the child; nullopt when it could not be waited for.
  std::optional<ExitStatus> wait();

 private:
  friend std::variant<ChildProcess, std::error_code> spawn_process_code(const Command& cmd);
  void release();
  pid_t pid_ = 0;
  int in_ = -1, out_ = -1, err_ = -1;
  // The launcher's end of the watcher's socket (end_with_launcher): told
  // that the child was reaped, then closed.
  int guard_ = -1;
  bool reaped_ = true;
};

// Starts the command; the error text is the system's description (a missing
// program is reported here, not as an exit status), except with
// end_with_launcher, where the watcher's shell starts the program: one that
// cannot be started ends with status 127 (126 when it is not executable).
std::variant<ChildProcess, std::string> spawn_process(const Command& cmd);
// The same with the system's error as a value, for a line that words it in
// the player's language (no_such_file_or_directory: the program is missing).
std::variant<ChildProcess, std::error_code> spawn_process_code(const Command& cmd);

using LineSink = std::function<void(std::string)>;

// A child's output cut into lines as its bytes come: split at line feeds,
// invalid UTF-8 replaced, trailing white space removed, empty results
// skipped. A line longer than `max_line` bytes is passed on in pieces, so a
// child printing carriage-return progress cannot grow memory without end.
class OutputLines {
 public:
  explicit OutputLines(std::size_t max_line = 64 * 1024);
  // Passes on every line the bytes complete; the rest waits for more.
  void feed(std::string_view bytes, const LineSink& line);
  // The output has ended: a last line without its line feed is passed on.
  void finish(const LineSink& line);

 private:
  static void emit(std::string_view bytes, const LineSink& line);
  std::size_t max_line_;
  std::string pending_;
};

// Calls `line` for every line read from `fd` up to end of file or a read
// error, cut as OutputLines does. Does not close `fd`.
void for_each_output_line(int fd, const LineSink& line, std::size_t max_line = 64 * 1024);

}  // namespace vxl
