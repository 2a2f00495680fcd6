// The saves card's actions: backup, delete with renumbering, import,
// restore, and putting a save into one of the start slots.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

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

// Claims backups/<name>, or <name>-2, <name>-3, … when taken: never shares
// a folder with an earlier backup.
FileResult<std::string> claim_backup_folder(const fs::path& backups, const std::string& name) {
  std::error_code ec;
  fs::create_directories(backups, ec);
  if (ec) return io_error(backups, ec);
  for (int n = 1; n <= kMaxSameNameBackups; ++n) {
    const std::string candidate = n == 1 ? name : name + "-" + std::to_string(n);
    if (fs::create_directory(backups / candidate, ec)) return candidate;
    if (ec && ec != std::errc::file_exists) return io_error(backups / candidate, ec);
  }
  return io_error(backups / name, std::make_error_code(std::errc::file_exists));
}

}  // namespace

FileResult<std::string> backup_saves(const fs::path& dir, std::string_view reason) {
  const std::vector<fs::path> files = save_files_in(dir);
  if (files.empty()) return FileError{std::string(kNoSaveError)};
  const fs::path backups = dir / "backups";
  auto claimed = claim_backup_folder(backups, backup_folder_name(now_seconds(), reason));
  if (file_failed(claimed)) return claimed;
  const std::string name = std::get<std::string>(claimed);
  for (const fs::path& f : files) {
    if (auto ec = copy_into_place(f, backups / name / f.filename(), false)) return io_error(f, ec);
  }
  return name;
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

  std::error_code ec;
  fs::remove(victim->path, ec);
  if (ec) return io_error(victim->path, ec);

  // Each rename is atomic and never replaces a file, so an interruption
  // leaves every save whole under its old or its new name.
  std::uint32_t next = slot;
  for (const SaveEntry& e : info.saves) {
    if (e.slot <= slot) continue;
    const fs::path target = dir / save_file_name(next++);
    if (auto rec = rename_no_replace(e.path, target)) return io_error(e.path, rec);
  }

  const fs::path index = dir / kIndexName;
  if (info.saves.size() == 1) {
    fs::remove(index, ec);
    if (ec) return io_error(index, ec);
    return std::monostate{};
  }
  std::vector<std::uint32_t> slots;
  for (const SaveEntry& e : info.saves) slots.push_back(e.slot);
  const auto bytes = nofiles_after_delete(read_save_index(dir).value_or(std::vector<std::uint8_t>{}), slots, slot);
  if (auto wec = write_into_place(index, bytes)) return io_error(index, wec);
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

  if (auto cec = copy_into_place(file, dir / save_file_name(slot), false)) return io_error(file, cec);
  const fs::path index = dir / kIndexName;
  if (auto wec = write_into_place(index, nofiles_after_import(read_save_index(dir), slot))) return io_error(index, wec);
  return slot;
}

FileDone restore_backup(const fs::path& dir, const fs::path& backup) {
  const std::vector<fs::path> present = save_files_in(dir);
  if (!present.empty()) {
    if (auto b = backup_saves(dir, "avant-restauration"); file_failed(b)) return std::get<FileError>(b);
  }
  std::error_code ec;
  for (const fs::path& f : present) {
    fs::remove(f, ec);
    if (ec) return io_error(f, ec);
  }
  fs::create_directories(dir, ec);
  if (ec) return io_error(dir, ec);
  for (const fs::path& f : save_files_in(backup)) {
    if (auto cec = copy_into_place(f, dir / f.filename(), true)) return io_error(f, cec);
  }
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
  if (auto cec = copy_into_place(file, dir / save_file_name(slot), true)) return FileError{cec.message()};
  return std::monostate{};
}

}  // namespace vxl
