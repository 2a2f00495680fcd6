// What the left column does with its cards' actions, against scratch saves,
// F12-menu saves and reports folders, a stand-in engine and stand-in
// desktop programs.
#include <gtest/gtest.h>

#include "column.h"
#include "column_actions.h"
#include "column_fixtures.h"
#include "frame_update.h"
#include "lists.h"
#include "mods_actions.h"
#include "mods_jobs.h"
#include "plat_file.h"
#include "reports.h"
#include "saves.h"
#include "saves_f12.h"
#include "small_disk.h"
#include "ui_driver.h"

namespace fs = std::filesystem;
using namespace vxl;
using namespace vxl_test;

namespace {

// An F12-menu save whose game state bytes are all `fill`.
std::vector<std::uint8_t> f12_file(std::int64_t stamp, std::uint32_t location, std::uint8_t fill = 7,
                                   std::size_t size = 66832) {
  std::vector<std::uint8_t> b = f12_save_bytes(stamp, location, size);
  for (std::size_t i = 64; i < 2064 && i < size; ++i) b[i] = fill;
  return b;
}

class ColumnActions : public ::testing::Test {
 protected:
  void SetUp() override {
    p = std::make_unique<ScratchProject>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    config = p->base / "config" / "VexwoldRecomp";
    fs::create_directories(config);
    // The trash by hand, in the scratch folder: gio is made to fail.
    stand_in(p->bin, "gio", "exit 2");
    path_env = std::make_unique<ScopedEnv>("PATH", p->bin.string() + ":" + std::getenv("PATH"));
    data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (p->base / "share").string());
    config_env = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (p->base / "config").string());
    saves = p->root / "saves";
  }
  LauncherApp& app() { return *p->app; }

  // The desktop opener's calls, once `expected` has arrived.
  std::string opened(const std::string& expected) {
    wait_for([&] { return slurp(p->calls) == expected; });
    return slurp(p->calls);
  }

  std::unique_ptr<ScratchProject> p;
  std::unique_ptr<ScopedEnv> path_env, data_env, config_env;
  ScopedEnv no_data{"CORVANE_DATA", std::nullopt};
  fs::path config, saves;
};

void write_saves(const fs::path& dir, std::initializer_list<std::uint32_t> slots) {
  fs::create_directories(dir);
  for (auto s : slots) write_bytes(dir / save_file_name(s), save_bytes(s, s + 100, 1844));
}

std::vector<std::uint32_t> slots_of(const SaveFolderInfo& info) {
  std::vector<std::uint32_t> out;
  for (const auto& e : info.saves) out.push_back(e.slot);
  return out;
}

}  // namespace

// Deleting slot 12 says so with the number, in green, ends the confirmation
// and shows the renumbered list.
TEST_F(ColumnActions, DeleteSaysWhichSaveWentAndRereadsTheList) {
  write_saves(saves, {11, 12, 13});
  refresh_lists(app().saves, app().f12, app().setup);
  const struct {
    std::uint8_t lang;
    std::string text;
  } cases[] = {
      {0, "Partie 12 retirée (une copie est gardée dans backups)."},
      {2, "Spielstand 12 entfernt (eine Kopie bleibt in backups)."},
  };
  for (const auto& c : cases) {
    write_saves(saves, {11, 12, 13});
    app().setup.settings.lang = c.lang;
    carry_out_saves_action(app(), saves_act::AskDelete{12});
    EXPECT_EQ(app().saves.pending_delete_slot, 12u);
    app().saves.pending_restore = saves / "backups" / "x";
    carry_out_saves_action(app(), saves_act::Delete{12});
    EXPECT_EQ(shown_line(app().saves.status, app().lang()), std::make_pair(true, c.text));
    EXPECT_EQ(app().saves.pending_delete_slot, std::nullopt);
    EXPECT_EQ(app().saves.pending_restore, std::nullopt);
    EXPECT_EQ(slots_of(app().saves.folder), (std::vector<std::uint32_t>{11, 12}));
    EXPECT_FALSE(app().saves.folder.backups.empty());
  }
}

