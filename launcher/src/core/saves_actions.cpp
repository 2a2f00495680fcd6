// The saves card's actions: backup, delete with renumbering, import,
// restore, and putting a save into one of the start slots.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "plat_file.h"
#include "plat_folder_fd.h"
#include "plat_temp.h"
#include "saves.h"
#include "saves_files.h"
#include "saves_journal.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kIndexSize = 10;
// Same-second backups get "-2", "-3", …; past this many something is wrong.
constexpr int kMaxSameNameBackups = 1000;

std::vector<std::uint8_t> padded(std::vector<std::uint8_t> bytes) {
  if (bytes.size() < kIndexSize) bytes.resize(kIndexSize, 0);
  return bytes;
}

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Removes a folder of the launcher's own making, with what it holds, never
// following a link put in its place; what cannot be removed stays under its
// hidden name, out of every list, until the next reader of the folder
// removes it.
void drop_folder(const fs::path& folder) {
  std::error_code ec;
  if (const FolderHandle parent = FolderHandle::open(folder.parent_path(), ec))
    remove_tree_at(parent, folder.filename().string());
}

// Copies the files into a new hidden folder beside `base`, flushed to disk
// with the folder: whole, or not at all (a failed copy removes the folder).
// A failure names the file, or, when the disk is full, `where`.
FileResult<fs::path> copy_to_hidden_folder(const std::vector<fs::path>& files, const fs::path& base,
                                           const fs::path& where) {
  auto made = make_hidden_folder(base, where);
  if (file_failed(made)) return made;
  const fs::path folder = std::get<fs::path>(made);
  for (const fs::path& f : files) {
    // The folder is hidden: its files need no hidden name of their own.
    if (auto ec = copy_file_flushed(f, folder / f.filename())) {
      drop_folder(folder);
      return io_error(f, ec, where);
    }
  }
  if (auto ec = sync_folder(folder)) {
    drop_folder(folder);
    return io_error(folder, ec, where);
  }
  return folder;
}

// Renames a whole backup to backups/<name>, or <name>-2, <name>-3, … when
// taken: never shares a folder with an earlier backup.
FileResult<std::string> place_backup(const fs::path& whole, const fs::path& backups, const std::string& name,
                                     const fs::path& where) {
  for (int n = 1; n <= kMaxSameNameBackups; ++n) {
    const std::string candidate = n == 1 ? name : name + "-" + std::to_string(n);
    const std::error_code ec = rename_no_replace(whole, backups / candidate);
    if (!ec) {
      // Listed from now on, and on the disk before the saves it keeps may go.
      if (auto sec = sync_folder(backups)) return io_error(backups, sec, where);
      return candidate;
    }
    if (ec != std::errc::file_exists) return io_error(backups / candidate, ec, where);
  }
  return io_error(backups / name, std::make_error_code(std::errc::file_exists), where);
}

// backup_saves, by an action that holds the folder's lock.
FileResult<std::string> make_backup(const fs::path& dir, std::string_view reason) {
  const std::vector<fs::path> files = save_files_in(dir);
  if (files.empty()) return fixed_error("aucune sauvegarde", "no save");
  const fs::path backups = dir / "backups";
  const std::string name = backup_folder_name(now_seconds(), reason);
  std::error_code ec;
  if (fs::create_directories(backups, ec)) ec = sync_folder(dir);
  if (ec) return io_error(backups, ec, dir);
  // Into the saves folder's own backups only, never through a link.
  if (!fs::is_directory(fs::symlink_status(backups, ec)))
    return io_error(backups, std::make_error_code(std::errc::not_a_directory), dir);
  // Made under a hidden name that the backups list skips, and renamed into
  // place only when whole: a backup cut short is never listed.
  auto copied = copy_to_hidden_folder(files, backups / name, dir);
  if (file_failed(copied)) return std::get<FileError>(copied);
  const fs::path whole = std::get<fs::path>(copied);
  auto placed = place_backup(whole, backups, name, dir);
  if (file_failed(placed)) drop_folder(whole);
  return placed;
}

// NOFILES.DTA as an action finds it, for its plan.
SavesChangePlan::Index index_as_found(const fs::path& dir) {
  SavesChangePlan::Index index;
  std::error_code ec;
  // Read as the recovery reads it: a link there is no index it can read.
  if (const FolderHandle folder = FolderHandle::open(dir, ec))
    index.before = read_file_at(folder, kIndexName, kSmallFileCap);
  index.before_unreadable = !index.before && fs::exists(fs::symlink_status(dir / kIndexName, ec));
  return index;
}

