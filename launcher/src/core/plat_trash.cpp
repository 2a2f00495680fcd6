// Moving files to the desktop trash: gio, else the freedesktop.org layout
// (files/<name> and info/<name>.trashinfo) written by hand.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "plat.h"

namespace fs = std::filesystem;

namespace vxl {

namespace {

bool write_new_file(const fs::path& path, const std::string& content) {
  // O_EXCL: a record that appeared meanwhile is never overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::string_view rest(content);
  bool ok = true;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n <= 0) {
      ok = false;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

bool exists_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

bool taken(const fs::path& trash, const std::string& candidate) {
  std::error_code ec;
  // symlink_status: a dangling link in files/ still takes the name.
  return fs::exists(fs::symlink_status(trash / "files" / candidate, ec)) ||
         fs::exists(fs::symlink_status(trash / "info" / (candidate + ".trashinfo"), ec));
}

}  // namespace

std::string trash_path_encode(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<fs::path> trash_dir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return fs::path(data) / "Trash";
  const char* home = std::getenv("HOME");
  if (home) return fs::path(home) / ".local" / "share" / "Trash";
  return std::nullopt;
}

bool trash_by_hand(const fs::path& path, const fs::path& trash) {
  std::error_code ec;
  fs::create_directories(trash / "files", ec);
  if (ec) return !exists_follow(path);
  fs::create_directories(trash / "info", ec);
  if (ec) return !exists_follow(path);

  // The last component, ignoring trailing slashes; "." and ".." have none.
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::string name = to_text_lossy(fs::path(text).filename().native());
  if (name.empty() || name == "." || name == ".." || name == "/") return !exists_follow(path);

  std::string candidate = name;
  for (unsigned n = 1; taken(trash, candidate); ++n) candidate = name + "." + std::to_string(n);

  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return !exists_follow(path);

  Command date;
  date.program = "date";
  date.args = {"+%Y-%m-%dT%H:%M:%S"};
  const std::string when = run_capture(date).value_or("");
  const std::string info =
      "[Trash Info]\nPath=" + trash_path_encode(canonical.native()) + "\nDeletionDate=" + when + "\n";
  if (!write_new_file(trash / "info" / (candidate + ".trashinfo"), info)) return !exists_follow(path);

  fs::rename(path, trash / "files" / candidate, ec);
  return !exists_follow(path);
}

bool move_to_trash(const fs::path& path) {
  Command gio;
  gio.program = "gio";
  gio.args = {"trash", path.native()};
  gio.in = gio.out = gio.err = Stdio::Null;
  auto started = spawn_process(gio);
  if (auto* child = std::get_if<ChildProcess>(&started)) {
    const auto status = child->wait();
    if (status && status->success()) return !exists_follow(path);
  }
  const auto trash = trash_dir();
  if (!trash) return !exists_follow(path);
  return trash_by_hand(path, *trash);
}

}  // namespace vxl
