// The rows the left column's cards show, and the lists they come from.
#include "rows.h"

#include <gtest/gtest.h>

#include "plat_time.h"
#include "saves_fixtures.h"
#include "version.h"

namespace fs = std::filesystem;
using namespace vxl;
using vxl_test::fresh_dir;
using vxl_test::save_bytes;
using vxl_test::write_bytes;

namespace {

// Builds a SaveEntry in the field order path, time, slot, location; an empty path is replaced by
// the slot's file name under /s, so only tests that check paths need to pass one.
SaveEntry entry(std::uint32_t slot, std::uint32_t location, std::optional<FileTime> time,
                const fs::path& path = {}) {
  return SaveEntry{path.empty() ? fs::path("/s") / save_file_name(slot) : path, time, slot, location};
}

// Builds a report whose folder sits under /cfg/rapports and whose date is the name itself, with
// fixed kind, comment and version; save and location stay empty unless given, so a row built from
// it shows no save.
BugReport report(const std::string& name, std::optional<fs::path> save = std::nullopt,
                 std::optional<std::uint32_t> location = std::nullopt) {
  BugReport r;
  r.folder = fs::path("/cfg/rapports") / name;
  r.date = name;
  r.kind = "Crash";
  r.comment = "Le jeu plante";
  r.version = "1.0";
  r.save = std::move(save);
  r.location = location;
  return r;
}

}  // namespace

// Every other version's folder is read under the project root, in version
// order; the current version and folders without a save to play are left
// out.
TEST(CardRows, SavesOfTheOtherVersions) {
  // Each folder under the root stands for one version: the test expects the unsuffixed saves
  // folder to come back as version 0, saves_en as 1 and saves_pl as 4.
  const fs::path root = fresh_dir("rows_versions");
  fs::create_directories(root / "saves");
  write_bytes(root / "saves" / "SAVEGM.02", save_bytes(2, 14, 1844));
  // English is the current version: its own saves are not "other".
  fs::create_directories(root / "saves_en");
  write_bytes(root / "saves_en" / "SAVEGM.01", save_bytes(1));
  // German: only backups.
  fs::create_directories(root / "saves_de" / "backups" / "2025-01-01_10-00-00");
  write_bytes(root / "saves_de" / "backups" / "2025-01-01_10-00-00" / "SAVEGM.01", save_bytes(1));
  // Polish: only the automatic save.
  fs::create_directories(root / "saves_pl");
  write_bytes(root / "saves_pl" / "SAVEGM.99", save_bytes(99, 30, 1844));

  // Seen from English (1), two folders remain: version 0 with its slot 2, and version 4, which has
  // only an automatic save; saves_en is the current one and saves_de holds its save only under
  // backups, so neither is listed.
  const auto en = saves_by_version(root, 1);
  ASSERT_EQ(en.size(), 2u);
  EXPECT_EQ(en[0].first, 0);
  ASSERT_EQ(en[0].second.saves.size(), 1u);
  EXPECT_EQ(en[0].second.saves[0].slot, 2u);
  EXPECT_EQ(en[1].first, 4);
  EXPECT_TRUE(en[1].second.autosave);

  // Seen from French, the English folder counts and the French one does not.
  const auto fr = saves_by_version(root, 0);
  // Version 0 is now the current one, so the unsuffixed folder drops out and English takes its
  // place, still ahead of Polish.
  ASSERT_EQ(fr.size(), 2u);
  EXPECT_EQ(fr[0].first, 1);
  EXPECT_EQ(fr[1].first, 4);

  // A root that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(saves_by_version(root / "missing", 0).empty());
}

TEST(CardRows, SaveRowsKeepOrderAndShowKnownTimesOnly) {
  // Two entries in a set order, one with a known time and one without, to show that rows neither
  // sort nor drop entries.
  const std::vector<SaveEntry> entries = {entry(1, 5, FileTime{1700000000, 0}), entry(3, 7, std::nullopt)};
  const auto rows = save_rows(entries);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].slot, 1u);
  EXPECT_EQ(rows[0].location, 5u);
  EXPECT_EQ(rows[0].date, format_local_time(1700000000, false));
  EXPECT_EQ(rows[1].slot, 3u);
  EXPECT_EQ(rows[1].date, std::nullopt);
}

// Per folder: the automatic save first, then the numbered ones; labels in
// the interface language; an unknown file time leaves the date out.
TEST(CardRows, OtherSaveRowsLabelsAndOrder) {
  SaveFolderInfo fr;
  // Two folders keyed by version, 0 and 2; version 1, the language asked for below, is not among
  // them, so the language only picks the labels.
  fr.saves = {entry(2, 11, FileTime{1700000000, 5}), entry(12, 12, std::nullopt)};
  fr.autosave = entry(99, 40, std::nullopt, "/root/saves/SAVEGM.99");
  SaveFolderInfo de;
  de.saves = {entry(1, 3, FileTime{0, 0}, "/root/saves_de/SAVEGM.01")};
  const VersionSaves other = {{0, fr}, {2, de}};

  // From English: the French automatic save comes first, then its slots 2 and 12 in the given
  // order, then the German slot 1, for four rows; "Save N" uses the bare slot number, as in "Save
  // 12".
  const auto en_rows = other_save_rows(other, 1);
  ASSERT_EQ(en_rows.size(), 4u);
  EXPECT_EQ(en_rows[0].label, "Automatic save");
  EXPECT_EQ(en_rows[0].date, std::nullopt);
  EXPECT_EQ(en_rows[0].location, 40u);
  EXPECT_EQ(en_rows[0].version, 0);
  EXPECT_EQ(en_rows[0].path, fs::path("/root/saves/SAVEGM.99"));
  EXPECT_EQ(en_rows[1].label, "Save 2");
  EXPECT_EQ(en_rows[1].date, format_local_time(1700000000, false));
  EXPECT_EQ(en_rows[2].label, "Save 12");
  EXPECT_EQ(en_rows[3].label, "Save 1");
  EXPECT_EQ(en_rows[3].version, 2);
  EXPECT_EQ(en_rows[3].path, fs::path("/root/saves_de/SAVEGM.01"));

  // The same folders seen from French or German change only the labels, for example "Partie 2" and
  // "Spielstand 2".
  const auto fr_rows = other_save_rows(other, 0);
  EXPECT_EQ(fr_rows[0].label, "Sauvegarde automatique");
  EXPECT_EQ(fr_rows[1].label, "Partie 2");
  EXPECT_EQ(other_save_rows(other, 2)[1].label, "Spielstand 2");
  // No folders give no rows.
  EXPECT_TRUE(other_save_rows({}, 0).empty());
}

