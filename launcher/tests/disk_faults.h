// Stand-ins for a disk that misbehaves: a small tmpfs of the test's own
// (another file system than the build tree, for the trash, and a disk that
// can be filled up, for writers), and a cap on the size of the files the
// process writes (as `ulimit -f`), which needs no mount. Mounting needs the
// right to mount; a test that cannot get one skips with a message.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vxl_test {

class ScopedTmpfs {
 public:
  // Mounts a tmpfs at `dir` (made when missing) with the mount options given
  // ("size=64k", "nr_inodes=4", …).
  ScopedTmpfs(const std::filesystem::path& dir, const std::string& options) : dir_(dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted_ = true;
    else
      why_ = std::strerror(errno);
  }
  ~ScopedTmpfs() {
    // Lazy: a file a failed test left open must not keep the mount.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  // Why the mount failed, for the skip message.
  const std::string& why() const { return why_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string why_;
};

// Skips the running test when the tmpfs could not be mounted.
#define VXL_SKIP_UNLESS_MOUNTED(tmpfs)                                                              \
  do {                                                                                              \
    if (!(tmpfs).mounted())                                                                         \
      GTEST_SKIP() << "cannot mount a tmpfs here (" << (tmpfs).why() << "): needs the right to mount"; \
  } while (0)

// While it lives, no file of the process may grow past `bytes`: a write
// past it fails with EFBIG (the signal that would end the process instead is
// ignored meanwhile).
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = old_;
    capped.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &capped);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_signal_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_signal_ = SIG_DFL;
};

// Writes `file` until the file system holding it has no byte left.
inline void fill_up(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const std::vector<char> block(4096, 'f');
  for (;;) {
    const ssize_t n = ::write(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  ::close(fd);
}

}  // namespace vxl_test
