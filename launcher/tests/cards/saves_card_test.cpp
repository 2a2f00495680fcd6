// The saves card: what it shows and which action each of its buttons sets,
// for every state a player can meet; then the real left column driven
// headless on a scratch saves folder, its clicks carried out on the files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "card_buttons_text.h"
#include "saves_card.h"
#include "visit_overloaded.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

using vxl::Overloaded;

std::string action_text(const SavesAction& a) {
  return std::visit(
      Overloaded{
          [](const saves_act::AskDelete& x) { return "AskDelete " + std::to_string(x.slot); },
          [](const saves_act::Cancel&) { return std::string("Cancel"); },
          [](const saves_act::Delete& x) { return "Delete " + std::to_string(x.slot); },
          [](const saves_act::Backup&) { return std::string("Backup"); },
          [](const saves_act::AskRestore& x) { return "AskRestore " + x.backup.string(); },
          [](const saves_act::Restore& x) { return "Restore " + x.backup.string(); },
          [](const saves_act::OpenFolder&) { return std::string("OpenFolder"); },
          [](const saves_act::Play& x) { return "Play " + std::to_string(x.slot); },
          [](const saves_act::PlayOther& x) { return "PlayOther " + x.file.string(); },
          [](const saves_act::CopyHere& x) { return "CopyHere " + x.file.string(); },
          [](const saves_act::SetAutosave& x) { return "SetAutosave " + std::to_string(x.on); },
      },
      a);
}

std::string buttons_text(const std::vector<SavesButton>& buttons) { return vxl_test::buttons_text(buttons, action_text); }

std::vector<std::string> rows_text(const SavesCardView& v) {
  std::vector<std::string> out;
  for (const auto& r : v.rows)
    out.push_back(r.title + (r.mark ? " [" + *r.mark + "]" : "") + " | " + r.detail + " | " + buttons_text(r.buttons));
  return out;
}

std::vector<std::string> others_text(const SavesCardView& v) {
  std::vector<std::string> out;
  for (const auto& r : v.others)
    out.push_back(r.language + " " + r.label + " | " + r.detail + " | " + buttons_text(r.buttons));
  return out;
}

std::vector<std::string> backups_text(const SavesCardView& v) {
  std::vector<std::string> out;
  for (const auto& r : v.backups) out.push_back(r.name + " | " + buttons_text(r.buttons));
  return out;
}

// A card state that cases change before the view is made.
struct State {
  std::vector<SaveRow> rows = {{1, 12, "01/02/2024 10:00"}, {2, 5, "02/02/2024 11:30"}, {3, 40, std::nullopt}};
  std::vector<std::optional<TextureRef>> pictures = std::vector<std::optional<TextureRef>>(3);
  std::vector<OtherSaveRow> others = {{"Partie 4", "05/01/2024 08:00", 9, 2, "/p/saves_de/SAVEGM.04"}};
  std::vector<BackupEntry> backups = {{"2024-02-03_09-00-00", "/s/backups/2024-02-03_09-00-00"},
                                      {"2024-01-01_12-00-00 avant-suppression-02",
                                       "/s/backups/2024-01-01_12-00-00 avant-suppression-02"}};
  SavesCardInputs in;
  State() {
    in.autosave = AutosaveRow{7, "03/02/2024 09:15"};
    in.play_allowed = true;
    in.current_slot = 2;
  }
  SavesCardInputs inputs() {
    SavesCardInputs i = in;
    i.rows = rows;
    i.row_pictures = pictures;
    i.other_rows = others;
    i.backups = backups;
    return i;
  }
};

const std::string kAuto = "Sauvegarde automatique | Lieu 7 · 03/02/2024 09:15 | Jouer(gold)>Play 99";
const std::string kRow1 = "Partie 1 | Lieu 12 · 01/02/2024 10:00 | Supprimer>AskDelete 1, Jouer(gold)>Play 1";
const std::string kRow2 =
    "Partie 2 [dernière jouée] | Lieu 5 · 02/02/2024 11:30 | Supprimer>AskDelete 2, Jouer(gold)>Play 2";
const std::string kRow3 = "Partie 3 | Lieu 40 ·  | Supprimer>AskDelete 3, Jouer(gold)>Play 3";
const std::string kFolder = "Copie de sécurité>Backup, Ouvrir le dossier>OpenFolder";
const std::string kFolderOff = "Copie de sécurité(off)>Backup, Ouvrir le dossier>OpenFolder";
const std::string kOther =
    "Deutsch Partie 4 | Lieu 9 · 05/01/2024 08:00 | Jouer>PlayOther /p/saves_de/SAVEGM.04, Copier ici>CopyHere "
    "/p/saves_de/SAVEGM.04";
const std::string kOtherNoPlay = "Deutsch Partie 4 | Lieu 9 · 05/01/2024 08:00 | Copier ici>CopyHere /p/saves_de/SAVEGM.04";
const std::string kBackup1 = "2024-02-03_09-00-00 | Restaurer>AskRestore /s/backups/2024-02-03_09-00-00";
const std::string kBackup2 =
    "2024-01-01_12-00-00 avant-suppression-02 | Restaurer>AskRestore /s/backups/2024-01-01_12-00-00 "
    "avant-suppression-02";

}  // namespace