// Backup, restore and copy-here, each with its line; a failure shows the
// operation's own message in red and still re-reads the list.
TEST_F(ColumnActions, SavesOperationsAndTheirLines) {
  // Nothing to back up yet.
  carry_out_saves_action(app(), saves_act::Backup{});
  EXPECT_EQ(shown_line(app().saves.status, app().lang()),
            std::make_pair(false, std::string("Copie de sécurité non créée : aucune sauvegarde")));

  write_saves(saves, {1, 2});
  app().saves.pending_delete_slot = 2;
  carry_out_saves_action(app(), saves_act::Backup{});
  ASSERT_TRUE(app().saves.status && shown_line(app().saves.status, app().lang())->first);
  ASSERT_EQ(app().saves.folder.backups.size(), 1u);
  EXPECT_EQ(shown_line(app().saves.status, app().lang())->second,
            "Copie de sécurité créée : " + app().saves.folder.backups[0].name);
  EXPECT_EQ(app().saves.pending_delete_slot, std::nullopt);

  const fs::path other = p->root / "saves_en" / "SAVEGM.05";
  write_saves(other.parent_path(), {5});
  app().setup.settings.lang = 1;
  carry_out_saves_action(app(), saves_act::CopyHere{other});
  EXPECT_EQ(shown_line(app().saves.status, app().lang()),
            std::make_pair(true, std::string("Copied here as save 3.")));
  EXPECT_EQ(slots_of(app().saves.folder), (std::vector<std::uint32_t>{1, 2, 3}));

  const fs::path backup = app().saves.folder.backups[0].path;
  carry_out_saves_action(app(), saves_act::AskRestore{backup});
  EXPECT_EQ(app().saves.pending_restore, backup);
  carry_out_saves_action(app(), saves_act::Restore{backup});
  EXPECT_EQ(shown_line(app().saves.status, app().lang()),
            std::make_pair(true, std::string("Backup restored (previous saves kept in backups).")));
  EXPECT_EQ(app().saves.pending_restore, std::nullopt);
  EXPECT_EQ(app().saves.folder.backups.size(), 2u);

  carry_out_saves_action(app(), saves_act::CopyHere{p->base / "missing" / "SAVEGM.01"});
  ASSERT_TRUE(app().saves.status);
  EXPECT_FALSE(shown_line(app().saves.status, app().lang())->first);
  EXPECT_FALSE(shown_line(app().saves.status, app().lang())->second.empty());

  app().saves.pending_delete_slot = 1;
  app().saves.pending_restore = backup;
  carry_out_saves_action(app(), saves_act::Cancel{});
  EXPECT_EQ(app().saves.pending_delete_slot, std::nullopt);
  EXPECT_EQ(app().saves.pending_restore, std::nullopt);

  carry_out_saves_action(app(), saves_act::OpenFolder{});
  EXPECT_EQ(opened("xdg-open\n[" + saves.string() + "]\n"), "xdg-open\n[" + saves.string() + "]\n");
}

// A damaged recovery record that an action meets first is told on the card
// once, as when a listing meets it: under the action's own line.
TEST_F(ColumnActions, ARecordSetAsideByAnActionIsTold) {
  for (const char* what : {"backup", "delete", "copy here", "restore"}) {
    fs::remove_all(saves);
    write_saves(saves, {1, 2});
    refresh_lists(app().saves, app().f12, app().setup);
    fs::create_directories(p->base / "backup");
    write_saves(p->base / "backup", {4});
    write_saves(p->root / "saves_en", {5});
    write_text(saves / ".saves-journal", "damaged");
    const std::string w = what;
    if (w == "backup") carry_out_saves_action(app(), saves_act::Backup{});
    if (w == "delete") carry_out_saves_action(app(), saves_act::Delete{2});
    if (w == "copy here") carry_out_saves_action(app(), saves_act::CopyHere{p->root / "saves_en" / "SAVEGM.05"});
    if (w == "restore") carry_out_saves_action(app(), saves_act::Restore{p->base / "backup"});
    const auto shown = shown_line(app().saves.status, 0);
    ASSERT_TRUE(shown) << what;
    EXPECT_TRUE(shown->first) << what << ": " << shown->second;
    ASSERT_TRUE(shown->then_failed) << what;
    EXPECT_NE(shown->then_failed->find("Un registre de reprise endommagé a été trouvé et mis de côté : " +
                                       (saves / ".saves-journal.damaged-").string()),
              std::string::npos)
        << what << ": " << *shown->then_failed;
    // Told once: the next listing says nothing more.
    app().saves.status.reset();
    refresh_lists(app().saves, app().f12, app().setup);
    EXPECT_FALSE(app().saves.status) << what;
  }
}

// A disk too full for the backup: the result line says so in the player's
// language, and the list shows no partial backup.
TEST_F(ColumnActions, FullDiskIsToldInThePlayersLanguage) {
  SmallDisk disk(saves, 16);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  write_saves(saves, {1, 2, 3});
  ASSERT_TRUE(disk.leave_free(2));
  const struct {
    std::uint8_t lang;
    std::string cause;
  } cases[] = {{0, "Copie de sécurité non créée : " + saves.string() + " : plus de place sur le disque"},
               {1, "Backup not made: " + saves.string() + ": no space left on the disk"},
               {2, "Sicherung nicht erstellt: " + saves.string() + ": kein Speicherplatz mehr auf dem Datenträger"},
               {4, "Nie utworzono kopii zapasowej: " + saves.string() + ": brak miejsca na dysku"}};
  for (const auto& c : cases) {
    app().setup.settings.lang = c.lang;
    carry_out_saves_action(app(), saves_act::Backup{});
    EXPECT_EQ(shown_line(app().saves.status, app().lang()), std::make_pair(false, c.cause));
    EXPECT_TRUE(app().saves.folder.backups.empty());
  }
}

