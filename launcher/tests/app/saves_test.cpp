#include "saves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>

#include "plat_file.h"
#include "play.h"
#include "saves_fixtures.h"
#include "small_disk.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace vxl {
void PrintTo(const FileTime& t, std::ostream* os) { *os << t.seconds << "." << t.nanos; }
}  // namespace vxl
using namespace vxl_test;

namespace {

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::vector<std::uint8_t> index_bytes(std::uint8_t highest, std::uint8_t current) {
  return {highest, 0, 0, 0, current, 0, 0, 0, 1, 0};
}

// Saves tagged by their own slot, so a renamed file can be traced.
void make_saves(const fs::path& dir, const std::vector<std::uint32_t>& slots) {
  for (auto s : slots) write_bytes(dir / save_file_name(s), save_bytes(s, s + 100));
}

// The tag each SAVEGM file now holds, by file name.
std::map<std::string, std::uint32_t> tags_by_name(const fs::path& dir) {
  std::map<std::string, std::uint32_t> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!parse_save_slot(name) || !e.is_regular_file()) continue;
    const auto bytes = read_bytes(e.path());
    for (std::uint32_t tag = 0; tag < 100; ++tag) {
      if (bytes == save_bytes(tag, tag + 100)) out[name] = tag;
    }
  }
  return out;
}

// The error an action ended with, none when it went through.
template <class T>
std::optional<FileError> failure_of(const std::variant<T, FileError>& r) {
  if (!file_failed(r)) return std::nullopt;
  return std::get<FileError>(r);
}

// Gives a file a modification time of its own, to the nanosecond.
void set_mtime(const fs::path& p, FileTime t) {
  timespec times[2];
  times[0].tv_sec = t.seconds;
  times[0].tv_nsec = t.nanos;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// Each listed save's time by slot (the automatic save as 99).
std::map<std::uint32_t, std::optional<FileTime>> times_by_slot(const fs::path& dir) {
  const SaveFolderInfo info = scan_saves(dir);
  std::map<std::uint32_t, std::optional<FileTime>> out;
  for (const SaveEntry& e : info.saves) out[e.slot] = e.modified;
  if (info.autosave) out[99] = info.autosave->modified;
  return out;
}

}  // namespace

TEST(SaveNames, SlotNumbersInAnyCaseAndForm) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> slot;
  };
  const Case cases[] = {
      {"SAVEGM.07", 7u},           {"savegm.7", 7u},      {"SaveGm.+12", 12u},   {"SAVEGM.0", 0u},
      {"SAVEGM.4294967295", 0xFFFFFFFFu},                 {"SAVEGM.4294967296", std::nullopt},
      {"SAVEGM.", std::nullopt},   {"SAVEGM.x", std::nullopt},                    {"SAVEGM.+", std::nullopt},
      {"SAVEGM.-1", std::nullopt}, {"SAVEGM.07.bak", std::nullopt},               {"XSAVEGM.07", std::nullopt},
      {"SAVEGM. 7", std::nullopt}, {"SAVEGM07", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_save_slot(c.name), c.slot) << c.name;

  EXPECT_EQ(save_file_name(3), "SAVEGM.03");
  EXPECT_EQ(save_file_name(12), "SAVEGM.12");
  EXPECT_EQ(save_file_name(0), "SAVEGM.00");
  EXPECT_EQ(save_file_name(100), "SAVEGM.100");
}

// Slots 97 and 98 and the index count for backups; folders and other names
// do not.
TEST(SaveNames, SaveFilesOfAFolder) {
  const fs::path dir = fresh_dir("save_files_in");
  for (const char* n : {"SAVEGM.97", "savegm.98", "nofiles.dta", "SAVEGM.x", "readme.txt", "SAVEGM.", "SAVEGM.03"})
    write_text(dir / n, "x");
  fs::create_directory(dir / "SAVEGM.05");
  std::set<std::string> found;
  for (const auto& p : save_files_in(dir)) found.insert(p.filename().string());
  EXPECT_EQ(found, (std::set<std::string>{"SAVEGM.97", "savegm.98", "nofiles.dta", "SAVEGM.03"}));
  EXPECT_TRUE(save_files_in(dir / "missing").empty());
}