TEST(SavesCardView, EveryStateShowsItsRowsAndButtons) {
  struct Case {
    const char* what;
    std::function<void(State&)> change;
    bool empty_message;
    std::vector<std::string> rows;
    std::string folder;
    std::vector<std::string> others;
    std::vector<std::string> backups;
  };
  const std::vector<Case> cases = {
      {"everything, play allowed", [](State&) {}, false, {kAuto, kRow1, kRow2, kRow3}, kFolder, {kOther},
       {kBackup1, kBackup2}},
      {"only the automatic save: nothing to back up, no empty message, no sections",
       [](State& s) {
         s.rows.clear();
         s.pictures.clear();
         s.others.clear();
         s.backups.clear();
       },
       false, {kAuto}, kFolderOff, {}, {}},
      {"no saves at all",
       [](State& s) {
         s.rows.clear();
         s.pictures.clear();
         s.in.autosave.reset();
         s.others.clear();
         s.backups.clear();
       },
       true, {}, kFolderOff, {}, {}},
      {"play not allowed: no Jouer anywhere, the rest stays", [](State& s) { s.in.play_allowed = false; }, false,
       {"Sauvegarde automatique | Lieu 7 · 03/02/2024 09:15 | ",
        "Partie 1 | Lieu 12 · 01/02/2024 10:00 | Supprimer>AskDelete 1",
        "Partie 2 [dernière jouée] | Lieu 5 · 02/02/2024 11:30 | Supprimer>AskDelete 2",
        "Partie 3 | Lieu 40 ·  | Supprimer>AskDelete 3"},
       kFolder, {kOtherNoPlay}, {kBackup1, kBackup2}},
      {"a pending delete turns that row only into Annuler and Confirmer", [](State& s) { s.in.pending_delete = 2; },
       false,
       {kAuto, kRow1, "Partie 2 [dernière jouée] | Lieu 5 · 02/02/2024 11:30 | Annuler>Cancel, Confirmer(red)>Delete 2",
        kRow3},
       kFolder, {kOther}, {kBackup1, kBackup2}},
      {"a pending delete of a slot no longer listed changes no row", [](State& s) { s.in.pending_delete = 9; }, false,
       {kAuto, kRow1, kRow2, kRow3}, kFolder, {kOther}, {kBackup1, kBackup2}},
      {"a pending restore, the path written differently",
       [](State& s) { s.in.pending_restore = fs::path("/s/backups//2024-02-03_09-00-00"); },
       false, {kAuto, kRow1, kRow2, kRow3}, kFolder, {kOther},
       {"2024-02-03_09-00-00 | Annuler>Cancel, Remplacer mes sauvegardes(red)>Restore /s/backups/2024-02-03_09-00-00",
        kBackup2}},
      {"the current slot is the automatic save's: no mark at all", [](State& s) { s.in.current_slot = 99; }, false,
       {kAuto, kRow1, "Partie 2 | Lieu 5 · 02/02/2024 11:30 | Supprimer>AskDelete 2, Jouer(gold)>Play 2", kRow3},
       kFolder, {kOther}, {kBackup1, kBackup2}},
      {"rows and pictures paired as far as both go", [](State& s) { s.pictures.resize(2); }, false,
       {kAuto, kRow1, kRow2}, kFolder, {kOther}, {kBackup1, kBackup2}},
  };
  for (const auto& c : cases) {
    State s;
    c.change(s);
    const SavesCardView v = saves_view(s.inputs());
    EXPECT_EQ(v.title, "Sauvegardes") << c.what;
    EXPECT_EQ(v.empty.has_value(), c.empty_message) << c.what;
    if (v.empty) {
      EXPECT_EQ(*v.empty, "Aucune sauvegarde pour l'instant.");
    }
    EXPECT_EQ(rows_text(v), c.rows) << c.what;
    EXPECT_EQ(buttons_text(v.folder_buttons), c.folder) << c.what;
    EXPECT_EQ(others_text(v), c.others) << c.what;
    EXPECT_EQ(backups_text(v), c.backups) << c.what;
    EXPECT_EQ(v.others_title.has_value(), !c.others.empty()) << c.what;
    EXPECT_EQ(v.backups_title.has_value(), !c.backups.empty()) << c.what;
    EXPECT_FALSE(v.body_disabled) << c.what;
    EXPECT_FALSE(v.closing) << c.what;
  }
}

