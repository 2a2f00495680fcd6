// The all-at-once replacement of the data folder's copy of the game, and its
// recovery after a kill.
#include "copie_swap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "plat.h"

namespace fs = std::filesystem;

namespace vxl {

namespace {

constexpr std::string_view kRecord =
    "cd.tmp is whole and replaces cd: move cd to cd.old, cd.tmp to cd, remove cd.old\n";

std::error_code errno_code() { return {errno, std::generic_category()}; }

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

std::error_code sync_file(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno_code();
  std::error_code ec;
  if (::fsync(fd) != 0 && errno != EINVAL) ec = errno_code();
  ::close(fd);
  return ec;
}

// Every file and folder of the copy on disk, so that after a power cut the
// new copy is whole before the old one goes.
std::error_code sync_tree(const fs::path& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto type = it->symlink_status(ec).type();
    if (ec) return ec;
    if (type == fs::file_type::regular) {
      if (auto err = sync_file(it->path())) return err;
    } else if (type == fs::file_type::directory) {
      if (auto err = sync_folder(it->path())) return err;
    }
  }
  if (ec) return ec;
  return sync_folder(folder);
}

// The record is the file's being there, made in one step (no temporary to
// leave behind); its text only tells a person what it is.
std::error_code write_record(const fs::path& record) {
  const int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno_code();
  std::error_code ec;
  const ssize_t written = ::write(fd, kRecord.data(), kRecord.size());
  if (written < 0)
    ec = errno_code();
  else if (static_cast<std::size_t>(written) != kRecord.size())
    ec = std::make_error_code(std::errc::no_space_on_device);
  if (!ec && ::fsync(fd) != 0) ec = errno_code();
  ::close(fd);
  if (!ec) ec = sync_folder(record.parent_path());
  return ec;
}

// The steps after the record, each one done only when still to do, so that
// running them again after a kill anywhere goes on where it stopped.
std::error_code finish_swap(const fs::path& data) {
  const CopyFolders f = copy_folders(data);
  std::error_code ec;
  if (present(f.tmp)) {
    if (present(f.cd)) {
      // An old copy still aside is not the only whole one: the new copy is.
      fs::remove_all(f.old, ec);
      if (ec) return ec;
      fs::rename(f.cd, f.old, ec);
      if (ec) return ec;
    }
    fs::rename(f.tmp, f.cd, ec);
    if (ec) return ec;
  } else if (!present(f.cd) && present(f.old)) {
    // The new copy is gone (not by this program): the old one, never
    // removed before the new one was in place, comes back.
    fs::rename(f.old, f.cd, ec);
    if (ec) return ec;
  }
  // The renames on disk before the old copy goes.
  if (auto err = sync_folder(data)) return err;
  fs::remove_all(f.old, ec);
  if (ec) return ec;
  if (::unlink(f.record.c_str()) != 0 && errno != ENOENT) return errno_code();
  return sync_folder(data);
}

}  // namespace

CopyFolders copy_folders(const fs::path& data) {
  return {data / "cd", data / "cd.tmp", data / "cd.old", data / "cd.swap"};
}

std::error_code swap_in_copy(const fs::path& data, DataFolderLock held) {
  const CopyFolders f = copy_folders(data);
  std::optional<FolderLock> lock;
  if (held == DataFolderLock::Take) lock.emplace(data);
  std::error_code ec = sync_tree(f.tmp);
  if (!ec) ec = write_record(f.record);
  // An error with the record in place came from writing or flushing it: its
  // being there is the record, so the swap has begun and goes on.
  if (ec && !present(f.record)) {
    std::error_code ignored;
    fs::remove_all(f.tmp, ignored);
    return ec;
  }
  return finish_swap(data);
}

std::error_code recover_copy_swap(const fs::path& data, DataFolderLock held) {
  const CopyFolders f = copy_folders(data);
  if (!present(f.record)) return {};
  std::optional<FolderLock> lock;
  if (held == DataFolderLock::Take) lock.emplace(data);
  if (!present(f.record)) return {};
  return finish_swap(data);
}

}  // namespace vxl
