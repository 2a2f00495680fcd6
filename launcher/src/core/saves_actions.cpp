// The saves card's actions: backup, delete with renumbering, import,
// restore, and putting a save into one of the start slots.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "plat.h"
#include "saves.h"
#include "saves_files.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kIndexName = "NOFILES.DTA";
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

// Removes a folder of the launcher's own making; what cannot be removed
// stays under its hidden name, out of every list.
void drop_folder(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Copies the files into a new hidden folder beside `base`: whole, or not at
// all (a failed copy removes the folder). A failure names the file, or,
// when the disk is full, `where`.
FileResult<fs::path> copy_to_hidden_folder(const std::vector<fs::path>& files, const fs::path& base,
                                           const fs::path& where) {
  auto made = make_hidden_folder(base, where);
  if (file_failed(made)) return made;
  const fs::path folder = std::get<fs::path>(made);
  for (const fs::path& f : files) {
    if (auto ec = copy_into_place(f, folder / f.filename(), false)) {
      drop_folder(folder);
      return io_error(f, ec, where);
    }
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
    if (!ec) return candidate;
    if (ec != std::errc::file_exists) return io_error(backups / candidate, ec, where);
  }
  return io_error(backups / name, std::make_error_code(std::errc::file_exists), where);
}

// Renames made one after the other, that a failure further on takes back,
// latest first. Each rename is atomic and never replaces a file, so an
// interruption still leaves every file whole under its old or its new name.
class Renames {
 public:
  std::error_code move(const fs::path& from, const fs::path& to) {
    const std::error_code ec = rename_no_replace(from, to);
    if (!ec) done_.emplace_back(from, to);
    return ec;
  }
  void undo() {
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) rename_no_replace(it->second, it->first);
    done_.clear();
  }

 private:
  std::vector<std::pair<fs::path, fs::path>> done_;
};

}  // namespace

FileResult<std::string> backup_saves(const fs::path& dir, std::string_view reason) {
  const std::vector<fs::path> files = save_files_in(dir);
  if (files.empty()) return FileError{std::string(kNoSaveError)};
  const fs::path backups = dir / "backups";
  const std::string name = backup_folder_name(now_seconds(), reason);
  std::error_code ec;
  fs::create_directories(backups, ec);
  if (ec) return io_error(backups, ec, dir);
  // Made under a hidden name that the backups list skips, and renamed into
  // place only when whole: a backup cut short is never listed.
  auto copied = copy_to_hidden_folder(files, backups / name, dir);
  if (file_failed(copied)) return std::get<FileError>(copied);
  const fs::path whole = std::get<fs::path>(copied);
  auto placed = place_backup(whole, backups, name, dir);
  if (file_failed(placed)) drop_folder(whole);
  return placed;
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

FileDone delete_save(const fs::path& dir, std::uint32_t slot) {
  char reason[48];
  std::snprintf(reason, sizeof reason, "avant-suppression-%02u", static_cast<unsigned>(slot));
  if (auto b = backup_saves(dir, reason); file_failed(b)) return std::get<FileError>(b);

  const SaveFolderInfo info = scan_saves(dir);
  const auto victim = std::find_if(info.saves.begin(), info.saves.end(),
                                   [&](const SaveEntry& e) { return e.slot == slot; });
  if (victim == info.saves.end()) return std::monostate{};

  // Until the index is written every step can be taken back: the deleted
  // save is set aside under a hidden name and removed only at the end, the
  // later saves move by renames. On a failure every save is back under its
  // own name.
  Renames renames;
  const fs::path aside = temp_sibling(victim->path);
  if (auto ec = renames.move(victim->path, aside)) return io_error(victim->path, ec, dir);
  std::uint32_t next = slot;
  for (const SaveEntry& e : info.saves) {
    if (e.slot <= slot) continue;
    const fs::path target = dir / save_file_name(next++);
    if (auto ec = renames.move(e.path, target)) {
      renames.undo();
      return io_error(e.path, ec, dir);
    }
  }

  const fs::path index = dir / kIndexName;
  std::error_code ec;
  if (info.saves.size() == 1) {
    fs::remove(index, ec);
    if (ec) {
      renames.undo();
      return io_error(index, ec, dir);
    }
  } else {
    std::vector<std::uint32_t> slots;
    for (const SaveEntry& e : info.saves) slots.push_back(e.slot);
    const auto bytes = nofiles_after_delete(read_save_index(dir).value_or(std::vector<std::uint8_t>{}), slots, slot);
    if (auto wec = write_into_place(index, bytes)) {
      renames.undo();
      return io_error(index, wec, dir);
    }
  }
  // Should it stay, it stays under its hidden name, which no list shows.
  fs::remove(aside, ec);
  return std::monostate{};
}

FileResult<std::uint32_t> import_save(const fs::path& dir, const fs::path& file) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return io_error(dir, ec);
  const SaveFolderInfo info = scan_saves(dir);
  std::uint32_t slot = 1;
  for (const SaveEntry& e : info.saves) slot = std::max(slot, e.slot + 1);
  if (slot > kLastPlayerSlot) return FileError{std::string(kNoFreeSlotError)};

  const fs::path placed = dir / save_file_name(slot);
  if (auto cec = copy_into_place(file, placed, false)) return io_error(file, cec, dir);
  const fs::path index = dir / kIndexName;
  if (auto wec = write_into_place(index, nofiles_after_import(read_save_index(dir), slot))) {
    // All or nothing: a save the index does not know goes again.
    fs::remove(placed, ec);
    return io_error(index, wec, dir);
  }
  return slot;
}