TEST(SavesCardView, GameRunningGreysTheBodyAndKeepsItsPlayButtons) {
  State s;
  s.in.game_running = true;
  s.in.status = ResultLine{true, Said().value(std::string("Copie de sécurité créée : x"))};
  const SavesCardView v = saves_view(s.inputs());
  EXPECT_TRUE(v.body_disabled);
  EXPECT_EQ(rows_text(v), (std::vector<std::string>{kAuto, kRow1, kRow2, kRow3}));
  EXPECT_EQ(others_text(v), std::vector<std::string>{kOther});
  ASSERT_TRUE(v.closing);
  EXPECT_EQ(*v.closing, "Fermez le jeu pour gérer les sauvegardes.");
  EXPECT_EQ(v.status, shown_line(s.in.status, s.in.lang));
}

// A folder that another launcher held at the last listing: the card says
// so in the player's language, above the list last read; with nothing read
// it does not claim there is no save.
TEST(SavesCardView, AFolderInUseIsSaidAboveTheListLastRead) {
  struct Case {
    const char* what;
    std::uint8_t lang;
    bool busy;
    bool saves;  // rows and the automatic save
    std::optional<std::string> busy_text;
    bool empty_message;
  };
  const std::string fr =
      "Dossier des sauvegardes utilisé par un autre launcher… La liste se met à jour dès qu'il est libre.";
  const Case cases[] = {
      {"free, with saves", 0, false, true, std::nullopt, false},
      {"free, no saves", 0, false, false, std::nullopt, true},
      {"in use, the list last read", 0, true, true, fr, false},
      {"in use, nothing read yet", 0, true, false, fr, false},
      {"English", 1, true, true,
       "Saves folder in use by another launcher… The list updates as soon as it is free.", false},
      {"German", 2, true, true,
       "Spielstandordner wird von einem anderen Launcher benutzt… Die Liste wird aktualisiert, sobald er "
       "frei ist.",
       false},
      {"Spanish", 3, true, false,
       "Carpeta de partidas en uso por otro launcher… La lista se actualiza en cuanto quede libre.", false},
      {"Polish", 4, true, true,
       "Folder zapisów jest używany przez inny launcher… Lista odświeży się, gdy tylko będzie wolny.", false},
  };
  for (const auto& c : cases) {
    State s;
    s.in.lang = c.lang;
    s.in.folder_busy = c.busy;
    if (!c.saves) {
      s.rows.clear();
      s.pictures.clear();
      s.in.autosave.reset();
    }
    const SavesCardView v = saves_view(s.inputs());
    EXPECT_EQ(v.busy, c.busy_text) << c.what;
    EXPECT_EQ(v.empty.has_value(), c.empty_message) << c.what;
    // The rows last read stay usable: an action on a folder still in use is
    // refused when carried out, with the reason.
    EXPECT_EQ(v.rows.size(), c.saves ? 4u : 0u) << c.what;
    if (c.saves && c.lang == 0) {
      EXPECT_EQ(rows_text(v), (std::vector<std::string>{kAuto, kRow1, kRow2, kRow3})) << c.what;
    }
  }
}

TEST(SavesCardView, TextsOfTheSectionsAndHovers) {
  State s;
  s.others.push_back({"Sauvegarde automatique", std::nullopt, 3, 4, "/p/saves_pl/SAVEGM.99"});
  s.others.push_back({"Partie 1", "x", 3, 7, "/p/odd/SAVEGM.01"});
  const SavesCardView v = saves_view(s.inputs());
  EXPECT_EQ(v.others_title, "Sauvegardes des autres versions (3)");
  EXPECT_EQ(v.backups_title, "Copies de sécurité (2)");
  ASSERT_EQ(v.others.size(), 3u);
  EXPECT_EQ(v.others[1].language, "Polski");
  EXPECT_EQ(v.others[1].detail, "Lieu 3 · ");
  EXPECT_EQ(v.others[2].language, "?");  // not a version: no name to show
  EXPECT_EQ(v.rows[0].buttons[0].face.hover,
            "Reprend là où le jeu a sauvegardé tout seul, au dernier changement de lieu.");
  EXPECT_EQ(v.rows[1].buttons[1].face.hover, "Lance le jeu directement sur cette sauvegarde.");
  EXPECT_TRUE(v.rows[1].buttons[0].face.hover.empty());
  EXPECT_EQ(v.others[0].buttons[0].face.hover, "Lance le jeu sur cette sauvegarde sans la copier dans vos parties.");
  EXPECT_EQ(v.others[0].buttons[1].face.hover,
            "Ajoute une copie à vos parties de cette version, sous un nouveau numéro : rien n'est écrasé.");

  // English and Polish: the same shape in other words.
  s.in.lang = 1;
  const SavesCardView en = saves_view(s.inputs());
  EXPECT_EQ(en.title, "Saved games");
  EXPECT_EQ(en.rows[2].title, "Save 2");
  EXPECT_EQ(en.rows[2].mark, "last played");
  EXPECT_EQ(en.rows[2].detail, "Location 5 · 02/02/2024 11:30");
  s.in.lang = 4;
  const SavesCardView pl = saves_view(s.inputs());
  EXPECT_EQ(pl.folder_buttons[0].face.label, "Kopia zapasowa");
  EXPECT_EQ(pl.rows[1].buttons[1].face.label, "Graj");
}

