// A small tmpfs that a test mounts to stand in for a disk that fills up.
// Mounting needs root (or the right capability): a test that cannot mount
// skips with `why_not()`.
#pragma once

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "disk_faults.h"

namespace vxl_test {

class SmallDisk {
 public:
  // Mounts a tmpfs of `pages` memory pages on `dir` (created when missing).
  SmallDisk(const std::filesystem::path& dir, std::size_t pages)
      : tmpfs_(dir, "size=" + std::to_string(pages * page_size()) + ",mode=0755") {}

  bool mounted() const { return tmpfs_.mounted(); }
  std::string why_not() const {
    return "cannot mount a tmpfs on " + dir().string() + " (" + tmpfs_.why() + "): the full-disk cases need root";
  }
  const std::filesystem::path& dir() const { return tmpfs_.dir(); }

  // tmpfs counts its room in memory pages: a file of one byte takes one.
  static std::size_t page_size() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

  std::size_t free_pages() const {
    struct statvfs st {};
    if (::statvfs(dir().c_str(), &st) != 0) return 0;
    return static_cast<std::size_t>(st.f_bavail) * st.f_frsize / page_size();
  }

  // Empties the disk.
  void clear() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir(), ec)) std::filesystem::remove_all(e.path(), ec);
  }

  // Fills the disk with a file of its own (".filler", at its top) until
  // exactly `pages` pages are free; false when fewer are free already.
  bool leave_free(std::size_t pages) const {
    const std::filesystem::path filler = dir() / ".filler";
    ::unlink(filler.c_str());
    const std::size_t free = free_pages();
    if (free < pages) return false;
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> page(page_size(), 'f');
    bool ok = true;
    for (std::size_t i = 0; ok && i < free - pages; ++i)
      ok = ::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size());
    ok = ::close(fd) == 0 && ok;
    return ok && free_pages() == pages;
  }

 private:
  ScopedTmpfs tmpfs_;
};

}  // namespace vxl_test