TEST(ScanSaves, ListsSlotsLocationsAutosaveCurrentAndBackups) {
  const fs::path dir = fresh_dir("scan");
  write_bytes(dir / "savegm.7", save_bytes(7, 12, 1844));
  write_bytes(dir / "SAVEGM.03", save_bytes(3, 44, 1843));  // too short for a location
  write_bytes(dir / "SAVEGM.97", save_bytes(97, 1));
  write_bytes(dir / "SAVEGM.98", save_bytes(98, 1));
  write_bytes(dir / "SAVEGM.99", save_bytes(99, 5));
  write_bytes(dir / "SAVEGM.100", save_bytes(100, 1));
  write_bytes(dir / "SAVEGM.0", save_bytes(0, 9));
  write_bytes(dir / "NOFILES.DTA", index_bytes(7, 7));
  for (const char* b : {"2025-01-01_10-00-00", "2025-03-01_09-00-00 avant-restauration", "2025-02-01_08-00-00"})
    fs::create_directories(dir / "backups" / b);
  write_text(dir / "backups" / "2099-not-a-folder", "x");
  // A backup still being made, or cut short, under its hidden name.
  fs::create_directories(dir / "backups" / ".2099-01-01_00-00-00.tmp-1-0");

  const SaveFolderInfo info = scan_saves(dir);
  ASSERT_EQ(info.saves.size(), 3u);
  EXPECT_EQ(info.saves[0].slot, 0u);
  EXPECT_EQ(info.saves[1].slot, 3u);
  EXPECT_EQ(info.saves[1].location, 0u);
  EXPECT_EQ(info.saves[2].slot, 7u);
  EXPECT_EQ(info.saves[2].location, 12u);
  EXPECT_EQ(info.saves[2].path, dir / "savegm.7");
  EXPECT_TRUE(info.saves[2].modified.has_value());
  ASSERT_TRUE(info.autosave.has_value());
  EXPECT_EQ(info.autosave->slot, 99u);
  EXPECT_EQ(info.autosave->location, 5u);
  EXPECT_EQ(info.current, 7u);
  ASSERT_EQ(info.backups.size(), 3u);
  EXPECT_EQ(info.backups[0].name, "2025-03-01_09-00-00 avant-restauration");
  EXPECT_EQ(info.backups[1].name, "2025-02-01_08-00-00");
  EXPECT_EQ(info.backups[2].name, "2025-01-01_10-00-00");
  EXPECT_EQ(info.backups[2].path, dir / "backups" / "2025-01-01_10-00-00");

  // An index too short for byte 4, and a missing folder.
  write_bytes(dir / "NOFILES.DTA", {9, 0, 0, 0});
  EXPECT_EQ(scan_saves(dir).current, 0u);
  const SaveFolderInfo none = scan_saves(dir / "missing");
  EXPECT_TRUE(none.saves.empty());
  EXPECT_TRUE(none.backups.empty());
  EXPECT_FALSE(none.autosave.has_value());
}