TEST(CardRowLayout, TextsBesideTheButtonsOrButtonsBelow) {
  struct Case {
    float avail, lead, buttons, min_text;
    bool below;
    float text_width;
  };
  // Spacing 8 everywhere.
  const Case cases[] = {
      {400, 96, 150, 120, false, 400 - 104 - 158},  // room enough beside
      {350, 96, 150, 120, true, 350 - 104},         // 88 left beside: buttons go below
      {350, 96, 0, 120, false, 350 - 104},          // no buttons: all of it
      {300, 0, 150, 120, false, 300 - 158},         // no leading picture
      {50, 96, 150, 120, true, 0},                  // narrower than the picture
  };
  for (const auto& c : cases) {
    const CardRowLayout l = card_row_layout(c.avail, c.lead, 8, c.buttons, c.min_text);
    EXPECT_EQ(l.buttons_below, c.below) << c.avail << " " << c.buttons;
    EXPECT_FLOAT_EQ(l.text_width, c.text_width) << c.avail << " " << c.buttons;
  }
}

// ---- The real left column, headless, on a scratch saves folder ------------

#include <cmath>
#include <cstdlib>

#include "card_widgets.h"
#include "column.h"
#include "lists.h"
#include "narrow_card.h"
#include "saves_fixtures.h"
#include "scratch_files.h"
#include "ui_driver.h"

namespace {

// Counts the vertices of the last frame painted in `colour`.
std::size_t vertices_in(ImU32 colour) {
  std::size_t n = 0;
  const ImDrawData* dd = ImGui::GetDrawData();
  for (int i = 0; dd && i < dd->CmdListsCount; ++i)
    for (const ImDrawVert& v : dd->CmdLists[i]->VtxBuffer) n += v.col == colour;
  return n;
}

// Four saves (slots 1 to 4, each its own bytes and location 11 to 14) in the
// data folder's `saves`, and the window's normal view over them.
class SavesColumn : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = vxl_test::current_test_dir("main_card_saves");
    data_ = base_ / "data";
    saves_ = data_ / "saves";
    fs::create_directories(base_ / "project");
    fs::create_directories(saves_);
    data_env_.emplace("CORVANE_DATA", data_.string());
    for (std::uint32_t slot = 1; slot <= 4; ++slot)
      vxl_test::write_bytes(saves_ / save_file_name(slot), vxl_test::save_bytes(slot, 10 + slot, 1900));
    vxl_test::write_bytes(saves_ / "NOFILES.DTA", {4, 0, 0, 0, 2, 0, 0, 0, 1, 0});
    app_ = vxl::test::make_test_app(base_ / "project");
    app_->setup.shown = false;
    refresh_lists(app_->saves, app_->f12, app_->setup);
    draw_ = [this] { section_column(*app_); };
    d_.frames(*app_, 2, &draw_);
  }
  void TearDown() override {
    app_->rx.close();
    fs::remove_all(base_);
  }

  // The click's action is carried out in its last frame, after the drawing:
  // one more frame shows its outcome.
  bool click(std::string_view label, std::size_t index = 0) {
    if (!d_.click(*app_, label, index, draw_)) return false;
    d_.frame(*app_, draw_);
    return true;
  }
  std::vector<fs::path> backup_folders() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(saves_ / "backups", ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path base_, data_, saves_;
  std::optional<vxl_test::ScopedEnv> data_env_;
  std::unique_ptr<LauncherApp> app_;
  // Tall enough for the whole column without scrolling.
  vxl::test::UiDriver d_{1000.0f, 2400.0f};
  vxl::test::UiDriver::Draw draw_;
};

}  // namespace

