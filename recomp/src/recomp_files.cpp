#include "recomp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "text_checks.h"

namespace vxr {

std::string file_error(const std::filesystem::path& path, int err) {
  return path.string() + " : " + std::generic_category().message(err);
}

namespace {

// A read or write of `path` failed: the error (errno's), with the file closed.
Error close_on_error(int fd, const std::filesystem::path& path) {
  const int err = errno;
  ::close(fd);
  return error(file_error(path, err));
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error(file_error(path, errno));
  // Sized from the file once and read straight into place; a file that grows
  // meanwhile is read on to its end.
  std::vector<std::uint8_t> out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(std::max<std::size_t>(out.size() * 2, std::size_t{1} << 16));
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return close_on_error(fd, path);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(used);
  return out;
}

Result<std::string> read_file_text(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::move(bytes).take_error();
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return error(file_error(path, EILSEQ));
  return text;
}

Status write_file(const std::filesystem::path& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return error(file_error(path, errno));
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return close_on_error(fd, path);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return error(file_error(path, errno));
  return {};
}

}  // namespace vxr
