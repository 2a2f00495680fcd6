// Outside programs: capturing their output, finding them and the system's
// libraries, the desktop's chooser and default application.
#include "plat_system.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "i18n_reason.h"
#include "plat_process.h"
#include "plat_text.h"

namespace fs = std::filesystem;

namespace vxl {

namespace {

// Valid when the lossy conversion gives the bytes back unchanged.
bool is_utf8(std::string_view s) { return to_text_lossy(s) == s; }

// Reads both pipes to their ends at once, so a child that fills one of them
// never blocks on the other.
void read_both(int out_fd, int err_fd, std::string& out, std::string& err) {
  // poll waits without a time limit; a stream whose read gives end of file or an error gets fd -1,
  // which poll ignores, and the loop ends when both have. A poll failure other than EINTR stops
  // reading, keeping what was read so far.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buf[8192];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
      } else {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      }
    }
  }
}

}  // namespace

std::variant<Captured, std::string> capture_process(const Command& cmd) {
  auto ran = capture_process_code(cmd);
  // Only the wording of the error differs from capture_process_code.
  if (auto* e = std::get_if<std::error_code>(&ran)) return e->message();
  return std::move(std::get<Captured>(ran));
}

std::variant<Captured, std::error_code> capture_process_code(const Command& cmd) {
  // A copy, so the caller's stream choices are overridden without changing `cmd`: input from the
  // null device, both outputs into pipes.
  Command c = cmd;
  c.in = Stdio::Null;
  c.out = Stdio::Pipe;
  c.err = Stdio::Pipe;
  auto started = spawn_process_code(c);
  if (auto* e = std::get_if<std::error_code>(&started)) return *e;
  auto& child = std::get<ChildProcess>(started);
  Captured r;
  // Both pipes are drained before wait(); waiting first could leave the child blocked on a full
  // pipe and never ending.
  read_both(child.stdout_fd(), child.stderr_fd(), r.out, r.err);
  r.status = child.wait();
  return r;
}

std::optional<std::string> run_capture_bytes(const Command& cmd) {
  auto ran = capture_process(cmd);
  auto* r = std::get_if<Captured>(&ran);
  // No answer unless the child started, was reaped and exited with 0.
  if (!r || !r->status || !r->status->success()) return std::nullopt;
  std::string answer(trim_ws(r->out));
  // Even on success: an output of only spaces and an error stream of "usage" give "usage".
  if (answer.empty()) answer = std::string(trim_ws(r->err));
  return answer;
}

std::optional<std::string> run_capture(const Command& cmd) {
  // Trimming skips bytes that are not text, so trimming first and
  // converting after gives the text trimmed.
  auto answer = run_capture_bytes(cmd);
  if (!answer) return std::nullopt;
  return to_text_lossy(*answer);
}