TEST_F(SavesColumn, DeleteOnTheThirdRowDeletesThatSlotOnly) {
  ASSERT_EQ(d_.trace().count("Supprimer"), 4u);
  EXPECT_EQ(d_.trace().count("Confirmer"), 0u);
  const std::size_t green_before = vertices_in(ui::kGreen);

  ASSERT_TRUE(click("Supprimer", 2));
  EXPECT_EQ(app_->saves.pending_delete_slot, 3u);
  // Only that row asks for confirmation; nothing is deleted yet.
  EXPECT_EQ(d_.trace().count("Supprimer"), 3u);
  EXPECT_EQ(d_.trace().count("Confirmer"), 1u);
  EXPECT_EQ(d_.trace().count("Annuler"), 1u);
  EXPECT_TRUE(fs::exists(saves_ / "SAVEGM.03"));
  // The confirming button sits on the third row, where "Supprimer" was.
  const ui::Control* confirm = d_.find("Confirmer");
  const ui::Control* second = d_.find("Supprimer", 1);
  const ui::Control* fourth = d_.find("Supprimer", 2);
  ASSERT_TRUE(confirm && second && fourth);
  EXPECT_GT(confirm->y0, second->y1);
  EXPECT_LT(confirm->y1, fourth->y0);

  ASSERT_TRUE(click("Confirmer"));
  // Slot 3 went; slot 4 moved down into its place; 1 and 2 untouched.
  EXPECT_EQ(vxl_test::read_bytes(saves_ / "SAVEGM.01"), vxl_test::save_bytes(1, 11, 1900));
  EXPECT_EQ(vxl_test::read_bytes(saves_ / "SAVEGM.02"), vxl_test::save_bytes(2, 12, 1900));
  EXPECT_EQ(vxl_test::read_bytes(saves_ / "SAVEGM.03"), vxl_test::save_bytes(4, 14, 1900));
  EXPECT_FALSE(fs::exists(saves_ / "SAVEGM.04"));
  // The copy kept before deleting holds the four saves as they were.
  const auto backups = backup_folders();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0].filename().string().ends_with(" avant-suppression-03")) << backups[0];
  EXPECT_EQ(vxl_test::read_bytes(backups[0] / "SAVEGM.03"), vxl_test::save_bytes(3, 13, 1900));

  EXPECT_EQ(app_->saves.pending_delete_slot, std::nullopt);
  EXPECT_EQ(shown_line(app_->saves.status, app_->lang()),
            std::pair(true, std::string("Partie 3 retirée (une copie est gardée dans backups).")));
  EXPECT_EQ(d_.trace().count("Supprimer"), 3u);
  EXPECT_EQ(d_.trace().count("Confirmer"), 0u);
  // The result line is painted in green.
  EXPECT_GT(vertices_in(ui::kGreen), green_before);
}

// After the delete the next row moves up and its "Jouer" lands under the
// pointer: the second click of a double click must not start the game.
TEST_F(SavesColumn, DoubleClickOnConfirmDeletesOneSaveAndStartsNothing) {
  const fs::path game = base_ / "game";
  fs::create_directories(game);
  app_->setup.report.game_dir = game;
  app_->setup.report.build_dir = base_ / "build";
  app_->setup.report.built = true;
  app_->setup.report.engine_can_load_save = true;
  d_.frame(*app_, draw_);
  ASSERT_EQ(d_.trace().count("Jouer"), 4u);
  ASSERT_TRUE(click("Supprimer", 2));
  ASSERT_EQ(app_->saves.pending_delete_slot, 3u);
  // The gesture only shows its harm when a moved button lies under it.
  const ui::Control* confirm = d_.find("Confirmer");
  const ui::Control* play = d_.find("Jouer", 2);  // the fourth row's
  ASSERT_TRUE(confirm && play);
  const float x = (confirm->x0 + confirm->x1) * 0.5f;
  ASSERT_TRUE(x > play->x0 && x < play->x1);

  ASSERT_TRUE(d_.double_click(*app_, "Confirmer", 0, draw_));
  d_.frame(*app_, draw_);
  EXPECT_EQ(vxl_test::read_bytes(saves_ / "SAVEGM.03"), vxl_test::save_bytes(4, 14, 1900));
  EXPECT_FALSE(fs::exists(saves_ / "SAVEGM.04"));
  EXPECT_EQ(backup_folders().size(), 1u);
  EXPECT_EQ(app_->saves.pending_delete_slot, std::nullopt);
  EXPECT_FALSE(app_->game.running);
  for (const auto& line : app_->log) EXPECT_FALSE(line.starts_with("> ") || line.starts_with("!! ")) << line;

  // A click of its own a moment later acts again.
  for (int i = 0; i < 30; ++i) d_.frame(*app_, draw_);
  ASSERT_TRUE(click("Supprimer", 2));
  EXPECT_EQ(app_->saves.pending_delete_slot, 3u);
}

TEST_F(SavesColumn, CancelEndsTheConfirmation) {
  ASSERT_TRUE(click("Supprimer", 0));
  ASSERT_EQ(app_->saves.pending_delete_slot, 1u);
  ASSERT_TRUE(click("Annuler"));
  EXPECT_EQ(app_->saves.pending_delete_slot, std::nullopt);
  EXPECT_EQ(d_.trace().count("Supprimer"), 4u);
  for (std::uint32_t slot = 1; slot <= 4; ++slot) EXPECT_TRUE(fs::exists(saves_ / save_file_name(slot)));
  EXPECT_FALSE(fs::exists(saves_ / "backups"));
}