TEST(SaveIndex, AfterDelete) {
  struct Case {
    std::vector<std::uint32_t> slots;
    std::uint8_t current;
    std::uint32_t deleted;
    std::uint8_t highest_after, current_after;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5}, 5, 2, 4, 4},  // later saves move down by one
      {{1, 2, 3, 4, 5}, 5, 5, 4, 1},  // the current save was deleted
      {{1, 2, 3, 4, 5}, 1, 2, 4, 1},  // current below the deleted slot
      {{1, 2, 5, 7}, 7, 2, 3, 3},     // gaps after the deleted slot close
      {{1, 2, 5, 7}, 5, 2, 3, 2},
      {{1, 2, 5, 7}, 6, 2, 3, 3},     // a current slot without a save
      {{1, 2, 5, 7}, 5, 7, 5, 5},
      {{0, 1}, 0, 0, 0, 0},           // never above the new highest slot
      {{0, 1}, 1, 0, 0, 0},
      {{3, 9}, 0, 3, 3, 0},
  };
  for (const auto& c : cases) {
    const auto out = nofiles_after_delete(index_bytes(static_cast<std::uint8_t>(c.slots.back()), c.current), c.slots,
                                          c.deleted);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out[0], c.highest_after) << "delete " << c.deleted << " current " << int(c.current);
    EXPECT_EQ(out[4], c.current_after) << "delete " << c.deleted << " current " << int(c.current);
  }
  // Other bytes are kept; a short file is padded to ten bytes.
  std::vector<std::uint8_t> longer = {5, 7, 7, 7, 5, 7, 7, 7, 1, 0, 42, 43};
  EXPECT_EQ(nofiles_after_delete(longer, {1, 2, 3, 4, 5}, 3),
            (std::vector<std::uint8_t>{4, 7, 7, 7, 4, 7, 7, 7, 1, 0, 42, 43}));
  EXPECT_EQ(nofiles_after_delete({5, 1, 2}, {1, 5}, 1), (std::vector<std::uint8_t>{1, 1, 2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SaveIndex, AfterImport) {
  EXPECT_EQ(nofiles_after_import(std::nullopt, 1), (std::vector<std::uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(nofiles_after_import(std::vector<std::uint8_t>{4, 9, 9, 9, 2, 9, 9, 9, 9, 9, 9}, 5),
            (std::vector<std::uint8_t>{5, 9, 9, 9, 5, 9, 9, 9, 9, 9, 9}));
  EXPECT_EQ(nofiles_after_import(std::vector<std::uint8_t>{}, 3),
            (std::vector<std::uint8_t>{3, 0, 0, 0, 3, 0, 0, 0, 0, 0}));
}

TEST(DeleteSave, RenumbersLaterSavesAndUpdatesIndex) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> slots;
    std::uint8_t current;
    std::uint32_t deleted;
    std::map<std::string, std::uint32_t> after;  // file name -> original slot
    std::optional<std::vector<std::uint8_t>> index_after;
  };
  const Case cases[] = {
      {"middle", {1, 2, 3, 4, 5}, 5, 2,
       {{"SAVEGM.01", 1}, {"SAVEGM.02", 3}, {"SAVEGM.03", 4}, {"SAVEGM.04", 5}}, index_bytes(4, 4)},
      {"current", {1, 2, 3, 4, 5}, 5, 5,
       {{"SAVEGM.01", 1}, {"SAVEGM.02", 2}, {"SAVEGM.03", 3}, {"SAVEGM.04", 4}}, index_bytes(4, 1)},
      {"gaps", {1, 2, 5, 7}, 7, 2, {{"SAVEGM.01", 1}, {"SAVEGM.02", 5}, {"SAVEGM.03", 7}}, index_bytes(3, 3)},
      {"only", {4}, 4, 4, {}, std::nullopt},
      {"absent slot", {1, 2}, 2, 3, {{"SAVEGM.01", 1}, {"SAVEGM.02", 2}}, index_bytes(2, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fresh_dir(std::string("delete_") + c.name);
    make_saves(dir, c.slots);
    write_bytes(dir / "NOFILES.DTA", index_bytes(static_cast<std::uint8_t>(c.slots.back()), c.current));
    make_saves(dir, {97, 99});

    ASSERT_FALSE(file_failed(delete_save(dir, c.deleted)));
    auto after = tags_by_name(dir);
    EXPECT_EQ(after["SAVEGM.99"], 99u);  // start slots and autosave untouched
    EXPECT_EQ(after["SAVEGM.97"], 97u);
    after.erase("SAVEGM.99");
    after.erase("SAVEGM.97");
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(read_bytes(dir / "NOFILES.DTA"), c.index_after);

    // The backup holds every save file as it was.
    const SaveFolderInfo info = scan_saves(dir);
    ASSERT_EQ(info.backups.size(), 1u);
    char reason[32];
    std::snprintf(reason, sizeof reason, " avant-suppression-%02u", c.deleted);
    EXPECT_TRUE(info.backups[0].name.ends_with(reason)) << info.backups[0].name;
    EXPECT_EQ(save_files_in(info.backups[0].path).size(), c.slots.size() + 3);
    // No temporary file is left behind.
    for (const auto& n : names_in(dir)) EXPECT_NE(n.front(), '.') << n;
  }
}

TEST(DeleteSave, FolderWithoutSavesFailsAndRemovesNothing) {
  const fs::path dir = fresh_dir("delete_nosave");
  write_text(dir / "notes.txt", "x");
  for (const auto& r : {delete_save(dir, 1), delete_save(dir / "missing", 1)}) {
    ASSERT_TRUE(file_failed(r));
    EXPECT_EQ(file_error_text(r), "aucune sauvegarde / no save");
  }
  auto b = backup_saves(dir, "");
  ASSERT_TRUE(file_failed(b));
  EXPECT_EQ(file_error_text(b), "aucune sauvegarde / no save");
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"notes.txt"}));
}

TEST(ImportSave, TakesTheSlotAfterTheHighest) {
  const fs::path src = fresh_dir("import_src") / "my save.bin";
  write_bytes(src, save_bytes(42, 7));

  // A missing folder is created; the index starts as 1,0,0,0,1,0,0,0,1,0.
  const fs::path missing = fresh_dir("import_missing") / "deep" / "saves";
  auto r = import_save(missing, src);
  ASSERT_FALSE(file_failed(r));
  EXPECT_EQ(std::get<std::uint32_t>(r), 1u);
  EXPECT_EQ(read_bytes(missing / "SAVEGM.01"), save_bytes(42, 7));
  EXPECT_EQ(read_bytes(missing / "NOFILES.DTA"), (std::vector<std::uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(names_in(missing), (std::set<std::string>{"SAVEGM.01", "NOFILES.DTA"}));

  // The autosave does not count; other index bytes are kept.
  const fs::path dir = fresh_dir("import_some");
  make_saves(dir, {1, 4, 99});
  write_bytes(dir / "NOFILES.DTA", {4, 0, 0, 0, 1, 0, 0, 0, 1, 0, 77});
  r = import_save(dir, src);
  ASSERT_FALSE(file_failed(r));
  EXPECT_EQ(std::get<std::uint32_t>(r), 5u);
  EXPECT_EQ(read_bytes(dir / "SAVEGM.05"), save_bytes(42, 7));
  EXPECT_EQ(read_bytes(dir / "NOFILES.DTA"), (std::vector<std::uint8_t>{5, 0, 0, 0, 5, 0, 0, 0, 1, 0, 77}));
}

TEST(ImportSave, FullFolderAndMissingSource) {
  const fs::path src = fresh_dir("import_full_src") / "save";
  write_bytes(src, save_bytes(42, 7));
  const fs::path dir = fresh_dir("import_full");
  write_bytes(dir / "SAVEGM.96", save_bytes(96, 1));
  auto r = import_save(dir, src);
  ASSERT_TRUE(file_failed(r));
  EXPECT_EQ(file_error_text(r), "plus de numéro libre / no free slot");
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SAVEGM.96"}));

  const fs::path dir2 = fresh_dir("import_nosrc");
  r = import_save(dir2, src.parent_path() / "nothing");
  ASSERT_TRUE(file_failed(r));
  EXPECT_NE(file_error_text(r).find("nothing"), std::string::npos);
  EXPECT_TRUE(names_in(dir2).empty());
}

TEST(Backups, NamedByLocalTimeAndNeverShared) {
  EXPECT_TRUE(std::regex_match(backup_folder_name(1'700'000'000, "avant-restauration"),
                               std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2} avant-restauration)")));
  EXPECT_TRUE(std::regex_match(backup_folder_name(1'700'000'000, ""), std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})")));

  // Backups made within one second each get a folder of their own, whole.
  const fs::path dir = fresh_dir("backup_same_second");
  make_saves(dir, {1, 2});
  write_bytes(dir / "NOFILES.DTA", index_bytes(2, 2));
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    auto r = backup_saves(dir, "x");
    ASSERT_FALSE(file_failed(r));
    names.insert(std::get<std::string>(r));
  }
  EXPECT_EQ(names.size(), 3u);
  for (const auto& n : names) {
    EXPECT_EQ(names_in(dir / "backups" / n), (std::set<std::string>{"SAVEGM.01", "SAVEGM.02", "NOFILES.DTA"})) << n;
  }

  // Folders already named after this second and the next are left alone;
  // the new backup takes the name with "-2".
  const fs::path dir2 = fresh_dir("backup_taken_name");
  make_saves(dir2, {1});
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
  std::set<std::string> taken;
  for (std::int64_t t : {now, now + 1}) {
    taken.insert(backup_folder_name(t, "y"));
    fs::create_directories(dir2 / "backups" / backup_folder_name(t, "y"));
    write_text(dir2 / "backups" / backup_folder_name(t, "y") / "marker", "m");
  }
  auto r = backup_saves(dir2, "y");
  ASSERT_FALSE(file_failed(r));
  const std::string made = std::get<std::string>(r);
  EXPECT_TRUE(made.ends_with("-2") && taken.count(made.substr(0, made.size() - 2))) << made;
  for (const auto& t : taken) EXPECT_EQ(names_in(dir2 / "backups" / t), std::set<std::string>{"marker"});
  EXPECT_EQ(names_in(dir2 / "backups" / made), std::set<std::string>{"SAVEGM.01"});
}

TEST(RestoreBackup, IntoEmptyFolderMakesNoBackup) {
  const fs::path root = fresh_dir("restore_empty");
  const fs::path backup = root / "old";
  fs::create_directories(backup);
  make_saves(backup, {1, 3});
  write_bytes(backup / "NOFILES.DTA", index_bytes(3, 1));
  write_text(backup / "notes.txt", "not a save");
  const fs::path dir = root / "saves";
  fs::create_directories(dir);

  ASSERT_FALSE(file_failed(restore_backup(dir, backup)));
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SAVEGM.01", "SAVEGM.03", "NOFILES.DTA"}));
  EXPECT_EQ(read_bytes(dir / "SAVEGM.03"), save_bytes(3, 103));
}

// Restoring replaces the saves and keeps the previous ones; restoring that
// safety copy at once (same second) must bring the previous saves back.
TEST(RestoreBackup, ReplacesSavesAndCanBeUndone) {
  const fs::path dir = fresh_dir("restore_undo");
  make_saves(dir, {1, 2, 3});
  write_bytes(dir / "NOFILES.DTA", index_bytes(3, 3));
  const fs::path a = dir / "backups" / "2020-01-01_00-00-00";
  fs::create_directories(a);
  write_bytes(a / "SAVEGM.01", save_bytes(50, 150));
  write_bytes(a / "NOFILES.DTA", index_bytes(1, 1));

  ASSERT_FALSE(file_failed(restore_backup(dir, a)));
  EXPECT_EQ(tags_by_name(dir), (std::map<std::string, std::uint32_t>{{"SAVEGM.01", 50}}));
  EXPECT_EQ(read_bytes(dir / "NOFILES.DTA"), index_bytes(1, 1));

  const SaveFolderInfo info = scan_saves(dir);
  ASSERT_EQ(info.backups.size(), 2u);
  ASSERT_TRUE(info.backups[0].name.ends_with(" avant-restauration"));
  ASSERT_FALSE(file_failed(restore_backup(dir, info.backups[0].path)));
  EXPECT_EQ(tags_by_name(dir),
            (std::map<std::string, std::uint32_t>{{"SAVEGM.01", 1}, {"SAVEGM.02", 2}, {"SAVEGM.03", 3}}));
  EXPECT_EQ(read_bytes(dir / "NOFILES.DTA"), index_bytes(3, 3));
  // The source of the undo is untouched by the undo's own safety copy.
  EXPECT_EQ(tags_by_name(info.backups[0].path),
            (std::map<std::string, std::uint32_t>{{"SAVEGM.01", 1}, {"SAVEGM.02", 2}, {"SAVEGM.03", 3}}));
}

// A restore that cannot put one of the backup's saves in place (a folder
// holds its name) takes back every file it had moved: the saves folder is
// as it was, and the backup made first is still listed.
TEST(RestoreBackup, AFailedSwapPutsEverySaveBack) {
  const fs::path root = fresh_dir("restore_blocked");
  const fs::path backup = root / "old";
  fs::create_directories(backup);
  make_saves(backup, {11, 12, 13, 14, 15, 16});
  write_bytes(backup / "NOFILES.DTA", index_bytes(16, 11));
  const fs::path dir = root / "saves";
  fs::create_directories(dir);
  make_saves(dir, {1, 2, 3});
  write_bytes(dir / "NOFILES.DTA", index_bytes(3, 2));
  fs::create_directories(dir / "SAVEGM.16" / "inside");
  const auto before = tags_by_name(dir);
  const auto index_before = read_bytes(dir / "NOFILES.DTA");

  const FileDone r = restore_backup(dir, backup);
  ASSERT_TRUE(file_failed(r));
  EXPECT_NE(file_error_text(r).find("SAVEGM.16"), std::string::npos) << file_error_text(r);
  EXPECT_EQ(tags_by_name(dir), before);
  EXPECT_EQ(read_bytes(dir / "NOFILES.DTA"), index_before);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SAVEGM.01", "SAVEGM.02", "SAVEGM.03", "SAVEGM.16", "NOFILES.DTA",
                                                  "backups"}));
  const SaveFolderInfo info = scan_saves(dir);
  ASSERT_EQ(info.backups.size(), 1u);
  EXPECT_TRUE(info.backups[0].name.ends_with(" avant-restauration"));
}

// A backup that is gone by the time it is restored (removed by hand, or by
// another launcher) is a failure, not an empty backup: the saves stay.
TEST(RestoreBackup, FromAFolderThatIsGoneChangesNothing) {
  const fs::path dir = fresh_dir("restore_gone");
  make_saves(dir, {1, 2});
  write_bytes(dir / "NOFILES.DTA", index_bytes(2, 2));
  const FileDone r = restore_backup(dir, dir / "backups" / "2020-01-01_00-00-00");
  ASSERT_TRUE(file_failed(r));
  EXPECT_NE(file_error_text(r).find("2020-01-01_00-00-00"), std::string::npos) << file_error_text(r);
  EXPECT_EQ(tags_by_name(dir), (std::map<std::string, std::uint32_t>{{"SAVEGM.01", 1}, {"SAVEGM.02", 2}}));
  EXPECT_EQ(read_bytes(dir / "NOFILES.DTA"), index_bytes(2, 2));
}

TEST(CopySaveToSlot, CreatesFolderAndReplacesOnlyOnSuccess) {
  const fs::path root = fresh_dir("copy_slot");
  write_bytes(root / "other.sav", save_bytes(7, 1));
  const fs::path dir = root / "a" / "saves";
  ASSERT_FALSE(file_failed(copy_save_to_slot(dir, root / "other.sav", 97)));
  EXPECT_EQ(read_bytes(dir / "SAVEGM.97"), save_bytes(7, 1));

  write_bytes(root / "second.sav", save_bytes(8, 1));
  ASSERT_FALSE(file_failed(copy_save_to_slot(dir, root / "second.sav", 97)));
  EXPECT_EQ(read_bytes(dir / "SAVEGM.97"), save_bytes(8, 1));

  EXPECT_TRUE(file_failed(copy_save_to_slot(dir, root / "missing.sav", 97)));
  EXPECT_EQ(read_bytes(dir / "SAVEGM.97"), save_bytes(8, 1));
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"SAVEGM.97"}));
}