// Each saves action that fails says which one it was before its reason, in
// the player's language: here every one is refused, the saves folder being
// held by another launcher.
TEST_F(ColumnActions, AFailedSavesActionSaysWhichOne) {
  write_saves(saves, {1, 2});
  const fs::path backup = saves / "backups" / "2020-01-01_00-00-00";
  write_saves(backup, {7});
  const fs::path other = p->root / "saves_en" / "SAVEGM.05";
  write_saves(other.parent_path(), {5});
  const FolderLock held(saves);
  const struct {
    SavesAction action;
    std::uint8_t lang;
    std::string head;
  } cases[] = {
      {saves_act::Backup{}, 2, "Sicherung nicht erstellt: "},
      {saves_act::Delete{2}, 4, "Nie usunięto zapisu 2: "},
      {saves_act::Restore{backup}, 3, "Copia no restaurada: "},
      {saves_act::CopyHere{other}, 0, "Partie non copiée ici : "},
      {saves_act::PlayOther{other}, 1, "Game not started: "},
  };
  for (const auto& c : cases) {
    app().setup.settings.lang = c.lang;
    app().saves.status.reset();
    carry_out_saves_action(app(), c.action);
    EXPECT_EQ(shown_line(app().saves.status, app().lang()),
              std::make_pair(false, c.head + folder_busy_error().said.words(c.lang)));
    EXPECT_FALSE(app().game.running);
  }
}