// A file of the saves folder, or of a hidden folder in it, as a plan names
// it: relative to the saves folder.
std::string in_folder(const fs::path& file) { return file.filename().string(); }
std::string in_folder(const fs::path& folder, const fs::path& file) {
  return (folder.filename() / file.filename()).string();
}

// Runs an action holding the folder's lock, taken after a wait of at most
// kSavesLockWait; its result carries the record the lock's recovery set
// aside, if any.
template <class T>
SavesResult<T> holding_lock(const fs::path& dir, const std::function<FileResult<T>()>& act) {
  const SavesFolderLock lock(dir, kSavesLockWait);
  if (lock.busy()) return folder_busy_error();
  SavesResult<T> out;
  static_cast<FileResult<T>&>(out) = act();
  out.record_set_aside = lock.record_set_aside();
  return out;
}

}  // namespace

SavesResult<std::string> backup_saves(const fs::path& dir, std::string_view reason) {
  return holding_lock<std::string>(dir, [&] { return make_backup(dir, reason); });
}

std::vector<std::uint8_t> nofiles_after_delete(std::vector<std::uint8_t> old_bytes,
                                               const std::vector<std::uint32_t>& slots, std::uint32_t deleted) {
  std::vector<std::uint8_t> bytes = padded(std::move(old_bytes));
  // The slots as they are after the renumbering: later saves follow on from
  // the deleted one.
  std::uint32_t next = deleted;
  std::uint32_t highest = 0;
  bool removed = false;
  for (std::uint32_t s : slots) {
    std::uint32_t now = s;
    if (s == deleted && !removed) {
      removed = true;
      continue;
    }
    if (s > deleted) now = next++;
    highest = std::max(highest, now);
  }
  const std::uint8_t top = static_cast<std::uint8_t>(std::min<std::uint32_t>(highest, 255));
  const std::uint32_t current = bytes[4];
  std::uint32_t moved = current;
  if (current == deleted) {
    moved = 1;
  } else if (current > deleted) {
    // Where the current save went: after the deleted slot come the later
    // saves that were below it, in order.
    moved = deleted + static_cast<std::uint32_t>(std::count_if(
                          slots.begin(), slots.end(), [&](std::uint32_t s) { return s > deleted && s < current; }));
  }
  bytes[0] = top;
  bytes[4] = static_cast<std::uint8_t>(std::min<std::uint32_t>(moved, top));
  return bytes;
}

std::vector<std::uint8_t> nofiles_after_import(std::optional<std::vector<std::uint8_t>> old_bytes,
                                               std::uint32_t slot) {
  std::vector<std::uint8_t> bytes;
  if (old_bytes) {
    bytes = padded(std::move(*old_bytes));
  } else {
    bytes.assign(kIndexSize, 0);
    bytes[8] = 1;
  }
  bytes[0] = static_cast<std::uint8_t>(slot);
  bytes[4] = static_cast<std::uint8_t>(slot);
  return bytes;
}

