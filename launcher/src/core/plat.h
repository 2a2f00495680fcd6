// The launcher's reach into the desktop and the system: child processes, the
// file chooser, the trash, zipping, mounting a CD image, local dates. Every
// helper starts an outside program instead of linking a library, and reports
// failure only through its result (none, false, or why as a SystemWhy).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "file_bytes.h"
#include "i18n_said.h"

namespace vxl {

// Why a step of the system failed: in the system's words (for the log),
// and with its reason kept as a value for a line of the window, worded in
// the player's language when drawn (i18n_reason.h).
struct SystemWhy {
  std::string text;
  Said said;
};

// ---- Child processes -------------------------------------------------------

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
// program is reported here, not as an exit status).
std::variant<ChildProcess, std::string> spawn_process(const Command& cmd);
// The same with the system's error as a value, for a line that words it in
// the player's language (no_such_file_or_directory: the program is missing).
std::variant<ChildProcess, std::error_code> spawn_process_code(const Command& cmd);

// Calls `line` for every line read from `fd` up to end of file or a read
// error: split at line feeds, invalid UTF-8 replaced, trailing white space
// removed, empty results skipped. A line longer than `max_line` bytes is
// passed on in pieces, so a child printing carriage-return progress cannot
// grow memory without end. Does not close `fd`.
void for_each_output_line(int fd, const std::function<void(std::string)>& line,
                          std::size_t max_line = 64 * 1024);

// ---- Text ------------------------------------------------------------------

// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string to_text_lossy(std::string_view bytes);
// The size in bytes of the control character (C0, DEL or C1) that starts at
// byte `at` of UTF-8 text, or 0 when none does.
std::size_t control_char_size(std::string_view text, std::size_t at);
// What white space is: Unicode's White_Space, or the six ASCII ones (space,
// tab, line feed, vertical tab, form feed, carriage return) where any other
// is part of the text (launcher.ini, mod.ini, a child's progress lines).
enum class WhiteSpace : std::uint8_t { Unicode, Ascii };
// White space removed at the end / at both ends. Bytes that are not UTF-8
// text are never taken for white space.
std::string_view trim_end_ws(std::string_view text, WhiteSpace kind = WhiteSpace::Unicode);
std::string_view trim_ws(std::string_view text, WhiteSpace kind = WhiteSpace::Unicode);

// The text between single quotes, each inner quote written '\'' .
std::string shell_quote(std::string_view text);
// A path as one quoted word that the program given it cannot take for an
// option or a keyword ("-x", "nogen"): a relative path comes as "./path".
std::string shell_quote_path(const std::filesystem::path& path);

// ---- Outside files ---------------------------------------------------------

// Caps of the files the launcher reads from the data, mods and game folders,
// by format; a file past its cap reads as unreadable. Pictures have theirs
// beside their readers (art.h).
inline constexpr std::size_t kSmallFileCap = std::size_t{1} << 20;  // ini files, reports, stamps, the saves index
inline constexpr std::size_t kGameExeCap = std::size_t{64} << 20;   // PELLAM.EXE, INTRO.EXE (a few MB on the CD)

// Every file of those folders is opened and read through the shared
// readers of file_bytes.h, regular files only (FileKind::Regular).
using vxr::open_regular_file;
using vxr::read_file_bytes;
using vxr::read_whole_file;

// ---- Whole files -----------------------------------------------------------

// Replaces `target` with a file holding `bytes`, all at once: written under
// a name of this writer's own beside it (no other thread or process shares
// it), flushed to disk, renamed over the target, and the folder flushed
// too. A reader, or another writer, meets the old file or the new one,
// never a mix or a cut; an existing target's permissions carry over. On a
// failure before the rename (a full disk, a missing folder, a folder at the
// target's name) the temporary is removed and the target is as it was. The
// system's error, else none; one from flushing the folder comes after the
// rename: the new file is in place but may not outlive a power cut.
std::error_code replace_file(const std::filesystem::path& target, std::string_view bytes);
std::error_code replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// An exclusive lock on a folder for the life of the object, shared by the
// launcher's threads and processes (not by the engine): writers that read a
// file of the folder, change it and replace it take turns, so none writes
// back a file another has replaced meanwhile. A folder that cannot be opened
// gives no lock, and the caller goes on without one.
class FolderLock {
 public:
  // Waits as long as another holder keeps the lock.
  explicit FolderLock(const std::filesystem::path& folder);
  // Waits at most `limit` (zero: not at all); `on_wait` is called once,
  // when the lock is first found held by another. When the limit passes
  // first, nothing is held and busy() says so.
  FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds limit,
             const std::function<void()>& on_wait = {});
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Another holder kept the lock for the whole of the limit: the caller
  // must not go on as if it held it.
  bool busy() const noexcept { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

// ---- Temporaries -----------------------------------------------------------

// Files and folders under construction sit beside their final name under a
// hidden name of their maker's own: "." + name + ".tmp-<process id>-<n>",
// n counted by the process. A maker that is killed leaves them behind; the
// next writer removes those of processes that no longer run.

// A fresh such name beside `target` for this process.
std::filesystem::path temp_name_beside(const std::filesystem::path& target);

// The process id in a temporary's name; none for any other name. With `of`,
// only a temporary of the file or folder named `of`.
std::optional<long> temp_owner(std::string_view name, std::string_view of = {});

// Removes from `folder` (not below it) the temporaries, files or folders
// with what they hold, whose process no longer runs; with `of`, only those
// of the name `of`. Never one of this process. What cannot be removed stays.
void remove_dead_temporaries(const std::filesystem::path& folder, std::string_view of = {});

// Flushes the folder's entries (names made, renamed, removed) to disk; a file
// system that cannot flush a folder needs not, and is no error.
std::error_code sync_folder(const std::filesystem::path& folder);

// ---- Helpers ---------------------------------------------------------------

// Gives `to` the access and modification times of `from`, nanoseconds
// included: a copy keeps the date its source shows.
std::error_code copy_file_times(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether the path is a regular file, or a folder (links followed); false
// when it cannot be looked at.
bool is_regular(const std::filesystem::path& p);
bool is_dir(const std::filesystem::path& p);

// Calls `visit` for each entry of the folder, in the system's order and
// without walking into sub-folders, until `visit` returns false or the
// listing fails. The error that stopped the listing (the folder could not
// be opened or read on), else none.
std::error_code for_each_dir_entry(const std::filesystem::path& folder,
                                   const std::function<bool(const std::filesystem::directory_entry&)>& visit);
// The values `read` gives for the folder's entries, in the system's order;
// an entry it gives none for is left out, and so is all past a listing error.
template <class Read>
auto read_dir_entries(const std::filesystem::path& folder, Read read) {
  std::vector<typename std::invoke_result_t<Read&, const std::filesystem::directory_entry&>::value_type> out;
  for_each_dir_entry(folder, [&](const std::filesystem::directory_entry& entry) {
    if (auto v = read(entry)) out.push_back(std::move(*v));
    return true;
  });
  return out;
}

// What a command printed and how it ended.
struct Captured {
  std::optional<ExitStatus> status;  // none when it could not be waited for
  std::string out;
  std::string err;
};

// Runs the command to its end with standard input from the null device and
// both output streams read together (so neither can fill up and stall the
// child). The error text when it cannot start.
std::variant<Captured, std::string> capture_process(const Command& cmd);
std::variant<Captured, std::error_code> capture_process_code(const Command& cmd);

// Runs the command to its end (standard input from the null device) and
// returns its standard output as text, trimmed; its standard error when the
// output is empty. None when it cannot start or does not exit with 0.
std::optional<std::string> run_capture(const Command& cmd);
// The same with the bytes as the command printed them, not made into text:
// for an answer that names a file, whose name need not be text.
std::optional<std::string> run_capture_bytes(const Command& cmd);

// A regular file named `name` in some entry of PATH (not checked for being
// executable); empty entries are skipped.
bool in_path(std::string_view name);

// The desktop's file chooser (zenity, else kdialog): a `.iso` file when
// `pick_file`, else a folder. None when cancelled or when no chooser exists.
// The path comes as the chooser gave its bytes: one that is not text is for
// the caller to refuse (path_text_refusal), never turned into another name.
std::optional<std::string> pick_path_dialog(bool pick_file, const std::string& title);

// The distribution's command that installs SDL2 and OpenGL, as a shell text.
std::optional<std::string> lib_install_command();

// The launcher runs inside a managed installation (CORVANE=1).
bool is_managed_install();

// The shared library is in a standard folder or listed by `ldconfig -p`.
bool has_library(std::string_view name);

// Why a zip was not made: a short reason for a result line, and every line
// the programs wrote (their error output is the launcher's log's, never its
// own standard error).
struct ZipFailure {
  std::string reason;
  Said said;  // the reason for the window
  std::vector<std::string> output;
};

// Zips the folder's content into `zip` (zip, else python3 -m zipfile).
// None when `zip` is a regular file afterwards.
std::optional<ZipFailure> zip_dir(const std::filesystem::path& folder, const std::filesystem::path& zip);

// Opens a file, folder or web address in the desktop's default application;
// returns at once, without waiting for the opener. Why the opener could not
// start (xdg-open not installed), else none.
std::optional<SystemWhy> open_path(const std::string& target);
// Makes the folder first when it is missing, then opens it the same way:
// why the folder could not be made or the opener not started, else none.
std::optional<SystemWhy> open_folder(const std::filesystem::path& dir);

// The same, saying whether it could: none when the opener started and did
// not fail within `grace_ms` (it may go on running with the program it
// started), else why not.
std::optional<SystemWhy> open_path_checked(const std::string& target, int grace_ms = 2000);

// Moves the item to the desktop trash (gio, else the freedesktop layout by
// hand). None when nothing exists at the path afterwards; else why it stayed
// where it was (a reason of the program's own or the system's, after the
// trash folder that refused it).
std::optional<SystemWhy> move_to_trash(const std::filesystem::path& path);

// The home trash: $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash.
std::optional<std::filesystem::path> trash_dir();

// One trash folder (files/, info/). The home trash's records give absolute
// paths; those of a trash at the top of another file system give paths from
// that top (`top`), as that trash's convention asks.
struct TrashFolder {
  std::filesystem::path dir;
  std::optional<std::filesystem::path> top;
};

// The trash folders that may take the item, in the order to try: the home
// trash when the item is on its file system; else, at the top of the item's
// own file system, .Trash/<uid> when .Trash is a real folder with the sticky
// bit, then .Trash-<uid>. None without a home trash, or when the item's
// folder cannot be looked at.
std::vector<TrashFolder> trash_folders_for(const std::filesystem::path& item,
                                           const std::optional<std::filesystem::path>& home_trash);

// The hand-made move into one trash folder (made when missing): its record
// info/<name>.trashinfo first, then the item to files/<name>; a move that
// fails takes its record back. None when nothing exists at the path
// afterwards, else why not.
std::optional<SystemWhy> trash_by_hand(const std::filesystem::path& path, const TrashFolder& trash);

// A path as the trash's Path= key writes it: percent-encoded except for
// unreserved characters and "/".
std::string trash_path_encode(std::string_view path);

// Why an image could not be mounted (a fixed text, French / English).
struct MountError {
  std::string text;
};
// Mounts a CD image read-only (losetup, udisksctl, findmnt); the mount folder.
std::variant<std::filesystem::path, MountError> mount_iso(const std::filesystem::path& iso);
// The parsing steps of mount_iso, apart for testing.
std::optional<std::string> loop_device_from_losetup(std::string_view answer);
std::optional<std::string> loop_device_from_udisks(std::string_view answer);
std::variant<std::filesystem::path, MountError> mount_folder_from_udisks(std::string_view answer);

// Minutes to add to local time to get UTC; computed once (`date +%z`).
std::int32_t utc_offset_minutes();
// The offset of a `date +%z` answer ("+0200" gives -120).
std::int32_t parse_utc_offset(std::string_view answer);
// "dd/mm/yyyy hh:mm", or with seconds "yyyy-mm-dd_hh-mm-ss", local time.
std::string format_local_time(std::int64_t unix_seconds, bool with_seconds);
std::string format_time_with_offset(std::int64_t unix_seconds, bool with_seconds,
                                    std::int32_t offset_minutes);

// The running program's own path, read once when the program starts
// (/proc/self/exe names another file once the program has been moved away).
const std::optional<std::filesystem::path>& program_path();

}  // namespace vxl