TEST_F(SavesColumn, BackupThenRestoreBringsTheSavesBack) {
  ASSERT_TRUE(click("Copie de sécurité"));
  auto backups = backup_folders();
  ASSERT_EQ(backups.size(), 1u);
  const fs::path copy = backups[0];
  for (std::uint32_t slot = 1; slot <= 4; ++slot)
    EXPECT_EQ(vxl_test::read_bytes(copy / save_file_name(slot)), vxl_test::save_bytes(slot, 10 + slot, 1900));
  EXPECT_TRUE(fs::exists(copy / "NOFILES.DTA"));
  ASSERT_TRUE(app_->saves.status);
  EXPECT_TRUE(shown_line(app_->saves.status, app_->lang())->first);
  EXPECT_EQ(shown_line(app_->saves.status, app_->lang())->second,
            "Copie de sécurité créée : " + copy.filename().string());

  // The player then loses a save and spoils another.
  fs::remove(saves_ / "SAVEGM.02");
  vxl_test::write_bytes(saves_ / "SAVEGM.01", {1, 2, 3});

  // The backups section opens on a click and offers the copy.
  ASSERT_TRUE(click("Copies de sécurité (1)"));
  ASSERT_TRUE(d_.find("Restaurer"));
  ASSERT_TRUE(click("Restaurer"));
  EXPECT_EQ(app_->saves.pending_restore, copy);
  EXPECT_EQ(d_.trace().count("Restaurer"), 0u);
  ASSERT_TRUE(click("Remplacer mes sauvegardes"));

  for (std::uint32_t slot = 1; slot <= 4; ++slot)
    EXPECT_EQ(vxl_test::read_bytes(saves_ / save_file_name(slot)), vxl_test::save_bytes(slot, 10 + slot, 1900));
  EXPECT_EQ(app_->saves.pending_restore, std::nullopt);
  EXPECT_EQ(
      shown_line(app_->saves.status, app_->lang()),
      std::pair(true, std::string("Copie restaurée (les sauvegardes d'avant sont gardées dans backups).")));
  // The spoiled state was kept too, and the section, still open, lists both.
  backups = backup_folders();
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_TRUE(backups[1].filename().string().ends_with(" avant-restauration")) << backups[1];
  EXPECT_TRUE(d_.find("Copies de sécurité (2)"));
  EXPECT_EQ(d_.trace().count("Restaurer"), 2u);
}

TEST_F(SavesColumn, WhileTheGameRunsPlayStaysVisibleButNothingWorks) {
  const fs::path game = base_ / "game";
  fs::create_directories(game);
  app_->setup.report.game_dir = game;
  app_->setup.report.built = true;
  app_->setup.report.engine_can_load_save = true;
  d_.frame(*app_, draw_);
  ASSERT_EQ(d_.trace().count("Jouer"), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(d_.find("Jouer", i)->enabled);

  app_->game.running = true;
  d_.frame(*app_, draw_);
  ASSERT_EQ(d_.trace().count("Jouer"), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(d_.find("Jouer", i)->enabled) << i;
    EXPECT_FALSE(d_.find("Supprimer", i)->enabled) << i;
  }
  // The saves card's own folder buttons (the F12 card's come after).
  EXPECT_FALSE(d_.find("Copie de sécurité")->enabled);
  EXPECT_FALSE(d_.find("Ouvrir le dossier")->enabled);
  EXPECT_TRUE(d_.find("Ouvrir le dossier", 1)->enabled);
  ASSERT_TRUE(click("Supprimer", 1));
  EXPECT_EQ(app_->saves.pending_delete_slot, std::nullopt);
}

// In the narrowest column the window allows, in every language, with every
// button a row can hold and both sections open, no control of the card
// reaches past the card frame's inner edge.
TEST(SavesCardLayout, EveryControlFitsANarrowCardInEveryLanguage) {
  State s;
  s.in.pending_delete = 3;
  s.in.pending_restore = s.backups[1].path;
  bool autosave = true;
  s.in.autosave_option = autosave;
  std::optional<SavesAction> action;
  auto app = vxl::test::make_test_app();
  vxl::test::UiDriver d;
  float inner_right = 0;
  const vxl::test::UiDriver::Draw draw =
      vxl_test::narrow_card([&] { return saves_card(saves_view(s.inputs())); }, inner_right, action);
  d.frames(*app, 2, &draw);
  // Opened once, the sections stay open whatever their titles become.
  ASSERT_TRUE(d.click(*app, "Sauvegardes des autres versions (1)", 0, draw));
  ASSERT_TRUE(d.click(*app, "Copies de sécurité (2)", 0, draw));
  for (std::uint8_t lang = 0; lang < 5; ++lang) {
    s.in.lang = lang;
    d.frames(*app, 2, &draw);
    const auto& controls = d.trace().controls;
    ASSERT_GE(controls.size(), 17u) << int(lang);
    for (const auto& c : controls) {
      EXPECT_LE(c.x1, inner_right + 0.5f) << int(lang) << " " << c.label;
      if (c.kind == "header") {
        EXPECT_TRUE(c.active) << int(lang) << " " << c.label;
      }
    }
  }
  EXPECT_FALSE(action);
}

// Backup names are dates and marks read column by column: the monospace
// face at the small size.
TEST(SavesCardLayout, BackupNamesInTheMonospaceFace) {
  State s;
  auto app = vxl::test::make_test_app();
  vxl::test::UiDriver d;
  const vxl::test::UiDriver::Draw draw = [&] {
    CardFrame card;
    saves_card(saves_view(s.inputs()));
  };
  d.frames(*app, 2, &draw);
  ASSERT_TRUE(d.click(*app, "Copies de sécurité (2)", 0, draw));
  const std::string& name = s.backups[0].name;
  const ui::Control* shown = d.find(name);
  ASSERT_TRUE(shown);
  const auto width = [&](FontFamily family) {
    ImFont* f = ui_font(family, kSmallSize);
    return std::floor(f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, name.c_str()).x + 0.95f);
  };
  ASSERT_NE(width(FontFamily::Mono), width(FontFamily::Proportional));
  EXPECT_EQ(shown->x1 - shown->x0, width(FontFamily::Mono));
  EXPECT_EQ(ui_font(FontFamily::Mono, kSmallSize)->FontSize, kSmallSize);
}

