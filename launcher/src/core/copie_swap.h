// The data folder's copy of the game replaced by another all at once. The
// new copy is made whole beside the old one (`cd.tmp`); a record listing its
// files and their sizes is written (`cd.swap`, sealed: plat_record.h); the old
// copy is moved aside (`cd.old`), the new one moved in, the old one removed,
// and the record becomes the list of the copy in use (`cd.list`) last. A
// process killed anywhere in between leaves the record, and the next reader
// finishes the swap, but only when `cd.tmp` (or, once moved, `cd`) is a real
// folder holding what the record lists: going forward never loses the only
// whole copy. A record that is not as the program writes it, or does not
// describe the copy beside it, is set aside and the old copy stays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace vxl {

// The entries of the data folder the swap works with.
struct CopyFolders {
  std::filesystem::path cd;      // the copy in use
  std::filesystem::path tmp;     // the new copy being made
  std::filesystem::path old;     // the old copy moved aside
  std::filesystem::path record;  // present while a swap is unfinished
  std::filesystem::path list;    // the files of the copy in use, after a swap
};
CopyFolders copy_folders(const std::filesystem::path& data);

// The record of a folder as a swap writes it: its files and folders, with
// the files' sizes, sealed. None when the folder cannot be walked or holds
// anything but files and folders.
std::optional<std::string> copy_list_text(const std::filesystem::path& folder);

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

// What recovering found: an error that kept a swap from finishing, and the
// name a record not to act on was set aside to.
struct SwapRecovery {
  std::error_code error;
  std::optional<std::filesystem::path> set_aside;
};

// Finishes a swap that a killed process left, or brings the old copy back
// when the new one is not there; nothing to do without a record. Every
// command-line mode calls it before it looks at `cd`.
SwapRecovery recover_copy_swap(const std::filesystem::path& data, DataFolderLock lock = DataFolderLock::Take);

// Whether `cd` holds every file of its list with its size.
struct CopyCheck {
  enum class Kind {
    Whole,
    Unlisted,     // no list: a copy from before lists were kept, or made by hand
    Incomplete,   // `file` is missing, or not the size listed
    ListDamaged,  // the list is not as the program writes it
  } kind = Kind::Whole;
  std::string file;  // relative to `cd`
};
CopyCheck check_copy(const std::filesystem::path& data);

// The command-line modes' words for a record set aside, naming it and where
// it went, and for a copy that is not whole (what to do follows).
std::string swap_record_set_aside_text(const std::filesystem::path& data, const std::filesystem::path& aside);
std::string copy_not_whole_text(const std::filesystem::path& data, const CopyCheck& check);

}  // namespace vxl
