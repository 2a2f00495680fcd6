// The engine's saves folder: SAVEGM.<n> files, the NOFILES.DTA index and the
// backups kept under `backups`, plus the actions the saves card asks for.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "i18n_said.h"
#include "version.h"

namespace vxl {

// Where the engine keeps a version's saves: `saves` or `saves_<code>` under
// `corvane_data` when it is set and not empty, else under the project root;
// none without a project root.
std::optional<std::filesystem::path> saves_folder_for(const std::optional<std::string>& corvane_data,
                                                      const std::optional<std::filesystem::path>& project_root,
                                                      GameVersion version);

// A failed file action: its text in the system's words (for the log and
// the callers that add to it), and, when the disk or the quota was full,
// the folder that could not take the bytes. `said` is the same for the
// card's result line, its reason kept as a value and worded in the
// player's language when drawn (a full disk told against that folder).
struct FileError {
  std::string text;
  std::optional<std::string> no_space_at = std::nullopt;
  Said said = {};
  // Another process (another launcher) held the saves folder: nothing was
  // done, and the card says so in the player's language.
  bool folder_busy = false;
};

// A file action's value, or the error that ended it.
template <class T>
using FileResult = std::variant<T, FileError>;
using FileDone = std::variant<std::monostate, FileError>;

// A saves action's value or error, and where a damaged recovery record the
// action met first was set aside: the card tells it as it tells one that a
// listing found.
template <class T>
struct SavesResult : std::variant<T, FileError> {
  using std::variant<T, FileError>::variant;
  std::optional<std::filesystem::path> record_set_aside;
};
using SavesDone = SavesResult<std::monostate>;

template <class T>
bool file_failed(const std::variant<T, FileError>& r) {
  return std::holds_alternative<FileError>(r);
}
template <class T>
const std::string& file_error_text(const std::variant<T, FileError>& r) {
  return std::get<FileError>(r).text;
}

// Modification time of a file: seconds since the epoch and nanoseconds.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanos = 0;
  bool operator==(const FileTime&) const = default;
};

struct SaveEntry {
  std::filesystem::path path;
  std::optional<FileTime> modified;
  std::uint32_t slot = 0;
  std::uint32_t location = 0;
};

struct BackupEntry {
  std::string name;
  std::filesystem::path path;
};

struct SaveFolderInfo {
  std::vector<SaveEntry> saves;      // slots 0 to 96, by slot ascending
  std::vector<BackupEntry> backups;  // by name descending: newest first
  std::optional<SaveEntry> autosave; // slot 99
  std::uint32_t current = 0;         // byte 4 of NOFILES.DTA
  // A damaged recovery record found while listing, and where it was set
  // aside (saves_journal.h): the window tells the player once.
  std::optional<std::filesystem::path> record_set_aside;
};

// Slots the launcher fills to start the game on a save from elsewhere.
inline constexpr std::uint32_t kOtherSaveSlot = 97;   // other version, F12-menu save
inline constexpr std::uint32_t kReportSaveSlot = 98;  // a bug report's save
inline constexpr std::uint32_t kAutosaveSlot = 99;
inline constexpr std::uint32_t kLastPlayerSlot = 96;

// How long a listing or an action waits at most for the saves folder's lock
// (they run on the window's thread): enough for another launcher's listing
// to end, short enough to pass unseen in a frame. Held longer, the folder
// is busy: nothing is read or changed, and the caller is told.
inline constexpr std::chrono::milliseconds kSavesLockWait{50};

// The error of an action that found the folder busy.
FileError folder_busy_error();

// "SAVEGM." + slot with at least two digits.
std::string save_file_name(std::uint32_t slot);

// The slot of "SAVEGM.<n>" (any ASCII case, optional "+"); none otherwise.
std::optional<std::uint32_t> parse_save_slot(std::string_view name);

// A regular file named SAVEGM.<n> or NOFILES.DTA (any ASCII case); a link
// is none, whatever it leads to.
bool is_save_file(const std::filesystem::path& path);

