#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "plat.h"

namespace vxl {

namespace {

std::error_code errno_code() { return std::error_code(errno, std::generic_category()); }

// Reads `fd` to its end into `out`, which may not grow past `cap`.
template <typename Bytes>
bool read_to_end(int fd, std::size_t size_hint, std::size_t cap, Bytes& out, std::error_code& ec) {
  // A file that grows past its cap stops being read one byte after it.
  out.resize(size_hint + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (used > cap) {
        ec = std::make_error_code(std::errc::file_too_large);
        return false;
      }
      out.resize(std::min(std::max<std::size_t>(used * 2, 4096), cap + 1));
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
  if (used > cap) {
    ec = std::make_error_code(std::errc::file_too_large);
    return false;
  }
  out.resize(used);
  return true;
}

template <typename Bytes>
std::optional<Bytes> read_capped(const std::filesystem::path& path, std::size_t cap, std::error_code& ec) {
  const int fd = open_regular_file(path, ec);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  const std::size_t hint = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  Bytes out;
  bool ok = hint <= cap;
  if (!ok) ec = std::make_error_code(std::errc::file_too_large);
  ok = ok && read_to_end(fd, hint, cap, out, ec);
  ::close(fd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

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
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ec = std::make_error_code(std::errc::not_supported);
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::size_t cap,
                                                         std::error_code& ec) {
  return read_capped<std::vector<std::uint8_t>>(path, cap, ec);
}

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::size_t cap) {
  std::error_code ec;
  return read_file_bytes(path, cap, ec);
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::size_t cap) {
  std::error_code ec;
  return read_capped<std::string>(file, cap, ec);
}

}  // namespace vxl
