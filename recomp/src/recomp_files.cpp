#include "recomp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "file_bytes.h"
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

Result<std::vector<std::uint8_t>> read_user_file(const std::filesystem::path& path) {
  std::error_code ec;
  auto bytes = read_file_bytes(path, kNoFileCap, ec, FileKind::Any);
  if (!bytes) return error(file_error(path, ec.value()));
  return std::move(*bytes);
}

Result<std::string> read_file_text(const std::filesystem::path& path) {
  auto bytes = read_user_file(path);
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
