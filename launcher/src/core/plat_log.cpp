#include "plat_log.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "file_write.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// Two launchers starting a game at the same moment take each other's new
// file away at most this many times.
constexpr int kCreateTries = 3;

}  // namespace

int open_game_log(const fs::path& folder, std::error_code& ec) {
  ec.clear();
  fs::create_directories(folder, ec);
  if (ec) return -1;
  const fs::path log = folder / kGameLogName;
  for (int tries = 0; tries < kCreateTries; ++tries) {
    // The rename moves a link as itself, never what it points to.
    std::error_code ignored;
    fs::rename(log, folder / kPreviousGameLogName, ignored);
    const int fd = vxr::create_new_log(log, ec);
    if (fd >= 0 || ec != std::errc::file_exists) return fd;
  }
  return -1;
}

FollowedFile::FollowedFile(int fd, std::size_t max_line) : fd_(fd), lines_(max_line) {}

FollowedFile::~FollowedFile() {
  if (fd_ >= 0) ::close(fd_);
}

FollowedFile::FollowedFile(FollowedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), offset_(other.offset_), lines_(std::move(other.lines_)) {}

FollowedFile& FollowedFile::operator=(FollowedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    offset_ = other.offset_;
    lines_ = std::move(other.lines_);
  }
  return *this;
}

void FollowedFile::read_added(const LineSink& line) {
  if (fd_ < 0) return;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::pread(fd_, buf, sizeof buf, offset_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    offset_ += n;
    lines_.feed(std::string_view(buf, static_cast<std::size_t>(n)), line);
  }
}

void FollowedFile::finish(const LineSink& line) {
  read_added(line);
  lines_.finish(line);
}

}  // namespace vxl
