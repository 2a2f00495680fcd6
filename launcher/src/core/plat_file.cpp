/*
 * Carries out the header's file steps on POSIX. Whole-file replacement first sweeps up temporaries
 * that killed writers left, then hands off to the shared writer. Folder locks rest on flock() over
 * a descriptor of the folder itself, so a lock lasts exactly as long as fd_ stays open. Path
 * checks and listings use the error_code overloads of std::filesystem, so none of them throws.
 */
#include "plat_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "file_write.h"
#include "plat_temp.h"

namespace vxl {

std::error_code replace_file(const std::filesystem::path& target, std::string_view bytes) {
  // A writer killed before its rename left its temporary: the next one
  // removes it.
  remove_dead_temporaries(target.has_parent_path() ? target.parent_path() : ".", target.filename().string());
  return vxr::write_whole(target, bytes);
}

std::error_code replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  // The byte span is viewed as chars over the same memory, so both overloads take one path.
  return replace_file(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

FolderLock::FolderLock(const std::filesystem::path& folder)
    : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    // EINTR retries the blocking wait; any other error closes the descriptor, so fd_ is -1 and
    // nothing is held.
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
    // Only EWOULDBLOCK means another holder; any other error gives up without setting busy_.
    if (errno != EWOULDBLOCK) break;
    if (!told && on_wait) on_wait();
    told = true;
    const auto now = std::chrono::steady_clock::now();
    // With a zero limit the first refusal already meets the deadline, so on_wait runs once and
    // busy_ is set without any sleep.
    if (now >= deadline) {
      busy_ = true;
      break;
    }
    // A holder's turn is short (a listing, one action): polling keeps the
    // limit exact without a timer signal.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(20), deadline - now));
  }
  ::close(fd_);
  // Reached only after an error or a timeout, so the object ends up holding nothing.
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
  // Errors from opening and from each increment land in ec and end the loop.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (!visit(*it)) break;
  return ec;
}

}  // namespace vxl
