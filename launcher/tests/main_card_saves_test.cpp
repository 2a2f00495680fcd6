// The saves card: what it shows and which action each of its buttons sets,
// for every state a player can meet; then the real left column driven
// headless on a scratch saves folder, its clicks carried out on the files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_card_saves.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

// Merges the given lambdas into one visitor: each lambda's call operator is brought into scope, so
// std::visit picks the one whose parameter matches the alternative held.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Deduction guide so that Overloaded{lambda, lambda, ...} takes its base types from the lambdas
// passed in.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// One short text per SavesAction alternative: the action's name, then its slot or path when it
// carries one. std::visit needs every lambda to return the same type, hence std::string("Cancel")
// rather than a bare literal, and it fails to compile if any alternative lacks a lambda.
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
      },
      a);
}

// "Label>Action" per button, in the order given (right to left for rows);
// a look other than plain and a disabled button are marked.
std::string buttons_text(const std::vector<SavesButton>& buttons) {
  // Marks go between the label and the '>', so a disabled plain Backup button reads "Copie de
  // sécurité(off)>Backup".
  std::string s;
  for (const auto& b : buttons) {
    if (!s.empty()) s += ", ";
    s += b.face.label;
    // Play and Confirm looks are spelled as colours, so a gold Jouer and a red Confirmer stand out
    // in the expected strings.
    if (b.face.look == ButtonLook::Play) s += "(gold)";
    if (b.face.look == ButtonLook::Confirm) s += "(red)";
    if (!b.face.enabled) s += "(off)";
    s += '>' + action_text(b.action);
  }
  return s;
}

// "title [mark] | detail | buttons"; the bracketed mark appears only when the row has one, as
// "[dernière jouée]" in kRow2.
std::vector<std::string> rows_text(const SavesCardView& v) {
  std::vector<std::string> out;
  for (const auto& r : v.rows)
    out.push_back(r.title + (r.mark ? " [" + *r.mark + "]" : "") + " | " + r.detail + " | " + buttons_text(r.buttons));
  return out;
}

// Rows of the other versions' saves, led by the language name and then the save's label.
std::vector<std::string> others_text(const SavesCardView& v) {
  std::vector<std::string> out;
  for (const auto& r : v.others)
    out.push_back(r.language + " " + r.label + " | " + r.detail + " | " + buttons_text(r.buttons));
  return out;
}

// Backups show only their folder name and buttons, so a difference in the path appears only
// through the action text.
std::vector<std::string> backups_text(const SavesCardView& v) {
  std::vector<std::string> out;
  for (const auto& r : v.backups) out.push_back(r.name + " | " + buttons_text(r.buttons));
  return out;
}

// A card state that cases change before the view is made.
struct State {
  // Three numbered saves; slot 3 has no date, which leaves nothing after the separator in kRow3.
  std::vector<SaveRow> rows = {{1, 12, "01/02/2024 10:00"}, {2, 5, "02/02/2024 11:30"}, {3, 40, std::nullopt}};
  // One empty picture per row, so every row is listed; a case that shortens this drops the
  // unpaired rows.
  std::vector<std::optional<TextureRef>> pictures = std::vector<std::optional<TextureRef>>(3);
  // A single save from another version's folder, shown under the German name.
  std::vector<OtherSaveRow> others = {{"Partie 4", "05/01/2024 08:00", 9, 2, "/p/saves_de/SAVEGM.04"}};
  std::vector<BackupEntry> backups = {{"2024-02-03_09-00-00", "/s/backups/2024-02-03_09-00-00"},
                                      {"2024-01-01_12-00-00 avant-suppression-02",
                                       "/s/backups/2024-01-01_12-00-00 avant-suppression-02"}};
  SavesCardInputs in;
  // Autosave at location 7, play allowed, and slot 2 as the current one, which is what puts the
  // mark on Partie 2.
  State() {
    in.autosave = AutosaveRow{7, "03/02/2024 09:15"};
    in.play_allowed = true;
    in.current_slot = 2;
  }
  // Copies the base inputs and lays the vectors over them, so a case's changes to rows, pictures,
  // others or backups all reach the view.
  SavesCardInputs inputs() {
    SavesCardInputs i = in;
    i.rows = rows;
    i.row_pictures = pictures;
    i.other_rows = others;
    i.backups = backups;
    return i;
  }
};

