#include "file_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "text_checks.h"

namespace vxr {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempMark = ".tmp-";

// Buffer of a copy: large enough that system calls do not dominate.
constexpr std::size_t kCopyChunk = 256 * 1024;

// Fresh temporary names tried before giving up: names taken by leftovers
// (or by anything else) are passed over.
constexpr int kTempTries = 100;

// Rounds of overwrite_file: the name may be freed or taken again between
// its two opens.
constexpr int kOverwriteRounds = 3;

// Every new file is made by this one open: only when nothing holds the name
// (a link at it is not followed). `access`: O_WRONLY, or O_RDWR | O_APPEND
// for a log.
int create_exclusive(const fs::path& path, mode_t mode, int access = O_WRONLY) {
  return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
}

// The one flush to disk. `lenient`: EINVAL, a file system that cannot flush
// this one and needs not, is no error.
std::error_code flush(int fd, bool lenient) {
  if (::fsync(fd) == 0 || (lenient && errno == EINVAL)) return {};
  return errno_code();
}

// Fills the new file `fd`, at `path`, and closes it: given its mode first
// when one is given, flushed when asked. On a failure the file is removed.
std::error_code fill_new_file(int fd, const fs::path& path, std::optional<mode_t> mode,
                              std::string_view bytes, Flush flushed) {
  std::error_code ec;
  if (mode && ::fchmod(fd, *mode) != 0) ec = errno_code();
  if (!ec) ec = write_all(fd, bytes);
  if (!ec && flushed == Flush::Yes) ec = flush(fd, false);
  if (::close(fd) != 0 && !ec) ec = errno_code();
  if (ec) ::unlink(path.c_str());
  return ec;
}

// A new file beside `target` under a temporary name of this process's own.
// A name already taken (a leftover of a crashed process with the same id,
// or anything put there) is passed over and left alone.
int create_temp_beside(const fs::path& target, mode_t mode, fs::path& tmp, std::error_code& ec) {
  for (int tries = 0; tries < kTempTries; ++tries) {
    tmp = temp_name_beside(target);
    const int fd = create_exclusive(tmp, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  ec = errno_code();
  return -1;
}

// Renames the finished file `tmp`, made by the caller, to `target` (over it
// with `replace`, else never over anything); a failed rename removes `tmp`.
// The folder is flushed when asked.
std::error_code rename_into_place(const fs::path& tmp, const fs::path& target, bool replace, Flush flushed) {
  std::error_code ec;
  if (replace) {
    if (::rename(tmp.c_str(), target.c_str()) != 0) ec = errno_code();
  } else {
    ec = rename_no_replace(tmp, target);
  }
  if (ec) {
    ::unlink(tmp.c_str());
    return ec;
  }
  // The rename itself reaches the disk with the folder.
  return flushed == Flush::Yes ? sync_folder(target.parent_path()) : std::error_code();
}

// An open descriptor, closed when it goes out of scope.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes and reports the close's own failure (a late write error).
  int close_checked() {
    const int r = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// The source of a copy, a regular file, opened, with its status in `st`.
int open_source(const fs::path& src, struct stat& st, std::error_code& ec) {
  const int fd = open_regular_file(src, ec);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    ec = errno_code();
    ::close(fd);
    return -1;
  }
  return fd;
}

// The bytes of the open file `in` (of status `st`) into `out`, a new file
// this writer made at `to`, which is then closed: with the source's
// permissions and dates, flushed. Each write's own error is kept:
// std::filesystem::copy_file turns a write cut short by a full disk into a
// bare input/output error. On a failure the new file is removed.
std::error_code copy_into_new(int in, const struct stat& st, int out_fd, const fs::path& to) {
  OpenFile out(out_fd);
  const auto copied = [&]() -> std::error_code {
    std::vector<char> buf(kCopyChunk);
    for (;;) {
      const ssize_t n = ::read(in, buf.data(), buf.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno_code();
      }
      if (n == 0) break;
      if (auto ec = write_all(out.get(), buf.data(), static_cast<std::size_t>(n))) return ec;
    }
    // The source's permissions, where the file system keeps them; a copy
    // is not refused for want of them.
    (void)::fchmod(out.get(), st.st_mode & 0777);
    // The copy's date is the source's (a save's card shows it, and PLAY
    // resumes on the newest save by it).
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.get(), times) != 0) return errno_code();
    // On the disk before any name shows it, and before its source may go.
    if (auto ec = flush(out.get(), false)) return ec;
    // A file system that writes late reports a full disk here.
    if (out.close_checked() != 0) return errno_code();
    return {};
  };
  const std::error_code ec = copied();
  if (ec) {
    out.close_checked();
    ::unlink(to.c_str());
  }
  return ec;
}

}  // namespace

std::error_code errno_code() { return std::error_code(errno, std::generic_category()); }

bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

fs::path temp_name_beside(const fs::path& target) {
  static std::atomic<std::uint64_t> count{0};
  return target.parent_path() / ("." + target.filename().string() + std::string(kTempMark) +
                                 std::to_string(::getpid()) + "-" + std::to_string(count.fetch_add(1)));
}

