/*
 * Reads a whole file into memory, either as a byte vector or as a string, and refuses any file
 * longer than a cap. read_capped opens the path through open_for_reading and takes a size hint
 * from fstat when the descriptor is a regular file. It then has read_to_end read until the system
 * reports the end, and closes the descriptor on every path out. The public functions differ only
 * in their result type, their FileKind and whether the caller sees the error.
 */
#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "file_write.h"

namespace vxr {

namespace {

// Regular goes through open_regular_file's checks. Any opens whatever the path names, and the only
// error reported is the system's own from the open.
int open_for_reading(const std::filesystem::path& path, FileKind kind, std::error_code& ec) {
  if (kind == FileKind::Regular) return open_regular_file(path, ec);
  ec.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ec = errno_code();
  return fd;
}

// Reads `fd` to its end into `out`, which may not grow past `cap`.
template <typename Bytes>
bool read_to_end(int fd, std::size_t size_hint, std::size_t cap, Bytes& out, std::error_code& ec) {
  // A file that grows past its cap stops being read one byte after it.
  const std::size_t limit = cap == kNoFileCap ? cap : cap + 1;
  // One byte of room past the hint means the end is only seen as a read returning 0. For example,
  // with a hint of 10 the buffer holds 11; a file of 10 bytes reads 10, then 0, and is trimmed
  // back to 10.
  out.resize(size_hint + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (used > cap) {
        ec = std::make_error_code(std::errc::file_too_large);
        return false;
      }
      // Doubling, at least 4096 bytes, never past cap + 1. For example, with a cap of 5000 and
      // 4097 bytes used, the buffer becomes min(8194, 5001) = 5001, and filling it trips the check
      // above.
      out.resize(std::min(std::max<std::size_t>(used * 2, 4096), limit));
    }
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = errno_code();
      return false;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  // The buffer can reach cap + 1 bytes and then meet the end, which leaves the loop without the
  // check above.
  if (used > cap) {
    ec = std::make_error_code(std::errc::file_too_large);
    return false;
  }
  out.resize(used);
  return true;
}

template <typename Bytes>
std::optional<Bytes> read_capped(const std::filesystem::path& path, std::size_t cap, FileKind kind,
                                 std::error_code& ec) {
  const int fd = open_for_reading(path, kind, ec);
  if (fd < 0) return std::nullopt;
  // Sized from the file once and read straight into place.
  struct stat st {};
  // Pipes and files that report no size give 0, and the buffer then grows from the read itself.
  const std::size_t hint =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  Bytes out;
  // A file whose stated size is already past the cap is refused before any read.
  bool ok = hint <= cap;
  if (!ok) ec = std::make_error_code(std::errc::file_too_large);
  ok = ok && read_to_end(fd, hint, cap, out, ec);
  ::close(fd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

int open_regular_file(const std::filesystem::path& path, std::error_code& ec) {
  ec.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    ec = errno_code();
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ec = std::make_error_code(std::errc::not_supported);
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    ec = errno_code();
    return -1;
  }
  // The path may name something else by the time of the open, so the opened descriptor is checked
  // too.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ec = std::make_error_code(std::errc::not_supported);
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::size_t cap,
                                                         std::error_code& ec, FileKind kind) {
  return read_capped<std::vector<std::uint8_t>>(path, cap, kind, ec);
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::size_t cap) {
  std::error_code ec;
  // Reads a regular file only, and the error is dropped.
  return read_file_bytes(path, cap, ec);
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::size_t cap) {
  std::error_code ec;
  return read_capped<std::string>(file, cap, FileKind::Regular, ec);
}

}  // namespace vxr