// Every card's result line keeps what happened and is worded in the
// window's language of the frame that draws it: each action is carried out
// in the French window, then the player picks another language and the card
// is drawn again.
TEST_F(ColumnActions, ResultLinesFollowALanguageSwitch) {
  write_saves(saves, {1, 2});
  refresh_lists(app().saves, app().f12, app().setup);
  const fs::path f12 = config / "parties" / "partie-1.sav";
  fs::create_directories(f12.parent_path());
  write_bytes(f12, f12_file(100, 4));
  const fs::path report = config / "rapports" / "2025-01-01_120000";
  fs::create_directories(report);
  const fs::path mods = p->root / "mods";
  app().setup.shown = false;
  test::UiDriver d{1000.0f, 2400.0f};
  const test::UiDriver::Draw column = [&] { section_column(app()); };
  const test::UiDriver::Draw mods_card = [&] { mods_section(app(), app().setup.report); };
  struct Case {
    std::string name;
    std::function<void()> act;
    const test::UiDriver::Draw* card;
    std::uint8_t lang;
    std::function<std::string()> french, shown;
  };
  const auto backup_name = [&] { return app().saves.folder.backups.at(0).name; };
  const std::vector<Case> cases = {
      {"saves backup", [&] { carry_out_saves_action(app(), saves_act::Backup{}); }, &column, 2,
       [&] { return "Copie de sécurité créée : " + backup_name(); },
       [&] { return "Sicherung erstellt: " + backup_name(); }},
      {"saves removal", [&] { carry_out_saves_action(app(), saves_act::Delete{2}); }, &column, 3,
       [] { return std::string("Partie 2 retirée (une copie est gardée dans backups)."); },
       [] { return std::string("Partida 2 eliminada (se guarda una copia en backups)."); }},
      {"F12 save to the bin", [&] { carry_out_f12_action(app(), f12_act::Delete{f12}); }, &column, 4,
       [] { return std::string("Partie mise à la corbeille."); },
       [] { return std::string("Zapis przeniesiono do kosza."); }},
      {"report to the bin", [&] { carry_out_report_action(app(), report_act::Delete{report}); }, &column, 2,
       [] { return std::string("Rapport mis à la corbeille."); },
       [] { return std::string("Bericht in den Papierkorb verschoben."); }},
      {"report zipped",
       [&] {
         ZipOutcome o;
         o.zip = report.string() + ".zip";
         app().tx.post(msg::ZipDone{o});
         ASSERT_TRUE(p->drain_until<msg::ZipDone>());
       },
       &column, 1, [] { return std::string("Zip créé : 2025-01-01_120000.zip"); },
       [] { return std::string("Zip made: 2025-01-01_120000.zip"); }},
      {"mod created",
       [&] {
         carry_out_mods_action(app(), mods_act::SetNewModName{"mon pack"});
         carry_out_mods_action(app(), mods_act::CreateMod{});
       },
       &mods_card, 2, [&] { return "Créé : " + (mods / "mon_pack" / "hd").string(); },
       [&] { return "Erstellt: " + (mods / "mon_pack" / "hd").string(); }},
      {"HD pack made",
       [&] {
         app().mods.job = ModsJob{ModsJob::Kind::NewPack, mods / "hd_pack" / "hd"};
         handle_message(app(), msg::JobDone{true});
       },
       &mods_card, 4, [&] { return "Pack HD créé : " + (mods / "hd_pack" / "hd").string(); },
       [&] { return "Utworzono pakiet HD: " + (mods / "hd_pack" / "hd").string(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app().setup.settings.lang = 0;
    c.act();
    d.frame(app(), *c.card);
    ASSERT_NE(d.find(c.french()), nullptr) << "drawn in French first";
    app().setup.settings.lang = c.lang;
    d.frame(app(), *c.card);
    EXPECT_NE(d.find(c.shown()), nullptr) << c.shown();
    EXPECT_EQ(d.find(c.french()), nullptr);
  }
}

// A full disk met by "Jouer" on an F12-menu save, or by a report's saved
// game, is told in the player's language as the saves card tells it, not in
// the system's English, and stays so across a switch of language.
TEST_F(ColumnActions, FullDiskOnPlayIsToldInThePlayersLanguage) {
  SmallDisk disk(saves, 16);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  const fs::path f12 = config / "parties" / "partie-1.sav";
  fs::create_directories(f12.parent_path());
  write_bytes(f12, f12_file(100, 4));
  const fs::path report = config / "rapports" / "2025-01-01_120000";
  fs::create_directories(report);
  write_bytes(report / "SAVEGM.98", save_bytes(98));
  app().setup.shown = false;
  test::UiDriver d{1000.0f, 2400.0f};
  const test::UiDriver::Draw column = [&] { section_column(app()); };
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"F12 menu", [&] { carry_out_f12_action(app(), f12_act::Play{f12}); }},
      {"report", [&] { carry_out_report_action(app(), report_act::Replay{report / "SAVEGM.98"}); }},
  };
  for (const auto& [name, act] : cases) {
    SCOPED_TRACE(name);
    disk.clear();
    ASSERT_TRUE(disk.leave_free(0));
    app().setup.settings.lang = 0;
    act();
    EXPECT_FALSE(app().game.running);
    d.frame(app(), column);
    EXPECT_NE(d.find(saves.string() + " : plus de place sur le disque"), nullptr);
    app().setup.settings.lang = 2;
    d.frame(app(), column);
    EXPECT_NE(d.find(saves.string() + ": kein Speicherplatz mehr auf dem Datenträger"), nullptr);
    EXPECT_EQ(d.find(saves.string() + " : plus de place sur le disque"), nullptr);
  }
}

// Another version's save that cannot be copied starts nothing and says why.
TEST_F(ColumnActions, PlayOtherWhoseCopyFailsStartsNothing) {
  write_saves(saves, {1});
  app().saves.pending_delete_slot = 1;
  carry_out_saves_action(app(), saves_act::PlayOther{p->root / "saves_de" / "SAVEGM.04"});
  ASSERT_TRUE(app().saves.status);
  EXPECT_FALSE(shown_line(app().saves.status, app().lang())->first);
  EXPECT_NE(shown_line(app().saves.status, app().lang())->second.find("fichier ou dossier introuvable"),
            std::string::npos)
      << shown_line(app().saves.status, app().lang())->second;
  EXPECT_EQ(app().saves.pending_delete_slot, std::nullopt);
  EXPECT_FALSE(app().game.running);
  EXPECT_FALSE(fs::exists(saves / "SAVEGM.97"));
  EXPECT_FALSE(fs::exists(p->root / "engine-args"));
}

// A save put in place for the start: another version's as 97, a report's
// as 98, an F12-menu save's state as 97; the engine starts on that slot,
// and only the asking card's line is cleared.
TEST_F(ColumnActions, SavesFromElsewhereStartTheEngineOnTheirSlot) {
  struct Case {
    std::string name;
    std::function<void()> act;
    std::string slot;
    std::vector<std::uint8_t> expected;
    const StatusLine* cleared;  // the line of the card that asked
  };
  const fs::path other = p->root / "saves_pl" / "SAVEGM.02";
  write_saves(other.parent_path(), {2});
  const fs::path report = config / "rapports" / "2025-01-01_120000";
  fs::create_directories(report);
  write_bytes(report / "SAVEGM.98", save_bytes(98));
  const fs::path f12 = config / "parties" / "partie-1.sav";
  fs::create_directories(f12.parent_path());
  write_bytes(f12, f12_file(100, 4, 0x5a));
  std::vector<Case> cases = {
      {"other version", [&] { carry_out_saves_action(app(), saves_act::PlayOther{other}); }, "97",
       *read_bytes(other), &app().saves.status},
      {"report", [&] { carry_out_report_action(app(), report_act::Replay{report / "SAVEGM.98"}); }, "98",
       *read_bytes(report / "SAVEGM.98"), &app().reports.status},
      {"F12 menu", [&] { carry_out_f12_action(app(), f12_act::Play{f12}); }, "97",
       std::vector<std::uint8_t>(2000, 0x5a), &app().f12.status},
      {"listed save", [&] { carry_out_saves_action(app(), saves_act::Play{99}); }, "99", {}, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(p->root / "engine-args");
    app().saves.status = app().f12.status = app().reports.status =
        ResultLine{false, Said().value(std::string("old"))};
    c.act();
    EXPECT_TRUE(app().game.running);
    for (const StatusLine* line : {&app().saves.status, &app().f12.status, &app().reports.status})
      EXPECT_EQ(*line == std::nullopt, line == c.cleared);
    if (!c.expected.empty()) {
      EXPECT_EQ(read_bytes(saves / ("SAVEGM." + c.slot)), c.expected);
    }
    ASSERT_TRUE(p->drain_until<msg::GameExited>());
    EXPECT_FALSE(app().game.running);
    EXPECT_NE(p->engine_args().find("[--saves]\n[" + saves.string() + "]\n"), std::string::npos);
    EXPECT_NE(p->engine_args().find("[--charger]\n[" + c.slot + "]\n"), std::string::npos) << p->engine_args();
  }
}

// Without a saves folder (no project root, no data folder) the saves
// actions, F12 Play and Replay do nothing and say nothing.
TEST_F(ColumnActions, NoSavesFolderDropsTheActions) {
  const fs::path f12 = config / "parties" / "partie-1.sav";
  fs::create_directories(f12.parent_path());
  write_bytes(f12, f12_file(100, 4));
  app().setup.project_root.reset();
  carry_out_saves_action(app(), saves_act::AskDelete{3});
  carry_out_saves_action(app(), saves_act::Backup{});
  carry_out_saves_action(app(), saves_act::PlayOther{f12});
  carry_out_f12_action(app(), f12_act::Play{f12});
  carry_out_report_action(app(), report_act::Replay{f12});
  EXPECT_EQ(app().saves.pending_delete_slot, std::nullopt);
  EXPECT_EQ(app().saves.status, std::nullopt);
  EXPECT_EQ(app().f12.status, std::nullopt);
  EXPECT_EQ(app().reports.status, std::nullopt);
  EXPECT_FALSE(app().game.running);
}

// The cards' switches are settings: they act without a saves folder.
TEST_F(ColumnActions, SwitchesSetTheirSettingWithoutASavesFolder) {
  app().setup.project_root.reset();
  for (const bool on : {true, false}) {
    carry_out_saves_action(app(), saves_act::SetAutosave{on});
    EXPECT_EQ(app().setup.game_settings.autosave, on);
    carry_out_report_action(app(), report_act::SetCrashReport{on});
    EXPECT_EQ(app().setup.game_settings.crash_report, on);
    carry_out_updates_action(app(), updates_act::SetCheckAtStart{on});
    EXPECT_EQ(app().setup.settings.check_updates, on);
  }
  EXPECT_EQ(app().saves.status, std::nullopt);
  EXPECT_EQ(app().reports.status, std::nullopt);
}

// Failed starts name the file that could not be put in place.
TEST_F(ColumnActions, FailedF12PlayAndReplayNameTheFile) {
  const fs::path bad = config / "parties" / "partie-short.sav";
  fs::create_directories(bad.parent_path());
  write_bytes(bad, f12_file(1, 1, 7, 1000));
  carry_out_f12_action(app(), f12_act::Play{bad});
  EXPECT_EQ(shown_line(app().f12.status, app().lang()),
            std::make_pair(false, bad.string() + " : fichier de partie invalide"));

  const fs::path gone = config / "rapports" / "x" / "SAVEGM.98";
  carry_out_report_action(app(), report_act::Replay{gone});
  ASSERT_TRUE(app().reports.status);
  EXPECT_FALSE(shown_line(app().reports.status, app().lang())->first);
  EXPECT_EQ(shown_line(app().reports.status, app().lang())->second.rfind(gone.string() + " : ", 0), 0u)
      << shown_line(app().reports.status, app().lang())->second;
  EXPECT_FALSE(app().game.running);
}

// F12-menu saves: confirmation, the bin, the list of the recognised version.
TEST_F(ColumnActions, F12SavesDeleteShowAllOpenAndRefresh) {
  app().setup.report.version = VersionKnown{GameVersion::en};
  const fs::path dir = config / "parties" / "en";
  fs::create_directories(dir);
  write_bytes(dir / "partie-a.sav", f12_file(10, 1));
  write_bytes(dir / "partie-b.sav", f12_file(20, 2));
  carry_out_f12_action(app(), f12_act::Refresh{});
  ASSERT_EQ(app().f12.saves.size(), 2u);

  app().f12.thumbnails[(dir / "partie-b.sav").string()] = std::nullopt;
  carry_out_f12_action(app(), f12_act::AskDelete{dir / "partie-b.sav"});
  EXPECT_EQ(app().f12.pending_delete, dir / "partie-b.sav");
  carry_out_f12_action(app(), f12_act::Cancel{});
  EXPECT_EQ(app().f12.pending_delete, std::nullopt);
  app().f12.pending_delete = dir / "partie-b.sav";
  carry_out_f12_action(app(), f12_act::Delete{dir / "partie-b.sav"});
  EXPECT_EQ(shown_line(app().f12.status, app().lang()),
            std::make_pair(true, std::string("Partie mise à la corbeille.")));
  EXPECT_EQ(app().f12.pending_delete, std::nullopt);
  EXPECT_FALSE(app().f12.thumbnails.contains((dir / "partie-b.sav").string()));
  EXPECT_TRUE(fs::exists(p->base / "share" / "Trash" / "files" / "partie-b.sav"));
  ASSERT_EQ(app().f12.saves.size(), 1u);
  EXPECT_EQ(app().f12.saves[0].path.filename(), "partie-a.sav");

  // A trash that cannot be made: the file stays and the line says so.
  {
    write_text(p->base / "not-a-folder", "");
    ScopedEnv broken("XDG_DATA_HOME", (p->base / "not-a-folder" / "share").string());
    carry_out_f12_action(app(), f12_act::Delete{dir / "partie-a.sav"});
  }
  EXPECT_EQ(shown_line(app().f12.status, app().lang()),
            std::make_pair(false,
                           "Impossible de supprimer cette partie. Rien n'a été déplacé : aucune corbeille "
                           "n'était disponible (" +
                               (p->base / "not-a-folder" / "share" / "Trash" / "files").string() +
                               " : n'est pas un dossier)."));
  EXPECT_EQ(app().f12.saves.size(), 1u);

  carry_out_f12_action(app(), f12_act::ShowAll{true});
  EXPECT_TRUE(app().f12.show_all);
  carry_out_f12_action(app(), f12_act::ShowAll{false});
  EXPECT_FALSE(app().f12.show_all);

  write_bytes(dir / "partie-c.sav", f12_file(30, 3));
  carry_out_f12_action(app(), f12_act::Refresh{});
  EXPECT_EQ(app().f12.status, std::nullopt);
  EXPECT_EQ(app().f12.saves.size(), 2u);

  // The German folder does not exist yet: it is made, then opened.
  app().setup.report.version = VersionKnown{GameVersion::de};
  carry_out_f12_action(app(), f12_act::OpenFolder{});
  EXPECT_TRUE(fs::is_directory(config / "parties" / "de"));
  const std::string expected = "xdg-open\n[" + (config / "parties" / "de").string() + "]\n";
  EXPECT_EQ(opened(expected), expected);
}

// Reports: the bin, the zip for a message, the prefilled form, the folders.
TEST_F(ColumnActions, ReportActions) {
  const fs::path reports = config / "rapports";
  const fs::path one = reports / "2025-03-14_153012";
  const fs::path two = reports / "2025-03-15_090000";
  fs::create_directories(one);
  fs::create_directories(two);
  write_text(one / "rapport.txt", "Type: Crash\n");
  write_text(two / "rapport.txt", "Type: Bug\n");
  carry_out_report_action(app(), report_act::Refresh{});
  ASSERT_EQ(app().reports.list.size(), 2u);

  carry_out_report_action(app(), report_act::AskDelete{two});
  EXPECT_EQ(app().reports.pending_delete, two);
  carry_out_report_action(app(), report_act::Cancel{});
  EXPECT_EQ(app().reports.pending_delete, std::nullopt);
  app().reports.pending_delete = two;
  carry_out_report_action(app(), report_act::Delete{two});
  EXPECT_EQ(shown_line(app().reports.status, app().lang()),
            std::make_pair(true, std::string("Rapport mis à la corbeille.")));
  EXPECT_EQ(app().reports.pending_delete, std::nullopt);
  ASSERT_EQ(app().reports.list.size(), 1u);
  EXPECT_EQ(app().reports.list[0].folder, one);
  {
    write_text(p->base / "not-a-folder", "");
    ScopedEnv broken("XDG_DATA_HOME", (p->base / "not-a-folder" / "share").string());
    carry_out_report_action(app(), report_act::Delete{one});
  }
  EXPECT_EQ(shown_line(app().reports.status, app().lang()),
            std::make_pair(false,
                           "Impossible de supprimer ce rapport. Rien n'a été déplacé : aucune corbeille "
                           "n'était disponible (" +
                               (p->base / "not-a-folder" / "share" / "Trash" / "files").string() +
                               " : n'est pas un dossier)."));

  // Zip: the line first, the zip and its log line from the worker.
  carry_out_report_action(app(), report_act::Zip{one});
  EXPECT_EQ(shown_line(app().reports.status, app().lang()),
            std::make_pair(true, std::string("Création du zip…")));
  ASSERT_TRUE(p->drain_until<msg::ZipDone>());
  EXPECT_EQ(app().log.back(), "zip : " + (reports / "2025-03-14_153012.zip").string());
  EXPECT_TRUE(fs::is_regular_file(reports / "2025-03-14_153012.zip"));
  // The line ends on the zip made.
  EXPECT_EQ(shown_line(app().reports.status, app().lang()),
            std::make_pair(true, std::string("Zip créé : 2025-03-14_153012.zip")));
  // The zip's folder is opened.
  const std::string opened_zip = "xdg-open\n[" + reports.string() + "]\n";
  EXPECT_EQ(opened(opened_zip), opened_zip);

  // The form: the address goes to the browser, the zip is made quietly.
  fs::remove(p->calls);
  fs::remove(reports / "2025-03-14_153012.zip");
  app().setup.settings.lang = 1;
  carry_out_report_action(app(), report_act::Report{one, "https://example.org/new?x=1&y=é"});
  EXPECT_EQ(shown_line(app().reports.status, app().lang()),
            std::make_pair(true, std::string("Opening the form and making the zip…")));
  ASSERT_TRUE(p->drain_until<msg::ZipDone>());
  EXPECT_TRUE(fs::is_regular_file(reports / "2025-03-14_153012.zip"));
  // The form, then the zip's folder, each opened before the line was set.
  EXPECT_EQ(slurp(p->calls), "xdg-open\n[https://example.org/new?x=1&y=é]\nxdg-open\n[" + reports.string() + "]\n");
  EXPECT_EQ(
      shown_line(app().reports.status, app().lang()),
      std::make_pair(true, std::string("Form opened in the browser. Drop into it the zip shown in Explorer. "
                                       "(2025-03-14_153012.zip)")));

  // Open makes a missing folder first.
  fs::remove(p->calls);
  carry_out_report_action(app(), report_act::Open{reports / "gone"});
  EXPECT_TRUE(fs::is_directory(reports / "gone"));
  const std::string open_gone = "xdg-open\n[" + (reports / "gone").string() + "]\n";
  EXPECT_EQ(opened(open_gone), open_gone);

  fs::remove(p->calls);
  carry_out_report_action(app(), report_act::OpenFolder{});
  const std::string open_all = "xdg-open\n[" + reports.string() + "]\n";
  EXPECT_EQ(opened(open_all), open_all);
}

// The install job runs the distribution's command as root after the
// password prompt, quoted whole; the Windows SDL download is only a text
// here.
TEST_F(ColumnActions, SetupJobCommands) {
  EXPECT_EQ(install_job_command("apt-get install -y libsdl2-2.0-0 libgl1"),
            "pkexec sh -c 'apt-get install -y libsdl2-2.0-0 libgl1'");
  EXPECT_EQ(install_job_command("echo 'a' && rm x"), "pkexec sh -c 'echo '\\''a'\\'' && rm x'");

  const std::string sdl = sdl_job_command();
  EXPECT_EQ(sdl.rfind("powershell -NoProfile -NonInteractive -Command \"", 0), 0u) << sdl;
  EXPECT_EQ(sdl.back(), '"');
  const std::string steps[] = {"$ErrorActionPreference='Stop'",
                               "$ProgressPreference='SilentlyContinue'",
                               "third_party\\dl",
                               "Téléchargement / Downloading https://",
                               "SDL2-devel-2.32.10-VC.zip",
                               "third_party\\dl\\SDL2-devel-2.32.10-VC.zip",
                               "-DestinationPath 'third_party'",
                               "SDL2 2.32.10 OK"};
  std::size_t at = 0;
  for (const auto& s : steps) {
    const auto found = sdl.find(s, at);
    ASSERT_NE(found, std::string::npos) << s << "\n" << sdl;
    at = found;
  }
  // Exactly one quoted script: no double quote inside it.
  EXPECT_EQ(std::count(sdl.begin(), sdl.end(), '"'), 2);

  // No install command known: no job.
  app().setup.report.install_command.reset();
  carry_out_setup_action(app(), setup_act::Install{});
  EXPECT_TRUE(app().jobs.busy.is_idle());
}

namespace {

// Words of the system's English that a German line must not hold.
const char* const kSystemEnglish[] = {"Read-only file system", "No such file or directory", "Permission denied",
                                      "fichier de partie invalide", "not installed", "No space left"};

void expect_no_system_english(const std::string& line) {
  for (const char* words : kSystemEnglish) EXPECT_EQ(line.find(words), std::string::npos) << line;
}

}  // namespace

// In the German window, the reasons of a failed backup on a read-only disk,
// of a folder that cannot be opened without xdg-open and of a damaged save
// read in German, never in the system's English or the core's French.
TEST_F(ColumnActions, FailureReasonsSpeakThePlayersLanguage) {
  app().setup.settings.lang = 2;

  // A backup on a read-only disk (a tmpfs mounted read-only under the saves).
  write_saves(saves, {11});
  {
    ScopedTmpfs disk(saves / "backups", "size=64k");
    if (disk.mounted() && ::mount(nullptr, disk.dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
      carry_out_saves_action(app(), saves_act::Backup{});
      const auto line = shown_line(app().saves.status, app().lang());
      ASSERT_TRUE(line);
      EXPECT_FALSE(line->first);
      EXPECT_NE(line->second.find("schreibgeschützter Datenträger"), std::string::npos) << line->second;
      expect_no_system_english(line->second);
    } else {
      // Mounting needs root: the rest of the test still runs.
      std::cerr << "read-only backup not tried: cannot mount here (" << disk.why() << ")\n";
    }
  }

  // No xdg-open on the PATH: the reports card's "Öffnen" says it is not
  // installed.
  ScopedEnv bare_path("PATH", (p->base / "no-programs").string());
  const fs::path report = config / "rapports" / "2026-01-01_10-00-00";
  fs::create_directories(report);
  carry_out_report_action(app(), report_act::Open{report});
  {
    const auto line = shown_line(app().reports.status, app().lang());
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->first);
    EXPECT_NE(line->second.find("xdg-open ist nicht installiert"), std::string::npos) << line->second;
    expect_no_system_english(line->second);
  }
  // The same folder opener for the saves card's folder.
  carry_out_saves_action(app(), saves_act::OpenFolder{});
  ASSERT_TRUE(app().saves.status);
  EXPECT_NE(shown_line(app().saves.status, app().lang())->second.find("xdg-open ist nicht installiert"),
            std::string::npos);

  // A damaged F12-menu save.
  const fs::path bad = config / "parties" / "partie-short.sav";
  fs::create_directories(bad.parent_path());
  write_bytes(bad, f12_file(1, 1, 7, 1000));
  carry_out_f12_action(app(), f12_act::Play{bad});
  {
    const auto line = shown_line(app().f12.status, app().lang());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->second, bad.string() + ": ungültige Spielstanddatei");
    expect_no_system_english(line->second);
  }
}

// A zip made whose folder cannot be shown (no xdg-open) is a success in
// green; the folder's failure is a red line of its own, in the player's
// language.
TEST_F(ColumnActions, ZipMadeAndFolderNotShownAreTwoLines) {
  app().setup.settings.lang = 4;
  const fs::path report = config / "rapports" / "2026-01-02_10-00-00";
  fs::create_directories(report);
  write_text(report / "rapport.txt", "Type: bug\n");
  fs::remove(p->bin / "xdg-open");
  fs::create_symlink("/usr/bin/zip", p->bin / "zip");
  ScopedEnv bare_path("PATH", p->bin.string());
  vxl::test::UiDriver ui;
  carry_out_report_action(app(), report_act::Zip{report});
  ASSERT_TRUE(wait_for([&] {
    ui.frame(app());
    return app().reports.status && app().reports.status->said.words(1).starts_with("Zip made");
  }));
  const auto line = shown_line(app().reports.status, app().lang());
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->first) << line->second;
  EXPECT_EQ(line->second, "Utworzono plik zip: " + (report.string() + ".zip"));
  ASSERT_TRUE(line->then_failed);
  EXPECT_EQ(*line->then_failed, "Nie udało się otworzyć folderu: " + report.parent_path().string() +
                                    " (xdg-open nie jest zainstalowany).");
}