// While another holder keeps the folder (a second lock of this process, as
// another launcher's), every action gives up after a glance: it says the
// folder is busy and changes nothing, not even the recovery of what a
// killed action left.
TEST(SavesFolderHeld, EveryActionIsRefusedAndChangesNothing) {
  const fs::path root = fresh_dir("held_folder");
  const fs::path dir = root / "saves";
  fs::create_directories(dir);
  make_saves(dir, {1, 2, 3});
  write_bytes(dir / "NOFILES.DTA", index_bytes(3, 2));
  const fs::path backup = dir / "backups" / "2020-01-01_00-00-00";
  fs::create_directories(backup);
  make_saves(backup, {7});
  write_bytes(root / "other.sav", save_bytes(9, 1));
  // A dead process's temporary: a holder of the lock would sweep it.
  write_bytes(dir / ".SAVEGM.01.tmp-999999999-0", {1});
  const auto names = names_in(dir);
  const auto tags = tags_by_name(dir);

  const vxl::FolderLock other(dir);
  const struct {
    const char* what;
    std::function<std::optional<FileError>()> act;
  } cases[] = {
      {"backup", [&] { return failure_of(backup_saves(dir, "")); }},
      {"delete", [&] { return failure_of(delete_save(dir, 2)); }},
      {"import", [&] { return failure_of(import_save(dir, root / "other.sav")); }},
      {"restore", [&] { return failure_of(restore_backup(dir, backup)); }},
      {"copy to a start slot", [&] { return failure_of(copy_save_to_slot(dir, root / "other.sav", 97)); }},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const auto error = c.act();
    // Generous: only a wait for the holder would take this long.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
    ASSERT_TRUE(error) << c.what;
    EXPECT_TRUE(error->folder_busy) << c.what;
    EXPECT_EQ(error->text, folder_busy_error().text) << c.what;
    EXPECT_EQ(names_in(dir), names) << c.what;
    EXPECT_EQ(tags_by_name(dir), tags) << c.what;
    EXPECT_EQ(names_in(dir / "backups"), std::set<std::string>{"2020-01-01_00-00-00"}) << c.what;
  }
  EXPECT_FALSE(try_scan_saves(dir));
  EXPECT_EQ(names_in(dir), names);
}

