// The data folder's copy of the game replaced by another all at once. The
// new copy is made whole beside the old one (`cd.tmp`); a record listing its
// files and their sizes is written (`cd.swap`, sealed: plat_record.h); the old
// copy is moved aside (`cd.old`), the new one moved in, the old one removed,
// and the record becomes the list of the copy in use (`cd.list`) last. A
// process killed anywhere in between leaves the record, and the next reader
// finishes the swap, but only when `cd.tmp` (or, once moved, `cd`) is a real
// folder holding exactly what the record lists, nothing missing and nothing
// more: going forward never loses the only whole copy. A list is the
// program's only when it names the game's PELLAM.EXE: an empty one, or one
// naming a part of a copy without it, is damaged. A record that is not as
// the program writes it, or does not describe the copy beside it, is set
// aside and the old copy stays; so is anything but a regular file at the
// name of a record, which would otherwise stop every later swap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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
// the files' sizes, sealed. None when the folder cannot be walked, holds
// anything but files and folders, or has no PELLAM.EXE at its top.
std::optional<std::string> copy_list_text(const std::filesystem::path& folder);

// Who takes the data folder's lock for a swap: the swap itself, or its
// caller, who holds it already (--prepare holds it from its start to its
// end). A second lock on the folder would wait on the first for ever, in
// the same process too.
enum class DataFolderLock : std::uint8_t { Take, HeldByCaller };

// A record of the data folder (`cd.swap`, `cd.list`, `prepared.txt`) not to
// act on, and the name it was set aside to.
struct RecordSetAside {
  std::filesystem::path record;
  std::filesystem::path aside;
  bool operator==(const RecordSetAside&) const = default;
};

// Sets aside whatever holds the record's name when it is not a regular file
// (a folder, a link, a FIFO…): none when it is one or nothing is there, and
// none with `error` set when it could not be moved.
std::optional<RecordSetAside> set_aside_unless_file(const std::filesystem::path& record, std::error_code& error);

// What a swap or its recovery did besides: an error that kept it from
// finishing, and the records set aside on the way, each to be reported.
struct SwapRecovery {
  std::error_code error;
  std::vector<RecordSetAside> set_aside;
};

// Puts the whole new copy in `tmp` in the place of `cd` (which may be
// missing): flushed to disk first, then recorded, then swapped. On an error
// before the record the new copy is removed and `cd` is as it was; after it,
// the next reader finishes.
SwapRecovery swap_in_copy(const std::filesystem::path& data, DataFolderLock lock = DataFolderLock::Take);

// Finishes a swap that a killed process left, or brings the old copy back
// when the new one is not there; nothing to do without a record. A `cd.list`
// that is not a regular file is set aside first. Every command-line mode
// calls it before it looks at `cd`.
SwapRecovery recover_copy_swap(const std::filesystem::path& data, DataFolderLock lock = DataFolderLock::Take);

// Whether `cd` holds exactly what its list names: every file at its size,
// and nothing else.
struct CopyCheck {
  enum class Kind {
    Whole,
    Unlisted,     // no list: a copy from before lists were kept, or made by hand
    Incomplete,   // `file` is missing, or not the size listed
    Extra,        // `file` is in the copy, not in its list
    ListDamaged,  // the list is not as the program writes it
  } kind = Kind::Whole;
  std::string file;  // relative to `cd`
};
CopyCheck check_copy(const std::filesystem::path& data);

// The command-line modes' words for a record set aside, naming it, where it
// went and that it may be removed, and for a copy that is not whole (what to
// do follows).
std::string record_set_aside_text(const std::filesystem::path& data, const RecordSetAside& set_aside);
std::string copy_not_whole_text(const std::filesystem::path& data, const CopyCheck& check);

}  // namespace vxl