// The folder's save files in directory order; empty when it cannot be read.
std::vector<std::filesystem::path> save_files_in(const std::filesystem::path& dir);
// The same, with the error that kept the folder from being read.
std::vector<std::filesystem::path> save_files_in(const std::filesystem::path& dir, std::error_code& ec);

// The location number stored in a save: u32 at offset 1840, 0 when absent.
std::uint32_t save_location(const std::filesystem::path& file);

// The folder as the window lists it, regular files only (a folder or a link
// at a save's name is no save). An action that a killed process left
// unfinished is taken back (or, all its steps taken, kept) first, and what killed processes left hidden is
// removed (saves_journal.h): the list is the state before or after each
// action, never one between.
// Waits as long as another process holds the folder: for programs that may
// wait (the tests' helpers); the window lists with try_scan_saves.
SaveFolderInfo scan_saves(const std::filesystem::path& dir);
// The same without waiting more than kSavesLockWait: none when another
// process holds the folder.
std::optional<SaveFolderInfo> try_scan_saves(const std::filesystem::path& dir);

// The save PLAY resumes on, from the `resume` and `resume_slot` settings and
// the listed saves; none when resume is off or nothing fits.
std::optional<std::uint32_t> pick_resume_slot(bool resume, std::uint32_t resume_slot, const SaveFolderInfo& saves);

// The bytes of the folder's NOFILES.DTA; none when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_save_index(const std::filesystem::path& dir);

// Backup folder name: local "YYYY-MM-DD_HH-MM-SS", then " <reason>" if any.
std::string backup_folder_name(std::int64_t unix_seconds, std::string_view reason);

// The actions below wait at most kSavesLockWait for the folder's lock; held
// longer by another process, they do nothing and fail with
// folder_busy_error().

// Copies every save file into a new backups/<name>; returns the name used,
// which gets "-2", "-3", … when a backup of that name already exists. A
// backup is listed whole or not at all: it is made under a hidden name,
// flushed to disk, and renamed when complete.
// Written only into a real `backups` folder: one that is a link (or a file)
// fails the backup, and so the delete or restore that needs it.
SavesResult<std::string> backup_saves(const std::filesystem::path& dir, std::string_view reason);

// Backs up, removes the save of `slot` and renumbers the later saves so they
// follow on from it; NOFILES.DTA is brought in line. On a failure, or a kill
// (once the folder is next read), the saves are as they were (the backup
// made first stays).
SavesDone delete_save(const std::filesystem::path& dir, std::uint32_t slot);

// Copies `file` into the slot after the highest one; returns that slot. On
// a failure, or a kill (once the folder is next read), the saves are as
// they were.
SavesResult<std::uint32_t> import_save(const std::filesystem::path& dir, const std::filesystem::path& file);

// Backs up the folder's saves (when it has any), then replaces them with the
// save files of `backup`: all of them, or, on a failure or a kill (once the
// folder is next read), none (the saves are as they were; the backup made
// first stays).
SavesDone restore_backup(const std::filesystem::path& dir, const std::filesystem::path& backup);

// Copies a save file into SAVEGM.<slot> of `dir` (created if needed),
// replacing what was there. Used for slots 97 and 98 before a start; the
// error is the system's message alone.
SavesDone copy_save_to_slot(const std::filesystem::path& dir, const std::filesystem::path& file,
                            std::uint32_t slot);

// What NOFILES.DTA becomes after a delete, from its old bytes (padded to
// ten), the listed slots before the delete (ascending) and the deleted slot.
// The caller removes the file instead when the deleted save was the only one.
std::vector<std::uint8_t> nofiles_after_delete(std::vector<std::uint8_t> old_bytes,
                                               const std::vector<std::uint32_t>& slots,
                                               std::uint32_t deleted);

// What NOFILES.DTA becomes after an import into `slot`; `old_bytes` is none
// when the file could not be read.
std::vector<std::uint8_t> nofiles_after_import(std::optional<std::vector<std::uint8_t>> old_bytes,
                                               std::uint32_t slot);

}  // namespace vxl