// A stamp before 1970 reads as the epoch; the location and path are kept.
TEST(CardRows, F12RowsClampStampsBeforeTheEpoch) {
  // Entries are path, stamp, location; -3600 is one hour before the epoch and 0 is the epoch
  // itself.
  const std::vector<F12SaveEntry> entries = {{"/p/partie-b.sav", 1700000000, 98},
                                             {"/p/partie-a.sav", -3600, 1},
                                             {"/p/partie-0.sav", 0, 5}};
  const auto rows = f12_save_rows(entries);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].path, fs::path("/p/partie-b.sav"));
  EXPECT_EQ(rows[0].location, 98u);
  EXPECT_EQ(rows[0].date, format_local_time(1700000000, false));
  // The negative stamp is formatted exactly as stamp 0 through the local offset, so both early
  // rows read the same; the rows keep the input order, with partie-b first.
  EXPECT_EQ(rows[1].date, format_time_with_offset(0, false, utc_offset_minutes()));
  EXPECT_EQ(rows[1].date, rows[2].date);
  EXPECT_EQ(rows[1].location, 1u);
}

TEST(CardRows, ReportRowsTakeTheFirstFive) {
  std::vector<BugReport> reports;
  // Seven reports whose names count down as i rises, so the first is the latest by name; only
  // report 1 gets a save and a location.
  for (int i = 0; i < 7; ++i) reports.push_back(report("2025-03-1" + std::to_string(9 - i) + "_120000"));
  reports[1].save = "/cfg/rapports/x/SAVEGM.98";
  reports[1].location = 12;
  // A limit of 5 takes the first five in the given order; each row's url is bug_report_url with
  // the game name, which puts "game=English" into it.
  const auto rows = report_rows(reports, 5, "English");
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].folder, reports[i].folder);
    EXPECT_EQ(rows[i].url, bug_report_url(reports[i], "English"));
  }
  EXPECT_NE(rows[0].url.find("game=English"), std::string::npos);
  EXPECT_EQ(rows[1].save, reports[1].save);
  EXPECT_EQ(rows[1].location, 12u);
  EXPECT_EQ(rows[0].save, std::nullopt);
  EXPECT_EQ(rows[0].kind, "Crash");
  EXPECT_EQ(rows[0].comment, "Le jeu plante");

  // Fewer reports than the limit give all of them; none gives none.
  EXPECT_EQ(report_rows(std::span(reports).first(3), 5, "?").size(), 3u);
  EXPECT_TRUE(report_rows({}, 5, "?").empty());
}

// The title is the build folder's last name plus "/pellam", and " · version" is added only when
// the game is built and its version is known; a trailing slash is ignored, and an empty path, "/"
// or a path ending in ".." fall back to "build".
TEST(CardRows, BuiltGameTitle) {
  struct Case {
    fs::path build_dir;
    bool built;
    std::optional<std::string> version;
    std::string title;
  } cases[] = {
      {"/root/build_de", true, "1.2", "build_de/pellam · 1.2"},
      {"/root/build_de", false, "1.2", "build_de/pellam"},
      {"/root/build", true, std::nullopt, "build/pellam"},
      {"/root/build_en/", true, "3", "build_en/pellam · 3"},
      {"", true, "1.2", "build/pellam · 1.2"},
      {"/", false, std::nullopt, "build/pellam"},
      {"/root/build/..", false, std::nullopt, "build/pellam"},
  };
  for (const auto& c : cases) {
    RequirementsReport r;
    r.build_dir = c.build_dir;
    r.built = c.built;
    r.built_version = c.version;
    EXPECT_EQ(built_game_title(r), c.title) << c.build_dir;
  }
}

TEST(CardRows, ModListKeysAndVersionNames) {
  // A key is folder:hd_images:game; a mod whose game is left at its default shows "fr" and zero
  // images show 0, and a colon inside the folder name is kept as it is.
  ModInfo a;
  a.folder = "hd_digital";
  a.hd_images = 148;
  ModInfo b;
  b.folder = "perso:x";
  b.game = "de";
  const std::vector<ModInfo> mods = {a, b};
  EXPECT_EQ(mod_list_keys(mods), (std::vector<std::string>{"hd_digital:148:fr", "perso:x:0:de"}));

  // A default report reads as "fr" and "?", and so does an intro mismatch even though it names es;
  // only VersionKnown gives its own code and name.
  RequirementsReport r;
  EXPECT_EQ(recognised_code(r), "fr");
  EXPECT_EQ(recognised_name(r), "?");
  r.version = VersionIntroMismatch{GameVersion::es};
  EXPECT_EQ(recognised_code(r), "fr");
  EXPECT_EQ(recognised_name(r), "?");
  r.version = VersionKnown{GameVersion::es};
  EXPECT_EQ(recognised_code(r), "es");
  EXPECT_EQ(recognised_name(r), "Español");
}
