// Helpers the three import readers share: file handles, progress
// accounting and error texts (their writes go through vxr::write_all).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "copie.h"
#include "file_write.h"

namespace vxl::copie {

// Buffer for streamed reads and writes: large enough that system calls do
// not dominate, small enough to stay in cache.
inline constexpr std::size_t kChunk = 256 * 1024;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes and reports the close's own failure (a late write error).
  int close_checked() {
    int r = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return r;
  }

 private:
  int fd_ = -1;
};

inline std::string errno_text(int e) { return std::generic_category().message(e); }

inline ImportError io_errno(const std::string& what, int e) {
  return ImportError::io(what.empty() ? errno_text(e) : what + ": " + errno_text(e));
}

// Reads exactly n bytes at an offset; false on error or end of file (errno 0
// for a short file).
inline bool pread_all(int fd, void* data, std::size_t n, std::uint64_t off) {
  auto* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, static_cast<off_t>(off));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) {
      errno = 0;
      return false;
    }
    p += r;
    n -= static_cast<std::size_t>(r);
    off += static_cast<std::uint64_t>(r);
  }
  return true;
}

// Creates (truncating) an output file for writing. Not the shared writer's
// exclusive creation: the import fills a fresh folder of its own, written
// while it is built and moved into place whole; a link at the name is never
// followed all the same (the open fails).
inline Fd create_output(const std::filesystem::path& p) {
  return Fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
}

// Bytes done over bytes to write, announced before each file.
struct Progress {
  const CopyProgress& callback;
  std::uint64_t total = 0;
  std::uint64_t done = 0;

  void announce(const std::string& name) const {
    if (!callback) return;
    double t = total == 0 ? 1.0 : static_cast<double>(total);
    callback(name, static_cast<float>(static_cast<double>(done) / t));
  }
};

inline std::optional<ImportError> make_dirs(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  if (ec) return ImportError::io(p.string() + ": " + ec.message());
  return std::nullopt;
}

// Text with invalid UTF-8 sequences replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

std::optional<ImportError> import_folder(const std::filesystem::path& source, const std::filesystem::path& dest,
                                         const CopyProgress& progress);
std::optional<ImportError> import_iso(int fd, std::uint32_t sector_size, std::uint32_t data_offset,
                                      const std::filesystem::path& dest, const CopyProgress& progress);
std::optional<ImportError> import_zip(int fd, const std::filesystem::path& dest, const CopyProgress& progress);

}  // namespace vxl::copie