// Every copy keeps its source's modification time to the nanosecond: the
// saves card shows it as the save's date, and PLAY resumes on the newest.
TEST(SaveTimes, KeptByBackupDeleteRestoreAndImport) {
  const fs::path dir = fresh_dir("times_kept");
  make_saves(dir, {1, 2, 3, 99});
  write_bytes(dir / "NOFILES.DTA", index_bytes(3, 0));
  // 01/05/2024, save 2 the newest of the numbered ones, the automatic save
  // between 1 and 2; nanoseconds tell 2 and 3 apart.
  const std::int64_t may_2024 = 1714557600;
  const std::map<std::uint32_t, FileTime> when = {
      {1, {may_2024, 100}}, {2, {may_2024 + 600, 999'999'999}}, {3, {may_2024 + 600, 5}}, {99, {may_2024 + 60, 7}}};
  for (const auto& [slot, t] : when) set_mtime(dir / save_file_name(slot), t);
  set_mtime(dir / "NOFILES.DTA", {may_2024, 0});
  ASSERT_EQ(pick_resume_slot(true, 0, scan_saves(dir)), 2u);
  const auto before = times_by_slot(dir);

  // The backup made before deleting holds the saves with their times.
  ASSERT_FALSE(file_failed(delete_save(dir, 1)));
  const SaveFolderInfo after_delete = scan_saves(dir);
  ASSERT_EQ(after_delete.backups.size(), 1u);
  const fs::path kept = after_delete.backups[0].path;
  EXPECT_EQ(times_by_slot(kept), before);
  // Renumbered saves keep theirs: 2 and 3 are now 1 and 2.
  EXPECT_EQ(times_by_slot(dir),
            (std::map<std::uint32_t, std::optional<FileTime>>{{1, when.at(2)}, {2, when.at(3)}, {99, when.at(99)}}));
  EXPECT_EQ(pick_resume_slot(true, 0, after_delete), 1u);

  // Restoring that backup brings back the saves with their own dates, and
  // PLAY resumes where it did before the delete.
  ASSERT_FALSE(file_failed(restore_backup(dir, kept)));
  EXPECT_EQ(times_by_slot(dir), before);
  EXPECT_EQ(pick_resume_slot(true, 0, scan_saves(dir)), 2u);
  // The safety copy of the restore kept the renumbered saves' times too.
  const SaveFolderInfo after_restore = scan_saves(dir);
  ASSERT_EQ(after_restore.backups.size(), 2u);
  const auto safety = std::find_if(after_restore.backups.begin(), after_restore.backups.end(),
                                   [](const BackupEntry& b) { return b.name.ends_with(" avant-restauration"); });
  ASSERT_NE(safety, after_restore.backups.end());
  EXPECT_EQ(times_by_slot(safety->path),
            (std::map<std::uint32_t, std::optional<FileTime>>{{1, when.at(2)}, {2, when.at(3)}, {99, when.at(99)}}));

  // "Copier ici" keeps the copied save's time.
  const fs::path other = fresh_dir("times_other") / "SAVEGM.04";
  write_bytes(other, save_bytes(40, 140));
  set_mtime(other, {may_2024 - 86400, 123'456'789});
  const auto slot = import_save(dir, other);
  ASSERT_FALSE(file_failed(slot));
  EXPECT_EQ(times_by_slot(dir)[std::get<std::uint32_t>(slot)], (FileTime{may_2024 - 86400, 123'456'789}));
}