bool in_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  // An unset PATH, or one that is not UTF-8, finds nothing.
  if (!path || !is_utf8(path)) return false;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    // "/usr/bin::/bin" checks /usr/bin then /bin; the text after the last colon is an entry too. A
    // failed check counts as not found.
    if (!entry.empty()) {
      std::error_code ec;
      if (fs::is_regular_file(fs::path(entry) / fs::path(name), ec)) return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

std::optional<std::string> pick_path_dialog(bool pick_file, const std::string& title) {
  const char* home = std::getenv("HOME");
  // Only kdialog is given this start folder.
  const std::string start = home ? std::string(home) + "/" : std::string("/");
  Command c;
  // zenity is preferred when both choosers exist.
  if (in_path("zenity")) {
    c.program = "zenity";
    c.args = {"--file-selection", "--title", title};
    if (pick_file)
      c.args.insert(c.args.end(), {"--file-filter", "ISO | *.iso *.ISO", "--file-filter", "* | *"});
    else
      c.args.push_back("--directory");
  } else if (in_path("kdialog")) {
    c.program = "kdialog";
    c.args = {"--title", title};
    if (pick_file)
      c.args.insert(c.args.end(), {"--getopenfilename", start, "*.iso *.ISO"});
    else
      c.args.insert(c.args.end(), {"--getexistingdirectory", start});
  } else {
    return std::nullopt;
  }
  auto answer = run_capture_bytes(c);
  // A chooser that does not exit with 0, or gives an empty answer, gives none.
  if (!answer || answer->empty()) return std::nullopt;
  return answer;
}

std::optional<std::string> lib_install_command() {
  // The first package manager found wins, in this order; the text is for a shell, with the dnf and
  // zypper names quoted for it.
  if (in_path("apt-get")) return "apt-get update && apt-get install -y libsdl2-2.0-0 libgl1";
  if (in_path("dnf")) return "dnf install -y 'libSDL2-2.0.so.0()(64bit)' 'libGL.so.1()(64bit)'";
  if (in_path("zypper"))
    return "zypper --non-interactive install 'libSDL2-2.0.so.0()(64bit)' 'libGL.so.1()(64bit)'";
  if (in_path("pacman")) return "pacman -S --needed --noconfirm sdl2 libglvnd";
  return std::nullopt;
}

bool is_managed_install() {
  const char* v = std::getenv("CORVANE");
  // Only exactly "1" counts.
  return v && std::string_view(v) == "1";
}

bool has_library(std::string_view name) {
  static constexpr const char* kFolders[] = {"/usr/lib",
                                             "/usr/lib64",
                                             "/lib",
                                             "/lib64",
                                             "/usr/lib/x86_64-linux-gnu",
                                             "/lib/x86_64-linux-gnu",
                                             "/usr/lib/aarch64-linux-gnu",
                                             "/lib/aarch64-linux-gnu",
                                             "/usr/local/lib"};
  for (const char* folder : kFolders) {
    std::error_code ec;
    // exists, so any kind of entry at the name counts, not only a regular file.
    if (fs::exists(fs::path(folder) / fs::path(name), ec)) return true;
  }
  Command c;
  c.program = "sh";
  // The second ldconfig runs only when the first fails, covering one not found through PATH.
  c.args = {"-c", "ldconfig -p 2>/dev/null || /sbin/ldconfig -p"};
  const auto answer = run_capture(c);
  // A substring match on the whole listing, so a name that begins a longer entry counts too.
  return answer && answer->find(name) != std::string::npos;
}

namespace {

constexpr std::string_view kOpener = "xdg-open";

Command opener_command(const std::string& target) {
  Command c;
  c.program = std::string(kOpener);
  c.args = {target};
  // All three streams null, so the opener never writes to the launcher's terminal.
  c.in = c.out = c.err = Stdio::Null;
  return c;
}

SystemWhy opener_not_started(const std::error_code& ec) {
  // The log text is "xdg-open : " followed by the system's message.
  return {std::string(kOpener) + " : " + ec.message(), program_start_said(kOpener, ec)};
}

// xdg-open's own statuses: 2 the target is missing, 3 nothing on this
// desktop can open it.
SystemWhy opener_failed(int code) {
  const std::string text = std::string(kOpener) + " : code " + std::to_string(code);
  const auto head = [] { return Said().about(std::string(kOpener)); };
  // The log text is e.g. "xdg-open : code 3"; codes other than 2 and 3 go to program_code_said.
  if (code == 2)
    return {text, head().then(reason_said(std::make_error_code(std::errc::no_such_file_or_directory)))};
  if (code == 3) return {text, head().text("aucune application pour l'ouvrir", "no application to open it")};
  return {text, program_code_said(kOpener, code)};
}

}  // namespace

std::optional<SystemWhy> open_path_checked(const std::string& target, int grace_ms) {
  auto started = spawn_process_code(opener_command(target));
  if (auto* e = std::get_if<std::error_code>(&started)) return opener_not_started(*e);
  auto& child = std::get<ChildProcess>(started);
  // The opener either hands the target over and ends, or fails at once; on
  // a bare desktop it may stay with the program it started, which is no
  // failure either.
  for (int waited = 0; waited < grace_ms; waited += 20) {
    if (child.has_ended()) {
      const auto status = child.wait();
      if (status && status->success()) return std::nullopt;
      // A non-zero exit is worded by its code; a child ended by a signal or not waited for gets a
      // reason that names only the opener.
      if (status && status->exited) return opener_failed(status->code);
      return SystemWhy{std::string(kOpener), Said().value(std::string(kOpener))};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Still running after the grace: none, and the dropped child goes to the reaper.
  return std::nullopt;
}

std::optional<SystemWhy> open_path(const std::string& target) {
  // Not waited for: dropping the child hands it to a reaper.
  auto started = spawn_process_code(opener_command(target));
  if (auto* e = std::get_if<std::error_code>(&started)) return opener_not_started(*e);
  return std::nullopt;
}

std::optional<SystemWhy> open_folder(const std::filesystem::path& dir) {
  std::error_code ec;
  // An existing folder is no error here.
  std::filesystem::create_directories(dir, ec);
  if (ec)
    return SystemWhy{dir.string() + " : " + ec.message(), Said().about(dir.string()).then(reason_said(ec))};
  return open_path(dir.string());
}

}  // namespace vxl