// The automatic save's Jouer carries slot 99; a current slot of 99 therefore marks no numbered
// row.
const std::string kAuto = "Sauvegarde automatique | Lieu 7 · 03/02/2024 09:15 | Jouer(gold)>Play 99";
const std::string kRow1 = "Partie 1 | Lieu 12 · 01/02/2024 10:00 | Supprimer>AskDelete 1, Jouer(gold)>Play 1";
const std::string kRow2 =
    "Partie 2 [dernière jouée] | Lieu 5 · 02/02/2024 11:30 | Supprimer>AskDelete 2, Jouer(gold)>Play 2";
const std::string kRow3 = "Partie 3 | Lieu 40 ·  | Supprimer>AskDelete 3, Jouer(gold)>Play 3";
const std::string kFolder = "Copie de sécurité>Backup, Ouvrir le dossier>OpenFolder";
// Backup greyed out; the cases below expect it whenever the numbered saves are all cleared, even
// with the automatic save still there.
const std::string kFolderOff = "Copie de sécurité(off)>Backup, Ouvrir le dossier>OpenFolder";
const std::string kOther =
    "Deutsch Partie 4 | Lieu 9 · 05/01/2024 08:00 | Jouer>PlayOther /p/saves_de/SAVEGM.04, Copier ici>CopyHere "
    "/p/saves_de/SAVEGM.04";
// With play not allowed only the copy button is left on an other-version row.
const std::string kOtherNoPlay = "Deutsch Partie 4 | Lieu 9 · 05/01/2024 08:00 | Copier ici>CopyHere /p/saves_de/SAVEGM.04";
const std::string kBackup1 = "2024-02-03_09-00-00 | Restaurer>AskRestore /s/backups/2024-02-03_09-00-00";
const std::string kBackup2 =
    "2024-01-01_12-00-00 avant-suppression-02 | Restaurer>AskRestore /s/backups/2024-01-01_12-00-00 "
    "avant-suppression-02";

}  // namespace

// Each case starts from a fresh State, changes it, and then checks every part of the view against
// the expected texts.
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
  // The case's `what` is streamed into each expectation so that a failure names the state that
  // broke.
  for (const auto& c : cases) {
    State s;
    c.change(s);
    const SavesCardView v = saves_card_view(s.inputs());
    EXPECT_EQ(v.title, "Sauvegardes") << c.what;
    EXPECT_EQ(v.empty.has_value(), c.empty_message) << c.what;
    // The empty message's text is checked only when one is shown; whether it is shown at all is
    // checked against the case just above.
    if (v.empty) {
      EXPECT_EQ(*v.empty, "Aucune sauvegarde pour l'instant.");
    }
    EXPECT_EQ(rows_text(v), c.rows) << c.what;
    EXPECT_EQ(buttons_text(v.folder_buttons), c.folder) << c.what;
    EXPECT_EQ(others_text(v), c.others) << c.what;
    EXPECT_EQ(backups_text(v), c.backups) << c.what;
    // A section title is expected exactly when its list has rows.
    EXPECT_EQ(v.others_title.has_value(), !c.others.empty()) << c.what;
    EXPECT_EQ(v.backups_title.has_value(), !c.backups.empty()) << c.what;
    // Outside a running game the body stays enabled and no closing note is set, in every case.
    EXPECT_FALSE(v.body_disabled) << c.what;
    EXPECT_FALSE(v.closing) << c.what;
  }
}