namespace {

// The actions below, by one that holds the folder's lock.

FileDone delete_held(const fs::path& dir, std::uint32_t slot) {
  char reason[48];
  std::snprintf(reason, sizeof reason, "avant-suppression-%02u", static_cast<unsigned>(slot));
  if (auto b = make_backup(dir, reason); file_failed(b)) return std::get<FileError>(b);

  const SaveFolderInfo info = read_saves_folder(dir);
  const auto victim = std::find_if(info.saves.begin(), info.saves.end(),
                                   [&](const SaveEntry& e) { return e.slot == slot; });
  if (victim == info.saves.end()) return std::monostate{};

  // The deleted save is set aside under a hidden name, the later saves move
  // down by renames, then the index follows; the save set aside goes only
  // once that stands (it is in the backup made above).
  SavesChangePlan plan;
  const fs::path aside = temp_name_beside(victim->path);
  plan.moves.emplace_back(in_folder(victim->path), in_folder(aside));
  std::uint32_t next = slot;
  std::vector<std::uint32_t> slots;
  for (const SaveEntry& e : info.saves) {
    slots.push_back(e.slot);
    if (e.slot > slot) plan.moves.emplace_back(in_folder(e.path), save_file_name(next++));
  }
  plan.index = index_as_found(dir);
  if (info.saves.size() == 1) {
    plan.index->after = std::nullopt;
  } else {
    plan.index->after = nofiles_after_delete(plan.index->before.value_or(std::vector<std::uint8_t>{}), slots, slot);
  }
  if (auto done = carry_out(dir, plan); file_failed(done)) return done;
  std::error_code ec;
  fs::remove(aside, ec);
  return std::monostate{};
}

FileResult<std::uint32_t> import_held(const fs::path& dir, const fs::path& file) {
  std::error_code ec;
  const SaveFolderInfo info = read_saves_folder(dir);
  std::uint32_t slot = 1;
  for (const SaveEntry& e : info.saves) slot = std::max(slot, e.slot + 1);
  if (slot > kLastPlayerSlot) return fixed_error("plus de numéro libre", "no free slot");

  // Copied whole under a hidden name first; then one rename shows it and the
  // index follows, or neither.
  const fs::path placed = dir / save_file_name(slot);
  const fs::path copy = temp_name_beside(placed);
  if (auto cec = copy_file_flushed(file, copy)) return io_error(file, cec, dir);
  SavesChangePlan plan;
  plan.moves.emplace_back(in_folder(copy), in_folder(placed));
  plan.index = index_as_found(dir);
  plan.index->after = nofiles_after_import(plan.index->before, slot);
  if (auto done = carry_out(dir, plan); file_failed(done)) {
    fs::remove(copy, ec);
    return std::get<FileError>(done);
  }
  return slot;
}

FileDone restore_held(const fs::path& dir, const fs::path& backup) {
  std::error_code ec;
  // A backup that cannot be read is no empty backup: the saves stay.
  const std::vector<fs::path> files = save_files_in(backup, ec);
  if (ec) return io_error(backup, ec);
  const std::vector<fs::path> present = save_files_in(dir);
  if (!present.empty()) {
    if (auto b = make_backup(dir, "avant-restauration"); file_failed(b)) return std::get<FileError>(b);
  }

  // The backup is first copied whole beside the saves, and a hidden folder
  // is made for the present saves; then only renames follow: the present
  // saves out, the restored ones in.
  auto copied = copy_to_hidden_folder(files, dir / kRestoreIncoming, dir);
  if (file_failed(copied)) return std::get<FileError>(copied);
  const fs::path incoming = std::get<fs::path>(copied);
  auto made = make_hidden_folder(dir / kRestoreOutgoing, dir);
  if (file_failed(made)) {
    drop_folder(incoming);
    return std::get<FileError>(made);
  }
  const fs::path outgoing = std::get<fs::path>(made);

  SavesChangePlan plan;
  for (const fs::path& f : present) plan.moves.emplace_back(in_folder(f), in_folder(outgoing, f));
  for (const fs::path& f : files) plan.moves.emplace_back(in_folder(incoming, f), in_folder(f));
  const FileDone done = carry_out(dir, plan);
  if (file_failed(done)) {
    // A change that could not be taken back whole keeps its record, and the
    // record its hidden folders: the next reader takes it back with them.
    if (!change_under_way(dir)) {
      drop_folder(incoming);
      // Only when empty: a save that could not come back stays there.
      fs::remove(outgoing, ec);
    }
    return done;
  }
  drop_folder(incoming);
  // The saves replaced are in the backup made above.
  drop_folder(outgoing);
  return std::monostate{};
}

}  // namespace

SavesDone delete_save(const fs::path& dir, std::uint32_t slot) {
  return holding_lock<std::monostate>(dir, [&] { return delete_held(dir, slot); });
}

SavesResult<std::uint32_t> import_save(const fs::path& dir, const fs::path& file) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return io_error(dir, ec);
  return holding_lock<std::uint32_t>(dir, [&] { return import_held(dir, file); });
}

SavesDone restore_backup(const fs::path& dir, const fs::path& backup) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return io_error(dir, ec);
  return holding_lock<std::monostate>(dir, [&] { return restore_held(dir, backup); });
}

SavesDone copy_save_to_slot(const fs::path& dir, const fs::path& file, std::uint32_t slot) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return system_error(ec, dir);
  return holding_lock<std::monostate>(dir, [&]() -> FileDone {
    if (auto cec = copy_into_place(file, dir / save_file_name(slot), true)) return system_error(cec, dir);
    return std::monostate{};
  });
}

}  // namespace vxl