std::optional<long> temp_owner(std::string_view name, std::string_view of) {
  if (!name.starts_with('.')) return std::nullopt;
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  if (!of.empty() && name.substr(1, mark - 1) != of) return std::nullopt;
  const std::string_view rest = name.substr(mark + kTempMark.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto pid = parse_u32(rest.substr(0, dash));
  if (!pid || !parse_u32(rest.substr(dash + 1))) return std::nullopt;
  return static_cast<long>(*pid);
}

std::error_code write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_code();
    if (n == 0) return std::make_error_code(std::errc::io_error);
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

std::error_code sync_folder(const fs::path& folder) {
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno_code();
  const std::error_code ec = flush(dir, true);
  ::close(dir);
  return ec;
}

std::error_code sync_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno_code();
  const std::error_code ec = flush(fd, true);
  ::close(fd);
  return ec;
}

std::error_code write_whole(const fs::path& target, std::string_view bytes, Flush flushed) {
  struct stat old {};
  const bool had_target = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  fs::path tmp;
  std::error_code ec;
  const int fd = create_temp_beside(target, 0666, tmp, ec);
  if (fd < 0) return ec;
  // The player's own permissions on the file stay.
  const std::optional<mode_t> mode = had_target ? std::optional<mode_t>(old.st_mode & 07777) : std::nullopt;
  if (auto fill = fill_new_file(fd, tmp, mode, bytes, flushed)) return fill;
  return rename_into_place(tmp, target, true, flushed);
}

std::error_code move_into_place(const fs::path& tmp, const fs::path& target, bool replace) {
  return rename_into_place(tmp, target, replace, Flush::Yes);
}

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return std::error_code(err, std::generic_category());
  // File systems without the flag: the name is claimed first, by a hard link
  // for a file, by an empty folder (which a rename may replace) for a folder.
  struct stat st {};
  if (::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (::mkdir(to.c_str(), 0700) != 0) return errno_code();
    if (::rename(from.c_str(), to.c_str()) != 0) {
      const std::error_code ec = errno_code();
      ::rmdir(to.c_str());
      return ec;
    }
    return {};
  }
  if (::link(from.c_str(), to.c_str()) != 0) return errno_code();
  ::unlink(from.c_str());
  return {};
}

std::error_code move_no_replace(const fs::path& from, const fs::path& to) {
  if (auto ec = rename_no_replace(from, to)) return ec;
  return sync_folder(to.parent_path());
}

std::error_code copy_file_times(const fs::path& from, const fs::path& to) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return errno_code();
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return errno_code();
  return {};
}

std::error_code copy_file_flushed(const fs::path& src, const fs::path& to) {
  struct stat st {};
  std::error_code ec;
  OpenFile in(open_source(src, st, ec));
  if (!in.ok()) return ec;
  const int out = create_exclusive(to, 0600);
  if (out < 0) return errno_code();
  return copy_into_new(in.get(), st, out, to);
}

std::error_code copy_whole(const fs::path& src, const fs::path& dst, bool replace) {
  struct stat st {};
  std::error_code ec;
  OpenFile in(open_source(src, st, ec));
  if (!in.ok()) return ec;
  fs::path tmp;
  const int out = create_temp_beside(dst, 0600, tmp, ec);
  if (out < 0) return ec;
  if (auto copied = copy_into_new(in.get(), st, out, tmp)) return copied;
  return move_into_place(tmp, dst, replace);
}

std::error_code create_new_file(const fs::path& path, std::string_view bytes, Flush flushed) {
  const int fd = create_exclusive(path, 0666);
  if (fd < 0) return errno_code();
  return fill_new_file(fd, path, std::nullopt, bytes, flushed);
}

int create_new_log(const fs::path& path, std::error_code& ec) {
  const int fd = create_exclusive(path, 0666, O_RDWR | O_APPEND);
  ec = fd < 0 ? errno_code() : std::error_code();
  return fd;
}

std::error_code overwrite_file(const fs::path& path, std::string_view bytes, mode_t mode) {
  for (int round = 0; round < kOverwriteRounds; ++round) {
    const int fd = create_exclusive(path, mode);
    if (fd >= 0) return fill_new_file(fd, path, std::nullopt, bytes, Flush::No);
    if (errno != EEXIST) return errno_code();
    OpenFile old(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (old.ok()) {
      if (auto ec = write_all(old.get(), bytes)) return ec;
      if (old.close_checked() != 0) return errno_code();
      return {};
    }
    if (errno == ENOENT) continue;
    if (errno != ELOOP) return errno_code();
    // A link holds the name (it made the exclusive open fail): the output
    // takes its place, made beside it and renamed over the link itself.
    fs::path tmp;
    std::error_code ec;
    const int made = create_temp_beside(path, mode, tmp, ec);
    if (made < 0) return ec;
    if (auto fill = fill_new_file(made, tmp, std::nullopt, bytes, Flush::No)) return fill;
    return rename_into_place(tmp, path, true, Flush::No);
  }
  return std::make_error_code(std::errc::no_such_file_or_directory);
}

}  // namespace vxr
