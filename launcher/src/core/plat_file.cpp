#include "plat_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <string>
#include <system_error>

#include "plat_temp.h"

namespace vxl {

namespace {

std::error_code errno_code() { return std::error_code(errno, std::generic_category()); }

// Writes all of `bytes` to `fd`.
std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_code();
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// A new file beside `target` under a temporary name of this process's own
// (temp_name_beside). A name left by a crashed process with the same id is
// passed over.
int create_temp_beside(const std::filesystem::path& target, mode_t mode, std::filesystem::path& tmp,
                       std::error_code& ec) {
  for (int tries = 0; tries < 100; ++tries) {
    tmp = temp_name_beside(target);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  ec = errno_code();
  return -1;
}

}  // namespace

std::error_code replace_file(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // A writer killed before its rename left its temporary: the next one
  // removes it.
  remove_dead_temporaries(folder, target.filename().string());
  struct stat old {};
  const bool had_target = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::filesystem::path tmp;
  std::error_code ec;
  const int fd = create_temp_beside(target, 0666, tmp, ec);
  if (fd < 0) return ec;
  // The player's own permissions on the file stay.
  if (had_target && ::fchmod(fd, old.st_mode & 07777) != 0) ec = errno_code();
  if (!ec) ec = write_all(fd, bytes);
  if (!ec && ::fsync(fd) != 0) ec = errno_code();
  if (::close(fd) != 0 && !ec) ec = errno_code();
  if (!ec && ::rename(tmp.c_str(), target.c_str()) != 0) ec = errno_code();
  if (ec) {
    ::unlink(tmp.c_str());
    return ec;
  }
  // The rename itself reaches the disk with the folder.
  return sync_folder(folder);
}

std::error_code replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  return replace_file(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno_code();
  std::error_code ec;
  // EINVAL: a file system that cannot flush a folder, and needs not.
  if (::fsync(dir) != 0 && errno != EINVAL) ec = errno_code();
  ::close(dir);
  return ec;
}

FolderLock::FolderLock(const std::filesystem::path& folder)
    : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

FolderLock::FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds limit,
                       const std::function<void()>& on_wait)
    : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool told = false;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;
    if (!told && on_wait) on_wait();
    told = true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      busy_ = true;
      break;
    }
    // A holder's turn is short (a listing, one action): polling keeps the
    // limit exact without a timer signal.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(20), deadline - now));
  }
  ::close(fd_);
  fd_ = -1;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool is_regular(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

bool is_dir(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

std::error_code for_each_dir_entry(const std::filesystem::path& folder,
                                   const std::function<bool(const std::filesystem::directory_entry&)>& visit) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (!visit(*it)) break;
  return ec;
}

std::error_code copy_file_times(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return errno_code();
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) return errno_code();
  return {};
}

}  // namespace vxl
