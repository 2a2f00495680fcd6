// Steps through a folder's own descriptor, none of them following a link.
#include "plat_folder_fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "file_write.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::error_code flush_fd(int fd) {
  // A file system that cannot flush this one needs not.
  if (::fsync(fd) == 0 || errno == EINVAL) return {};
  return vxr::errno_code();
}

}  // namespace

FolderHandle FolderHandle::open(const fs::path& path, std::error_code& ec) {
  // An empty path opens the working folder.
  const int fd = ::open(path.empty() ? "." : path.c_str(), kFolderFlags);
  // ec is always assigned: a failed open gives an empty handle and the error, and a success clears
  // any earlier error.
  ec = fd < 0 ? vxr::errno_code() : std::error_code();
  return FolderHandle(fd);
}

FolderHandle FolderHandle::open_sub(std::string_view name, std::error_code& ec) const {
  const std::string n(name);
  // O_NOFOLLOW makes a link fail with ELOOP and O_DIRECTORY makes a file fail with ENOTDIR, the
  // two cases remove_tree_at turns into a plain unlink.
  const int fd = ::openat(fd_, n.c_str(), kFolderFlags | O_NOFOLLOW);
  ec = fd < 0 ? vxr::errno_code() : std::error_code();
  return FolderHandle(fd);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  // A self-move does nothing; otherwise the old descriptor is closed first, and the source is left
  // at -1 so its destructor closes nothing.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) ::close(fd_);
}

EntryKind entry_kind(const FolderHandle& folder, std::string_view name) {
  const std::string n(name);
  struct stat st {};
  // A link is looked at as itself, so it reports Other; only a missing name is Absent, and any
  // other error, such as EACCES, is Unknown.
  if (::fstatat(folder.fd(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? EntryKind::Absent : EntryKind::Unknown;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

std::vector<std::string> entry_names(const FolderHandle& folder) {
  std::vector<std::string> names;
  // Reopening through "." gives fdopendir a descriptor of its own to close, leaving the handle's
  // descriptor and its position untouched.
  const int fd = ::openat(folder.fd(), ".", kFolderFlags);
  if (fd < 0) return names;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return names;
  }
  // A readdir error ends the loop like the end of the folder, so a listing cut short returns the
  // names read so far.
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(d);
  return names;
}

std::optional<std::vector<std::uint8_t>> read_file_at(const FolderHandle& folder, std::string_view name,
                                                      std::size_t cap) {
  const std::string n(name);
  // Never through a link, nor waiting on a FIFO.
  const int fd = ::openat(folder.fd(), n.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes;
  struct stat st {};
  // The type and size tested belong to the file actually opened; a size over cap gives none before
  // anything is read.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= cap) {
    bytes.emplace();
    std::uint8_t buf[8192];
    for (;;) {
      const ssize_t got = ::read(fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      // The cap is checked again because the file may grow after fstat: with cap 10 and a first
      // read of 12 bytes, the result is reset to none.
      if (got < 0 || bytes->size() + static_cast<std::size_t>(got) > cap) {
        bytes.reset();
        break;
      }
      // End of file; an empty regular file gives an empty vector, not none.
      if (got == 0) break;
      bytes->insert(bytes->end(), buf, buf + got);
    }
  }
  ::close(fd);
  return bytes;
}

std::error_code rename_at(const FolderHandle& from_folder, std::string_view from, const FolderHandle& to_folder,
                          std::string_view to) {
  const std::string a(from), b(to);
  if (::renameat2(from_folder.fd(), a.c_str(), to_folder.fd(), b.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EINVAL or ENOSYS mean the flag or the call is unsupported; any other error, EEXIST for a taken
  // name included, is returned.
  if (errno != EINVAL && errno != ENOSYS) return vxr::errno_code();
  // File systems without the flag: the new name is claimed by a hard link
  // first (files only: the recovery moves no folder).
  if (::linkat(from_folder.fd(), a.c_str(), to_folder.fd(), b.c_str(), 0) != 0) return vxr::errno_code();
  ::unlinkat(from_folder.fd(), a.c_str(), 0);
  return {};
}

std::error_code replace_file_at(const FolderHandle& folder, std::string_view name,
                                const std::vector<std::uint8_t>& bytes) {
  const std::string target(name);
  std::string tmp;
  int fd = -1;
  // Up to 100 fresh names are tried: O_EXCL makes a taken name fail with EEXIST and move on, while
  // any other error ends at once.
  for (int tries = 0; tries < 100 && fd < 0; ++tries) {
    tmp = vxr::temp_name_beside(fs::path(target)).filename().string();
    fd = ::openat(folder.fd(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno != EEXIST) return vxr::errno_code();
  }
  if (fd < 0) return std::make_error_code(std::errc::file_exists);
  // The player's own permissions on the file stay.
  struct stat old {};
  // Only an existing regular target's mode bits carry over; otherwise the file keeps 0644 as
  // narrowed by the umask.
  if (::fstatat(folder.fd(), target.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
    ::fchmod(fd, old.st_mode & 07777);
  std::error_code ec = vxr::write_all(fd, bytes.data(), bytes.size());
  if (!ec) ec = flush_fd(fd);
  // A close error counts too, but the first error wins.
  if (::close(fd) != 0 && !ec) ec = vxr::errno_code();
  // The rename runs only when writing, flushing and closing all succeeded, so on any failure the
  // target stays as it was and the temporary is unlinked.
  if (!ec && ::renameat(folder.fd(), tmp.c_str(), folder.fd(), target.c_str()) != 0) ec = vxr::errno_code();
  if (ec) {
    ::unlinkat(folder.fd(), tmp.c_str(), 0);
    return ec;
  }
  // The folder is flushed after the rename, so its error arrives with the new file already in
  // place.
  return sync_handle(folder);
}

std::error_code remove_file_at(const FolderHandle& folder, std::string_view name) {
  const std::string n(name);
  // ENOENT counts as success, so removing a name twice gives no error.
  if (::unlinkat(folder.fd(), n.c_str(), 0) != 0 && errno != ENOENT) return vxr::errno_code();
  return {};
}

void remove_tree_at(const FolderHandle& folder, std::string_view name) {
  const std::string n(name);
  // A plain unlink removes a file or a link at once; EISDIR, or EPERM, which unlink may give for a
  // folder, leads on to the folder case, and any other failure gives up.
  if (::unlinkat(folder.fd(), n.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
  // A folder: emptied through its own descriptor, so one swapped for a link
  // meanwhile is removed as a link, never followed.
  std::error_code ec;
  const FolderHandle sub = folder.open_sub(name, ec);
  if (sub) {
    // Each entry is removed through the sub-folder's own handle; one that stays makes the final
    // AT_REMOVEDIR unlink fail, and the folder stays too.
    for (const std::string& entry : entry_names(sub)) remove_tree_at(sub, entry);
  } else if (ec == std::errc::too_many_symbolic_link_levels || ec == std::errc::not_a_directory) {
    ::unlinkat(folder.fd(), n.c_str(), 0);
    return;
  }
  ::unlinkat(folder.fd(), n.c_str(), AT_REMOVEDIR);
}

std::error_code sync_handle(const FolderHandle& folder) { return flush_fd(folder.fd()); }

}  // namespace vxl
