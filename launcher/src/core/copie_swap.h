// The data folder's copy of the game replaced by another all at once. The
// new copy is made whole beside the old one (`cd.tmp`); a record is written;
// the old copy is moved aside (`cd.old`), the new one moved in, the old one
// removed, and the record removed last. A process killed anywhere in between
// leaves the record, and the next reader finishes the swap: while the record
// exists the new copy is whole, so going forward never loses the only whole
// copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace vxl {

// The entries of the data folder the swap works with.
struct CopyFolders {
  std::filesystem::path cd;      // the copy in use
  std::filesystem::path tmp;     // the new copy being made
  std::filesystem::path old;     // the old copy moved aside
  std::filesystem::path record;  // present while a swap is unfinished
};
CopyFolders copy_folders(const std::filesystem::path& data);

// Who takes the data folder's lock for a swap: the swap itself, or its
// caller, who holds it already (--prepare holds it from its start to its
// end). A second lock on the folder would wait on the first for ever, in
// the same process too.
enum class DataFolderLock : std::uint8_t { Take, HeldByCaller };

// Puts the whole new copy in `tmp` in the place of `cd` (which may be
// missing): flushed to disk first, then recorded, then swapped. On an error
// before the record the new copy is removed and `cd` is as it was; after it,
// the next reader finishes.
std::error_code swap_in_copy(const std::filesystem::path& data, DataFolderLock lock = DataFolderLock::Take);

// Finishes a swap that a killed process left, or brings the old copy back
// when the new one is not there; nothing to do without a record. Every
// command-line mode calls it before it looks at `cd`.
std::error_code recover_copy_swap(const std::filesystem::path& data,
                                  DataFolderLock lock = DataFolderLock::Take);

}  // namespace vxl