FileDone restore_backup(const fs::path& dir, const fs::path& backup) {
  std::error_code ec;
  // A backup that cannot be read is no empty backup: the saves stay.
  const std::vector<fs::path> files = save_files_in(backup, ec);
  if (ec) return io_error(backup, ec);
  const std::vector<fs::path> present = save_files_in(dir);
  if (!present.empty()) {
    if (auto b = backup_saves(dir, "avant-restauration"); file_failed(b)) return std::get<FileError>(b);
  }
  fs::create_directories(dir, ec);
  if (ec) return io_error(dir, ec);

  // The backup is first copied whole beside the saves, and the present
  // saves are set aside; only renames follow, each taken back when a later
  // one fails. The saves folder ends restored or exactly as it was.
  auto copied = copy_to_hidden_folder(files, dir / "restauration", dir);
  if (file_failed(copied)) return std::get<FileError>(copied);
  const fs::path incoming = std::get<fs::path>(copied);
  auto made = make_hidden_folder(dir / "avant-restauration", dir);
  if (file_failed(made)) {
    drop_folder(incoming);
    return std::get<FileError>(made);
  }
  const fs::path outgoing = std::get<fs::path>(made);

  Renames renames;
  std::optional<FileError> failed;
  for (const fs::path& f : present) {
    if (auto rec = renames.move(f, outgoing / f.filename())) {
      failed = io_error(f, rec, dir);
      break;
    }
  }
  if (!failed) {
    for (const fs::path& f : files) {
      if (auto rec = renames.move(incoming / f.filename(), dir / f.filename())) {
        failed = io_error(f, rec, dir);
        break;
      }
    }
  }
  if (failed) {
    renames.undo();
    drop_folder(incoming);
    // Only when empty: a save that could not come back stays there.
    fs::remove(outgoing, ec);
    return *failed;
  }
  drop_folder(incoming);
  // The saves replaced are in the backup made above.
  drop_folder(outgoing);
  return std::monostate{};
}

void open_folder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  open_path(dir.string());
}

FileDone copy_save_to_slot(const fs::path& dir, const fs::path& file, std::uint32_t slot) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return FileError{ec.message()};
  if (auto cec = copy_into_place(file, dir / save_file_name(slot), true)) return system_error(cec, dir);
  return std::monostate{};
}

}  // namespace vxl
