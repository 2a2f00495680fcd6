// A folder held by its descriptor, and the steps taken through it: entries
// looked at, read, renamed and removed by name in that folder only, never
// through a link. A folder that another process swaps for a link after it
// was opened is not followed: every step stays in the folder first opened.
// Errors come back as an std::error_code, none on success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vxl {

class FolderHandle {
 public:
  FolderHandle() = default;
  // The folder at `path` (a link in the path is followed: the path is the
  // caller's own).
  static FolderHandle open(const std::filesystem::path& path, std::error_code& ec);
  // The folder `name` in this one, only when it is a real folder: a link,
  // a file or nothing there gives no handle (ELOOP, ENOTDIR, ENOENT).
  FolderHandle open_sub(std::string_view name, std::error_code& ec) const;

  FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle();

  explicit operator bool() const noexcept { return fd_ >= 0; }
  int fd() const noexcept { return fd_; }

 private:
  explicit FolderHandle(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// What holds a name in a folder, a link as itself.
enum class EntryKind : std::uint8_t { Absent, File, Folder, Other, Unknown };
EntryKind entry_kind(const FolderHandle& folder, std::string_view name);

// The names of the folder's entries ("." and ".." left out); empty when it
// cannot be read.
std::vector<std::string> entry_names(const FolderHandle& folder);

// A regular file's bytes when it holds at most `cap` of them; none for
// anything else (a link, a folder, a FIFO…) or a read error.
std::optional<std::vector<std::uint8_t>> read_file_at(const FolderHandle& folder, std::string_view name,
                                                      std::size_t cap);

// Renames without replacing what is at the new name (file_exists then).
std::error_code rename_at(const FolderHandle& from_folder, std::string_view from, const FolderHandle& to_folder,
                          std::string_view to);

// Replaces `name` with a file of `bytes`, written under a temporary name of
// this process, flushed and renamed over it, the folder flushed too.
std::error_code replace_file_at(const FolderHandle& folder, std::string_view name,
                                const std::vector<std::uint8_t>& bytes);

// Removes the file `name` (a link as itself); one already gone is no error.
std::error_code remove_file_at(const FolderHandle& folder, std::string_view name);

// Removes `name` with all it holds, links as links; what cannot be removed
// stays.
void remove_tree_at(const FolderHandle& folder, std::string_view name);

// Flushes the folder's entries to disk (a file system that cannot needs not).
std::error_code sync_handle(const FolderHandle& folder);

}  // namespace vxl
