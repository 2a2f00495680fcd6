// Files and folders: the caps and shared readers every file of the data,
// mods and game folders is read through, a file replaced whole, a folder's
// entries flushed, the folder lock, a path looked at and a folder listed.
// Errors come back as an std::error_code, none on success (the readers of
// file_bytes.h give none, or -1, and the error where asked for it);
// is_regular and is_dir give false for a path that cannot be looked at; a
// folder that cannot be opened gives no lock, and FolderLock::busy() says
// another kept it past the limit; read_dir_entries leaves out what a
// listing error cut off.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "file_bytes.h"
#include "file_write.h"

namespace vxl {

// Caps of the files the launcher reads from the data, mods and game folders,
// by format; a file past its cap reads as unreadable. Pictures have theirs
// beside their readers (art.h).
inline constexpr std::size_t kSmallFileCap = std::size_t{1} << 20;  // ini files, reports, stamps, the saves index
inline constexpr std::size_t kGameExeCap = std::size_t{64} << 20;   // PELLAM.EXE, INTRO.EXE (a few MB on the CD)

// Every file of those folders is opened and read through the shared
// readers of file_bytes.h, regular files only (FileKind::Regular).
using vxr::open_regular_file;
using vxr::read_file_bytes;
using vxr::read_whole_file;

// Replaces `target` with a file holding `bytes`, all at once: written under
// a name of this writer's own beside it (no other thread or process shares
// it), flushed to disk, renamed over the target, and the folder flushed
// too. A reader, or another writer, meets the old file or the new one,
// never a mix or a cut; an existing target's permissions carry over. On a
// failure before the rename (a full disk, a missing folder, a folder at the
// target's name) the temporary is removed and the target is as it was. The
// system's error, else none; one from flushing the folder comes after the
// rename: the new file is in place but may not outlive a power cut.
// Temporaries of the target that killed writers left go first; the rest is
// the shared writer's write_whole().
std::error_code replace_file(const std::filesystem::path& target, std::string_view bytes);
std::error_code replace_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// An exclusive lock on a folder for the life of the object, shared by the
// launcher's threads and processes (not by the engine): writers that read a
// file of the folder, change it and replace it take turns, so none writes
// back a file another has replaced meanwhile. A folder that cannot be opened
// gives no lock, and the caller goes on without one.
class FolderLock {
 public:
  // Waits as long as another holder keeps the lock.
  explicit FolderLock(const std::filesystem::path& folder);
  // Waits at most `limit` (zero: not at all); `on_wait` is called once,
  // when the lock is first found held by another. When the limit passes
  // first, nothing is held and busy() says so.
  FolderLock(const std::filesystem::path& folder, std::chrono::milliseconds limit,
             const std::function<void()>& on_wait = {});
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Another holder kept the lock for the whole of the limit: the caller
  // must not go on as if it held it.
  bool busy() const noexcept { return busy_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

// Flushing a folder, from the shared writer.
using vxr::sync_folder;

// Whether the path is a regular file, or a folder (links followed); false
// when it cannot be looked at.
bool is_regular(const std::filesystem::path& p);
bool is_dir(const std::filesystem::path& p);

// Calls `visit` for each entry of the folder, in the system's order and
// without walking into sub-folders, until `visit` returns false or the
// listing fails. The error that stopped the listing (the folder could not
// be opened or read on), else none.
std::error_code for_each_dir_entry(const std::filesystem::path& folder,
                                   const std::function<bool(const std::filesystem::directory_entry&)>& visit);
// The values `read` gives for the folder's entries, in the system's order;
// an entry it gives none for is left out, and so is all past a listing error.
template <class Read>
auto read_dir_entries(const std::filesystem::path& folder, Read read) {
  std::vector<typename std::invoke_result_t<Read&, const std::filesystem::directory_entry&>::value_type> out;
  for_each_dir_entry(folder, [&](const std::filesystem::directory_entry& entry) {
    if (auto v = read(entry)) out.push_back(std::move(*v));
    return true;
  });
  return out;
}

}  // namespace vxl