TEST(SavesCardView, GameRunningGreysTheBodyAndKeepsItsPlayButtons) {
  State s;
  // While the game runs the rows and their Jouer buttons are unchanged; only the body is greyed
  // and a closing note added.
  s.in.game_running = true;
  s.in.status = std::pair(true, std::string("Copie de sécurité créée : x"));
  const SavesCardView v = saves_card_view(s.inputs());
  EXPECT_TRUE(v.body_disabled);
  EXPECT_EQ(rows_text(v), (std::vector<std::string>{kAuto, kRow1, kRow2, kRow3}));
  EXPECT_EQ(others_text(v), std::vector<std::string>{kOther});
  ASSERT_TRUE(v.closing);
  EXPECT_EQ(*v.closing, "Fermez le jeu pour gérer les sauvegardes.");
  // The status pair goes through to the view as it was given.
  EXPECT_EQ(v.status, s.in.status);
}

TEST(SavesCardView, TextsOfTheSectionsAndHovers) {
  State s;
  // One save from a Polish folder without a date, and one from a folder that names no version, to
  // check the language names and an empty date.
  s.others.push_back({"Sauvegarde automatique", std::nullopt, 3, 4, "/p/saves_pl/SAVEGM.99"});
  s.others.push_back({"Partie 1", "x", 3, 7, "/p/odd/SAVEGM.01"});
  const SavesCardView v = saves_card_view(s.inputs());
  EXPECT_EQ(v.others_title, "Sauvegardes des autres versions (3)");
  EXPECT_EQ(v.backups_title, "Copies de sécurité (2)");
  ASSERT_EQ(v.others.size(), 3u);
  EXPECT_EQ(v.others[1].language, "Polski");
  // A missing date still leaves the separator: "Lieu 3 · ".
  EXPECT_EQ(v.others[1].detail, "Lieu 3 · ");
  EXPECT_EQ(v.others[2].language, "?");  // not a version: no name to show
  // Row 0 is the automatic save and its first button is Jouer; rows[1] is Partie 1, whose
  // Supprimer has no hover while its Jouer has one.
  EXPECT_EQ(v.rows[0].buttons[0].face.hover,
            "Reprend là où le jeu a sauvegardé tout seul, au dernier changement de lieu.");
  EXPECT_EQ(v.rows[1].buttons[1].face.hover, "Lance le jeu directement sur cette sauvegarde.");
  EXPECT_TRUE(v.rows[1].buttons[0].face.hover.empty());
  EXPECT_EQ(v.others[0].buttons[0].face.hover, "Lance le jeu sur cette sauvegarde sans la copier dans vos parties.");
  EXPECT_EQ(v.others[0].buttons[1].face.hover,
            "Ajoute une copie à vos parties de cette version, sous un nouveau numéro : rien n'est écrasé.");

  // English and Polish: the same shape in other words.
  s.in.lang = 1;
  // lang 1 gives English; rows[2] is Save 2 because the automatic save takes row 0.
  const SavesCardView en = saves_card_view(s.inputs());
  EXPECT_EQ(en.title, "Saved games");
  EXPECT_EQ(en.rows[2].title, "Save 2");
  EXPECT_EQ(en.rows[2].mark, "last played");
  EXPECT_EQ(en.rows[2].detail, "Location 5 · 02/02/2024 11:30");
  // lang 4 gives Polish labels on the same buttons.
  s.in.lang = 4;
  const SavesCardView pl = saves_card_view(s.inputs());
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
    // Beside width is avail - (lead + 8) - (buttons + 8); for 400 that is 400 - 104 - 158 = 138,
    // at least min_text 120, so the buttons stay beside. For 350 it is 88, below 120, so the
    // buttons go below and the text takes 350 - 104 = 246. At 50 the width would be negative and
    // the expected result is 0.
    const CardRowLayout l = card_row_layout(c.avail, c.lead, 8, c.buttons, c.min_text);
    EXPECT_EQ(l.buttons_below, c.below) << c.avail << " " << c.buttons;
    EXPECT_FLOAT_EQ(l.text_width, c.text_width) << c.avail << " " << c.buttons;
  }
}