// ---- A full disk ------------------------------------------------------------

namespace {

// Two and three pages of a tmpfs: the backup restored is larger than the
// saves it replaces, so removing them first would make room for it.
constexpr std::size_t kBigSave = 6000;
constexpr std::size_t kBiggerSave = 10000;

// Every file and folder under a folder by relative path, hidden ones
// included: a file's bytes, none for a folder.
using Tree = std::map<std::string, std::optional<std::vector<std::uint8_t>>>;

Tree tree_of(const fs::path& dir) {
  Tree t;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    t[rel] = e.is_directory() ? std::nullopt : read_bytes(e.path());
  }
  return t;
}

// The paths that differ between two trees (missing on one side, or other
// bytes), so a failure names them instead of printing kilobytes.
std::vector<std::string> differing(const Tree& a, const Tree& b) {
  std::vector<std::string> out;
  for (const auto& [rel, bytes] : a)
    if (!b.count(rel) || b.at(rel) != bytes) out.push_back(rel);
  for (const auto& [rel, bytes] : b)
    if (!a.count(rel)) out.push_back(rel);
  return out;
}

// The saves folder outside `backups` is exactly as it was; the backups that
// were there are too; a backup made meanwhile is listed and whole (every
// save file, as it was), and nothing else is left in `backups`.
void expect_saves_as_before(const fs::path& saves, const Tree& before) {
  const Tree after = tree_of(saves);
  Tree outside_before, outside_after, whole;
  std::map<std::string, Tree> made;
  for (const auto& [rel, bytes] : before) {
    if (rel.starts_with("backups/") || rel == "backups") continue;
    outside_before[rel] = bytes;
    if (rel.find('/') == std::string::npos && (parse_save_slot(rel) || rel == "NOFILES.DTA")) whole[rel] = bytes;
  }
  for (const auto& [rel, bytes] : after) {
    if (!rel.starts_with("backups/")) {
      if (rel != "backups") outside_after[rel] = bytes;
      continue;
    }
    if (before.count(rel)) {
      EXPECT_TRUE(before.at(rel) == bytes) << "backup file changed: " << rel;
      continue;
    }
    const std::string rest = rel.substr(std::string("backups/").size());
    const auto slash = rest.find('/');
    Tree& backup = made[rest.substr(0, slash)];
    if (slash != std::string::npos) backup[rest.substr(slash + 1)] = bytes;
  }
  for (const auto& [rel, bytes] : before) {
    if (rel.starts_with("backups/")) {
      EXPECT_TRUE(after.count(rel)) << "backup file lost: " << rel;
    }
  }
  EXPECT_EQ(differing(outside_before, outside_after), std::vector<std::string>{}) << "the saves folder changed";

  const SaveFolderInfo info = scan_saves(saves);
  for (const auto& [name, content] : made) {
    EXPECT_TRUE(std::any_of(info.backups.begin(), info.backups.end(),
                            [&](const BackupEntry& b) { return b.name == name; }))
        << "left in backups without being listed: " << name;
    EXPECT_EQ(differing(whole, content), std::vector<std::string>{}) << "backup not whole: " << name;
  }
}

}  // namespace

