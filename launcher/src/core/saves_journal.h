// A change of several files of a saves folder (delete, import, restore) that
// a kill at any moment cannot leave half done: it is written down whole in a
// record in the folder before its first step, and the record goes after its
// last. Whoever next reads or changes the folder, holding its lock, finds a
// record left by a killed action and brings the folder to the state before
// it (or after it, when every step stands).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plat_file.h"
#include "saves.h"

namespace vxl {

// NOFILES.DTA before or after a change: its bytes, or absent.
using IndexBytes = std::optional<std::vector<std::uint8_t>>;

struct SavesChangePlan {
  // Renames in order, each never replacing a file, as names relative to the
  // saves folder (a file of a hidden folder in it: "<folder>/<name>").
  std::vector<std::pair<std::string, std::string>> moves;
  // What NOFILES.DTA becomes after the renames, from what it was; none when
  // it stays. A file that was there but could not be read cannot be put
  // back: taking the change back leaves the new one.
  struct Index {
    IndexBytes before;
    IndexBytes after;
    bool before_unreadable = false;
  };
  std::optional<Index> index;
};

// Records the plan, carries it out and removes the record: all of it, or,
// on a failure, nothing (every step taken back; the error is returned). The
// caller holds the folder's lock (SavesFolderLock). Only a plan the reader
// would act on is carried out (saves_journal_fit.h): one of the actions'
// own, starting from the folder as it is; any other fails, nothing done.
// Every step goes through the folders' handles, never through a link.
FileDone carry_out(const std::filesystem::path& dir, const SavesChangePlan& plan);

// Whether a change's record is in the folder: one that failed and could not
// be taken back whole leaves it, and what it names, for the next reader.
bool change_under_way(const std::filesystem::path& dir);

// Brings the folder out of an action that a killed process left unfinished:
// a change cut at a step is taken back to the state before it, one whose
// every step stands is kept; then removes what killed processes left hidden
// in it and in its backups folder (temporaries, saves set aside, backups cut
// short). The caller holds the folder's lock. All of it goes through the
// folder's own handles (plat_folder_fd.h), so a hidden folder swapped for a
// link meanwhile is never followed. A record that cannot be taken back (the
// folder read-only) stays, and so does what it needs. A record that is not
// one of the actions' plans as they write them, or whose plan the folder is
// in no state of (saves_journal_fit.h), sealed or not, is not acted on: it is
// set aside (plat_record.h), and while one set aside is in the folder nothing
// is swept. The path it was set aside to, when one was.
std::optional<std::filesystem::path> recover_saves_folder(const std::filesystem::path& dir);

// The saves folder's lock, shared by the launcher's processes, held for the
// life of the object, after recovering the folder: every read and change of
// the folder starts from the state before or after each earlier action.
class SavesFolderLock {
 public:
  explicit SavesFolderLock(const std::filesystem::path& dir) : lock_(dir) { set_aside_ = recover_saves_folder(dir); }
  // Waits at most `limit`; when another holds the lock that long, nothing
  // is held nor recovered, and busy() says so.
  SavesFolderLock(const std::filesystem::path& dir, std::chrono::milliseconds limit) : lock_(dir, limit) {
    if (!lock_.busy()) set_aside_ = recover_saves_folder(dir);
  }
  // The caller holds nothing and must leave the folder alone.
  bool busy() const noexcept { return lock_.busy(); }

  // Where a damaged record found on taking the lock was set aside.
  const std::optional<std::filesystem::path>& record_set_aside() const { return set_aside_; }

 private:
  FolderLock lock_;
  std::optional<std::filesystem::path> set_aside_;
};

}  // namespace vxl
