// Reading a saves folder: save names, locations, the index and the backups.
#include "saves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "plat_file.h"
#include "plat_time.h"
#include "saves_files.h"
#include "saves_journal.h"
#include "text_checks.h"

namespace vxl {

namespace fs = std::filesystem;

// An empty corvane_data counts as unset, so the project root is the base; without a project root
// the result is none even when corvane_data is set, e.g. corvane_data "/d" and no root give none.
std::optional<fs::path> saves_folder_for(const std::optional<std::string>& corvane_data,
                                         const std::optional<fs::path>& project_root, GameVersion version) {
  if (!project_root) return std::nullopt;
  const fs::path base = corvane_data && !corvane_data->empty() ? fs::path(*corvane_data) : *project_root;
  return saves_dir_name(base, version);
}

namespace {

// Compared in any ASCII case, so "savegm.07" matches as well as "SAVEGM.07".
constexpr std::string_view kSavePrefix = "SAVEGM.";
constexpr std::size_t kLocationOffset = 1840;


// lstat, not stat: a link's own time is taken, never its target's. A nanosecond field outside 0 to
// 999,999,999 gives none rather than a malformed FileTime.
std::optional<FileTime> modification_time(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  if (st.st_mtim.tv_nsec < 0 || st.st_mtim.tv_nsec >= 1'000'000'000) return std::nullopt;
  return FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

// %02u pads to at least two digits: slot 5 gives SAVEGM.05 and slot 123 gives SAVEGM.123; the
// prefix plus any u32 fits easily in 32 bytes.
std::string save_file_name(std::uint32_t slot) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "SAVEGM.%02u", static_cast<unsigned>(slot));
  return buf;
}

// The name must be longer than the prefix, so a bare "SAVEGM." is none; what follows the prefix is
// left wholly to parse_u32.
std::optional<std::uint32_t> parse_save_slot(std::string_view name) {
  if (name.size() <= kSavePrefix.size() || !vxr::equals_ascii_nocase(name.substr(0, kSavePrefix.size()), kSavePrefix))
    return std::nullopt;
  return vxr::parse_u32(name.substr(kSavePrefix.size()));
}

// symlink_status keeps a link named like a save from counting; an error there gives a status that
// is no regular file, so false.
bool is_save_file(const fs::path& path) {
  const std::string name = path.filename().string();
  if (!parse_save_slot(name) && !vxr::equals_ascii_nocase(name, kIndexName)) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

std::vector<fs::path> save_files_in(const fs::path& dir, std::error_code& ec) {
  std::vector<fs::path> files;
  ec = for_each_dir_entry(dir, [&](const fs::directory_entry& e) {
    if (is_save_file(e.path())) files.push_back(e.path());
    return true;
  });
  // A read error part way through drops what was gathered, so a caller never takes a partial list
  // for the whole folder.
  if (ec) files.clear();
  return files;
}

std::vector<fs::path> save_files_in(const fs::path& dir) {
  std::error_code ec;
  return save_files_in(dir, ec);
}

// Little-endian u32 at kLocationOffset; a file that cannot be opened or holds fewer than four
// bytes there gives 0, the same as a stored 0.
std::uint32_t save_location(const fs::path& file) {
  std::error_code ec;
  const int fd = open_regular_file(file, ec);
  if (fd < 0) return 0;
  std::uint8_t b[4];
  const ssize_t n = ::pread(fd, b, sizeof b, static_cast<off_t>(kLocationOffset));
  ::close(fd);
  if (n != 4) return 0;
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

FileError folder_busy_error() {
  // Refused, not failed: the player asks again once the card shows the
  // folder free.
  FileError error = fixed_error(
      "Dossier des sauvegardes utilisé par un autre launcher : rien n'a été fait, réessayez dans un instant.",
      "Saves folder in use by another launcher: nothing was done, try again in a moment.");
  // Lets callers tell this refusal from a failed action without comparing texts.
  error.folder_busy = true;
  return error;
}

// The lock is held for the whole read, and the record it set aside is copied into the result after
// the read.
SaveFolderInfo scan_saves(const fs::path& dir) {
  const SavesFolderLock lock(dir);
  SaveFolderInfo info = read_saves_folder(dir);
  info.record_set_aside = lock.record_set_aside();
  return info;
}

std::optional<SaveFolderInfo> try_scan_saves(const fs::path& dir) {
  const SavesFolderLock lock(dir, kSavesLockWait);
  // Busy after the bounded wait: nothing is read and the caller keeps what it had.
  if (lock.busy()) return std::nullopt;
  SaveFolderInfo info = read_saves_folder(dir);
  info.record_set_aside = lock.record_set_aside();
  return info;
}

SaveFolderInfo read_saves_folder(const fs::path& dir) {
  SaveFolderInfo info;
  for_each_dir_entry(dir, [&](const fs::directory_entry& entry) {
    const auto slot = parse_save_slot(entry.path().filename().string());
    // Slots 97 and 98 are the launcher's start slots and anything above 99 is ignored: SAVEGM.98
    // and SAVEGM.150 are skipped, SAVEGM.99 becomes the autosave.
    if (!slot || *slot == kOtherSaveSlot || *slot == kReportSaveSlot || *slot > kAutosaveSlot) return true;
    // Only a regular file is a save: a folder or a link at a save's name is
    // not listed, nor read through.
    std::error_code type_ec;
    if (!entry.is_regular_file(type_ec) || entry.is_symlink(type_ec)) return true;
    SaveEntry e{entry.path(), modification_time(entry.path()), *slot, save_location(entry.path())};
    // Two names that differ only in case and both parse to 99 leave the later one in directory
    // order as the autosave.
    if (*slot == kAutosaveSlot) {
      info.autosave = std::move(e);
    } else {
      info.saves.push_back(std::move(e));
    }
    return true;
  });
  // stable_sort keeps directory order among entries whose names give the same slot.
  std::stable_sort(info.saves.begin(), info.saves.end(),
                   [](const SaveEntry& a, const SaveEntry& b) { return a.slot < b.slot; });

  // Byte 4 of the index is the current slot; an unreadable index, or one shorter than five bytes,
  // leaves current at 0.
  if (const auto index = read_save_index(dir); index && index->size() > 4) info.current = (*index)[4];

  for_each_dir_entry(dir / "backups", [&](const fs::directory_entry& entry) {
    // Backups are made under hidden names and renamed when whole: a hidden
    // folder is one being made (one cut short is gone once recovered).
    if (entry.path().filename().string().starts_with('.')) return true;
    std::error_code dir_ec;
    if (entry.is_directory(dir_ec)) info.backups.push_back(BackupEntry{entry.path().filename().string(), entry.path()});
    return true;
  });
  // Names begin with a fixed-width local time, so descending name order lists the newest backup
  // first.
  std::sort(info.backups.begin(), info.backups.end(),
            [](const BackupEntry& a, const BackupEntry& b) { return a.name > b.name; });
  return info;
}

std::optional<std::vector<std::uint8_t>> read_save_index(const fs::path& dir) {
  return read_file_bytes(dir / kIndexName, kSmallFileCap);
}

// An empty reason gives the time alone; otherwise one space joins them, as in the time then "
// avant-restauration".
std::string backup_folder_name(std::int64_t unix_seconds, std::string_view reason) {
  std::string name = format_local_time(unix_seconds, true);
  if (!reason.empty()) {
    name += ' ';
    name += reason;
  }
  return name;
}

}  // namespace vxl