// Each action that writes, tried with every amount of room below what it
// needs: it fails saying the disk is full, leaves the saves exactly as they
// were and lists no partial backup; with room enough it succeeds.
TEST(FullDisk, ActionsFailWholeAndSayTheDiskIsFull) {
  const fs::path scratch = fresh_dir("full_disk");
  SmallDisk disk(scratch / "disk", 160);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  // Outside the small disk: the file "Copier ici" reads.
  const fs::path incoming = scratch / "SAVEGM.04";
  write_bytes(incoming, save_bytes(40, 140, kBigSave));
  const fs::path saves = disk.dir() / "saves";
  const fs::path kept = saves / "backups" / "2020-01-01_00-00-00";

  const struct {
    const char* what;
    std::function<std::optional<FileError>()> run;
  } cases[] = {
      {"backup", [&] { return failure_of(backup_saves(saves, "")); }},
      {"delete", [&] { return failure_of(delete_save(saves, 2)); }},
      {"restore", [&] { return failure_of(restore_backup(saves, kept)); }},
      {"import", [&] { return failure_of(import_save(saves, incoming)); }},
  };
  for (const auto& c : cases) {
    std::optional<std::size_t> done_with;
    for (std::size_t room = 0; room <= 64 && !done_with; ++room) {
      SCOPED_TRACE(std::string(c.what) + " with " + std::to_string(room) + " free pages");
      disk.clear();
      fs::create_directories(kept);
      for (std::uint32_t s : {1, 2, 3, 4, 5, 6, 99})
        write_bytes(saves / save_file_name(s), save_bytes(s, s + 100, kBigSave));
      write_bytes(saves / "NOFILES.DTA", index_bytes(6, 6));
      write_text(saves / "notes.txt", "not a save");
      for (std::uint32_t s : {1, 2, 3, 4, 5, 6})
        write_bytes(kept / save_file_name(s), save_bytes(s + 50, s + 150, kBiggerSave));
      write_bytes(kept / "NOFILES.DTA", index_bytes(6, 1));
      ASSERT_TRUE(disk.leave_free(room));
      const Tree before = tree_of(saves);

      const auto error = c.run();
      if (!error) {
        done_with = room;
        break;
      }
      EXPECT_NE(error->text.find("No space left on device"), std::string::npos) << error->text;
      // The result line will name the saves folder as the one that is full.
      EXPECT_EQ(error->no_space_at, saves.string());
      expect_saves_as_before(saves, before);
    }
    ASSERT_TRUE(done_with) << c.what << " never succeeded";
    std::printf("%s: done with %zu free pages\n", c.what, *done_with);
    EXPECT_GT(*done_with, 0u) << c.what << " needs no room";
  }
}