TEST_F(SavesColumn, ABackupNamedWithMarksShowsAsWrittenAndActsOnItself) {
  const fs::path odd = saves_ / "backups" / "100% ##fini";
  fs::create_directories(odd);
  vxl_test::write_bytes(odd / "SAVEGM.01", vxl_test::save_bytes(9, 1, 1900));
  fs::create_directories(saves_ / "backups" / "2024-01-01_10-00-00");
  refresh_lists(app_->saves, app_->f12, app_->setup);
  d_.frame(*app_, draw_);
  ASSERT_TRUE(click("Copies de sécurité (2)"));
  const ui::Control* name = d_.find("100% ##fini");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->kind, "text");
  // By name, descending: "2024-…" comes before "100% …".
  ASSERT_EQ(d_.trace().count("Restaurer"), 2u);
  ASSERT_TRUE(click("Restaurer", 1));
  EXPECT_EQ(app_->saves.pending_restore, odd);
}

TEST_F(SavesColumn, TheAutomaticSaveBoxTogglesTheGameSetting) {
  const bool before = app_->setup.game_settings.autosave;
  ASSERT_TRUE(click("Sauvegarde automatique à chaque changement de lieu"));
  EXPECT_EQ(app_->setup.game_settings.autosave, !before);
  EXPECT_EQ(d_.find("Sauvegarde automatique à chaque changement de lieu")->active, !before);
  ASSERT_TRUE(click("Sauvegarde automatique à chaque changement de lieu"));
  EXPECT_EQ(app_->setup.game_settings.autosave, before);
}

// ---- The saves folder held by another launcher -----------------------------

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "channel.h"

namespace {

// Another process holding a folder's lock, as another launcher does while
// it lists or changes the folder: a child that takes the lock, says so, and
// keeps it until released or for `longest` at most (a window that waits on
// it is then only slow, not stuck).
class LockHolder {
 public:
  LockHolder(const fs::path& folder, std::chrono::milliseconds longest) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      (void)!::write(ready[1], "1", 1);
      pollfd p{release[0], POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(longest.count()));
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char c = 0;
    held_ = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  bool held() const { return held_; }
  void release() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// Whether a text of the last frame holds `part`.
bool shows(const vxl::test::UiDriver& d, std::string_view part) {
  for (const auto& c : d.trace().controls)
    if (c.kind == "text" && c.label.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

// Another launcher holds the saves folder for seconds while this window
// lists it and the player deletes a save: every frame comes back at once,
// the card says the folder is in use, the delete is refused with that
// message and never carried out later, the list is read again by itself once
// the folder is free, and a delete asked then happens once.
TEST_F(SavesColumn, AFolderHeldByAnotherLauncherNeverStopsTheWindow) {
  using clock = std::chrono::steady_clock;
  const std::string_view busy = "utilisé par un autre launcher";
  // The bound only tells a frozen window from a drawing one: the other
  // launcher holds the folder for five seconds.
  constexpr auto kFrameBound = std::chrono::seconds(1);
  clock::duration longest{};
  const auto timed = [&](const std::function<void()>& f) {
    const auto start = clock::now();
    f();
    longest = std::max(longest, clock::now() - start);
  };

  LockHolder other(saves_, std::chrono::milliseconds(5000));
  ASSERT_TRUE(other.held());
  // The other launcher adds a save meanwhile.
  vxl_test::write_bytes(saves_ / "SAVEGM.05", vxl_test::save_bytes(5, 15, 1900));

  // The game ends: the window lists the saves again.
  app_->tx.post(msg::GameExited{0});
  for (int i = 0; i < 5; ++i) timed([&] { d_.frame(*app_, draw_); });
  EXPECT_LT(longest, kFrameBound);
  EXPECT_TRUE(shows(d_, busy));
  // The last list read stays, and the window asks to be drawn again soon, so
  // that the folder is tried again without the player moving the pointer.
  EXPECT_EQ(d_.trace().count("Supprimer"), 4u);
  ASSERT_TRUE(app_->ctx.repaint_after);
  EXPECT_LE(*app_->ctx.repaint_after, 1.0);

  timed([&] { ASSERT_TRUE(click("Supprimer", 1)); });
  EXPECT_EQ(app_->saves.pending_delete_slot, 2u);
  timed([&] { ASSERT_TRUE(click("Confirmer")); });
  for (int i = 0; i < 5; ++i) timed([&] { d_.frame(*app_, draw_); });
  EXPECT_LT(longest, kFrameBound);
  // Refused, with the reason, and nothing touched.
  ASSERT_TRUE(app_->saves.status);
  const auto line = shown_line(app_->saves.status, app_->lang());
  EXPECT_FALSE(line->first);
  EXPECT_NE(line->second.find(busy), std::string::npos) << line->second;
  EXPECT_EQ(app_->saves.pending_delete_slot, std::nullopt);
  EXPECT_TRUE(fs::exists(saves_ / "SAVEGM.02"));
  EXPECT_TRUE(backup_folders().empty());

  // The other launcher lets go: within a few retries the card reads the
  // folder again (the save it added shows) and stops saying it is in use.
  other.release();
  const auto deadline = clock::now() + std::chrono::seconds(10);
  do {
    d_.frame(*app_, draw_);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (d_.trace().count("Supprimer") != 5u && clock::now() < deadline);
  d_.frame(*app_, draw_);
  EXPECT_EQ(d_.trace().count("Supprimer"), 5u);
  EXPECT_FALSE(app_->saves.busy_retry_at);
  // The refused delete did not come back on its own.
  for (std::uint32_t slot = 1; slot <= 5; ++slot)
    EXPECT_EQ(vxl_test::read_bytes(saves_ / save_file_name(slot)),
              vxl_test::save_bytes(slot, 10 + slot, 1900));
  EXPECT_TRUE(backup_folders().empty());

  // Asked again now, it happens, once.
  ASSERT_TRUE(click("Supprimer", 1));
  ASSERT_TRUE(click("Confirmer"));
  EXPECT_EQ(shown_line(app_->saves.status, app_->lang()),
            std::pair(true, std::string("Partie 2 retirée (une copie est gardée dans backups).")));
  EXPECT_FALSE(shows(d_, busy));
  EXPECT_EQ(vxl_test::read_bytes(saves_ / "SAVEGM.02"), vxl_test::save_bytes(3, 13, 1900));
  EXPECT_EQ(vxl_test::read_bytes(saves_ / "SAVEGM.04"), vxl_test::save_bytes(5, 15, 1900));
  EXPECT_FALSE(fs::exists(saves_ / "SAVEGM.05"));
  ASSERT_EQ(backup_folders().size(), 1u);
  EXPECT_TRUE(backup_folders()[0].filename().string().ends_with(" avant-suppression-02"));
}

// The cards' result line in a scrolled page, 2000 px down: it comes into
// view on the frames where it appears, changes or comes back after being
// cleared, and never else: a line already in view does not move the page,
// and the player's own scrolling stays.
TEST(CardResultLine, ComesIntoViewWhenItAppearsOrChanges) {
  auto app = vxl::test::make_test_app();
  vxl::test::UiDriver d(1000.0f, 840.0f);
  ShownLine line;
  const vxl::test::UiDriver::Draw draw = [&] {
    ImGui::BeginChild("##page", ImVec2(0, 0), false);
    ImGui::Dummy(ImVec2(10.0f, 2000.0f));
    result_line(card_content_right(), line);
    ImGui::Dummy(ImVec2(10.0f, 300.0f));
    ImGui::EndChild();
  };
  const auto shown_at = [&]() -> std::optional<float> {
    d.frames(*app, 2, &draw);
    if (!line) return std::nullopt;
    const ui::Control* c = d.find(line->second);
    if (!c) return std::nullopt;
    return c->y0;
  };
  const auto visible = [&](std::optional<float> y) {
    const auto page = d.visible_area("##page");
    return page && y && *y >= page->Min.y && *y + ImGui::GetTextLineHeight() <= page->Max.y;
  };
  const auto player_scrolls_to_top = [&] {
    ImGui::GetIO().MousePos = ImVec2(300.0f, 100.0f);
    ImGui::GetIO().MouseWheel = 100.0f;
    d.frame(*app, draw);
    ImGui::GetIO().MouseWheel = 0.0f;
  };

  EXPECT_EQ(shown_at(), std::nullopt);
  line = ShownResult{std::pair(true, std::string("Copie de sécurité créée : 2025-03-14_153012")), std::nullopt};
  EXPECT_TRUE(visible(shown_at())) << "a new line";
  player_scrolls_to_top();
  EXPECT_FALSE(visible(shown_at())) << "the same line after the player scrolled away";

  line = ShownResult{std::pair(false, std::string("Permission denied")), std::nullopt};
  const auto changed = shown_at();
  EXPECT_TRUE(visible(changed)) << "a changed line";
  line = ShownResult{std::pair(true, std::string("Partie 12 retirée (une copie est gardée dans backups).")), std::nullopt};
  EXPECT_EQ(shown_at(), changed) << "a line in view changes without moving the page";

  player_scrolls_to_top();
  const ShownLine again = line;
  line.reset();
  EXPECT_EQ(shown_at(), std::nullopt);
  line = again;
  EXPECT_TRUE(visible(shown_at())) << "the same line back after it was cleared";
}
