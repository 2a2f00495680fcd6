// The F12-menu saves card: its rows and buttons for each state, then the
// real left column driven headless: "Jouer" exports the save's game state
// into slot 97 and starts a stand-in engine on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_buttons_text.h"
#include "f12_card.h"
#include "visit_overloaded.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

using vxl::Overloaded;

std::string action_text(const F12SaveAction& a) {
  return std::visit(Overloaded{
                        [](const f12_act::Play& x) { return "Play " + x.save.filename().string(); },
                        [](const f12_act::AskDelete& x) { return "AskDelete " + x.save.filename().string(); },
                        [](const f12_act::Cancel&) { return std::string("Cancel"); },
                        [](const f12_act::Delete& x) { return "Delete " + x.save.filename().string(); },
                        [](const f12_act::ShowAll& x) { return std::string(x.all ? "ShowAll" : "ShowLess"); },
                        [](const f12_act::OpenFolder&) { return std::string("OpenFolder"); },
                        [](const f12_act::Refresh&) { return std::string("Refresh"); },
                    },
                    a);
}

std::string buttons_text(const std::vector<F12Button>& buttons) { return vxl_test::buttons_text(buttons, action_text); }

std::vector<std::string> rows_text(const F12CardView& v) {
  std::vector<std::string> out;
  for (const auto& r : v.rows) out.push_back(r.date + " | " + r.location + " | " + buttons_text(r.buttons));
  return out;
}

std::vector<F12SaveRow> saves(std::size_t n) {
  std::vector<F12SaveRow> rows;
  for (std::size_t i = 0; i < n; ++i)
    rows.push_back({fs::path("/c/parties") / ("partie-" + std::to_string(i) + ".sav"), std::uint32_t(10 + i),
                    "0" + std::to_string(i + 1) + "/03/2024 12:00"});
  return rows;
}

std::string row(std::size_t i, bool play = true) {
  const std::string name = "partie-" + std::to_string(i) + ".sav";
  return "0" + std::to_string(i + 1) + "/03/2024 12:00 | Lieu " + std::to_string(10 + i) + " | Supprimer>AskDelete " +
         name + (play ? ", Jouer(gold)>Play " + name : "");
}

}  // namespace

TEST(F12CardView, RowsAndBottomButtonsForEachState) {
  struct Case {
    const char* what;
    std::size_t saves;   // F12-menu saves of the version
    std::size_t listed;  // rows handed in
    bool can_play;
    std::optional<std::size_t> pending;  // the row awaiting confirmation
    std::vector<std::string> rows;
    std::string bottom;
  };
  const std::string open_refresh = "Ouvrir le dossier>OpenFolder, Actualiser>Refresh";
  const std::vector<Case> cases = {
      {"none", 0, 0, true, {}, {}, open_refresh},
      {"exactly six: no show-all button", 6, 6, true, {}, {row(0), row(1), row(2), row(3), row(4), row(5)},
       open_refresh},
      {"seven: six rows and the count", 7, 6, true, {}, {row(0), row(1), row(2), row(3), row(4), row(5)},
       "Tout afficher (7)>ShowAll, " + open_refresh},
      {"seven, all shown", 7, 7, true, {}, {row(0), row(1), row(2), row(3), row(4), row(5), row(6)},
       "Afficher moins>ShowLess, " + open_refresh},
      {"a job or the game running: no Jouer", 2, 2, false, {}, {row(0, false), row(1, false)}, open_refresh},
      {"one row awaiting confirmation", 3, 3, true, 1,
       {row(0), "02/03/2024 12:00 | Lieu 11 | Annuler>Cancel, Mettre à la corbeille(red)>Delete partie-1.sav", row(2)},
       open_refresh},
  };
  for (const auto& c : cases) {
    const std::vector<F12SaveRow> listed = saves(c.listed);
    const std::vector<std::optional<TextureRef>> thumbnails(listed.size());
    F12CardInputs in;
    in.rows = listed;
    in.thumbnails = thumbnails;
    in.can_play = c.can_play;
    in.total = c.saves;
    in.listed = c.listed;
    // Compared as paths: a doubled separator names the same file.
    if (c.pending) in.pending_delete = fs::path("/c//parties") / listed[*c.pending].path.filename();
    const F12CardView v = f12_view(in);
    EXPECT_EQ(v.title, "Parties du menu F12") << c.what;
    EXPECT_EQ(v.empty.has_value(), c.listed == 0) << c.what;
    EXPECT_EQ(rows_text(v), c.rows) << c.what;
    EXPECT_EQ(buttons_text(v.bottom), c.bottom) << c.what;
  }
}

TEST(F12CardView, TextsAndPairingWithThumbnails) {
  const std::vector<F12SaveRow> listed = saves(3);
  const std::vector<std::optional<TextureRef>> thumbnails(2);
  F12CardInputs in;
  in.lang = 1;
  in.rows = listed;
  in.thumbnails = thumbnails;
  in.can_play = true;
  in.total = 3;
  in.listed = 3;
  in.status =
      ResultLine{false, Said().value(std::string("/c/parties/partie-0.sav : fichier de partie invalide"))};
  const F12CardView v = f12_view(in);
  EXPECT_EQ(v.title, "F12 menu saves");
  EXPECT_EQ(v.hint,
            "In game: F12, Jeu tab, “Sauvegarder la partie”. As many saves as you like, each with a picture of the "
            "moment.");
  EXPECT_EQ(v.rows.size(), 2u);  // as far as both lists go
  EXPECT_EQ(v.rows[0].location, "Location 10");
  EXPECT_EQ(v.rows[0].buttons[1].face.hover, "Starts the game straight on this save.");
  EXPECT_EQ(v.status, shown_line(in.status, in.lang));
}

// ---- The real left column, headless: "Jouer" on an F12-menu save ----------

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "card_widgets.h"
#include "column.h"
#include "lists.h"
#include "narrow_card.h"
#include "saves_fixtures.h"
#include "scratch_files.h"
#include "ui_driver.h"

namespace {

// An F12-menu save file: its header, a game state that tells `tag` apart,
// a palette and a picture.
std::vector<std::uint8_t> f12_file(std::uint32_t tag, std::uint32_t location, std::int64_t stamp) {
  std::vector<std::uint8_t> b = vxl_test::f12_save_bytes(stamp, location, kF12SaveSize);
  for (std::size_t i = 0; i < 2000; ++i) b[64 + i] = static_cast<std::uint8_t>(tag * 17 + i);
  for (std::size_t i = 0; i < 64000; ++i) b[kF12PictureOffset + i] = static_cast<std::uint8_t>(i / 320 + tag);
  return b;
}

// The window on its normal page for a built game that can load a save, its
// lists read.
std::unique_ptr<vxl::LauncherApp> built_game_app(const fs::path& root, const fs::path& game) {
  auto app = vxl::test::make_test_app(root);
  app->setup.shown = false;
  app->setup.report.game_dir = game;
  app->setup.report.build_dir = root / "build";
  app->setup.report.built = true;
  app->setup.report.engine_can_load_save = true;
  vxl::refresh_lists(app->saves, app->f12, app->setup);
  return app;
}

}  // namespace

TEST(F12Column, PlayExportsIntoSlot97AndStartsTheEngineOnIt) {
  const fs::path base = vxl_test::scratch_dir("main_card_f12", "play");
  const fs::path root = base / "project", game = base / "game", data = base / "data", args = base / "args.txt";
  fs::create_directories(root / "build");
  fs::create_directories(game);
  fs::create_directories(data / "parties");
  std::ofstream(game / "PELLAM.EXE") << "MZ";
  // The stand-in engine writes down its arguments, one a line.
  {
    std::ofstream engine(root / "build" / "pellam");
    engine << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << args.string() << "'\n";
  }
  fs::permissions(root / "build" / "pellam", fs::perms::owner_all);
  vxl_test::ScopedEnv data_env("CORVANE_DATA", data.string());
  vxl_test::write_bytes(data / "parties" / "partie-old.sav", f12_file(1, 5, 1000));
  vxl_test::write_bytes(data / "parties" / "partie-new.sav", f12_file(2, 42, 2000));

  auto app = built_game_app(root, game);
  ASSERT_EQ(app->f12.saves.size(), 2u);

  vxl::test::UiDriver d(1000.0f, 2400.0f);
  const vxl::test::UiDriver::Draw draw = [&] { section_column(*app); };
  d.frames(*app, 2, &draw);
  ASSERT_EQ(d.trace().count("Jouer"), 2u);
  ASSERT_EQ(d.trace().count("Supprimer"), 2u);
  // Newest first: the second row is the older save.
  ASSERT_TRUE(d.click(*app, "Jouer", 1, draw));

  const fs::path slot97 = data / "saves" / "SAVEGM.97";
  const auto exported = vxl_test::read_bytes(slot97);
  ASSERT_TRUE(exported);
  const auto file = f12_file(1, 5, 1000);
  EXPECT_EQ(*exported, std::vector<std::uint8_t>(file.begin() + 64, file.begin() + 2064));
  EXPECT_EQ(app->f12.status, std::nullopt);
  EXPECT_TRUE(app->game.running);

  // While it runs, no row offers "Jouer" (the messages are handled before
  // the drawing, so the flag after a frame is the one the frame drew with).
  d.frame(*app, draw);
  if (app->game.running) {
    EXPECT_EQ(d.trace().count("Jouer"), 0u);
  }

  // Frames go on until the game's end reaches the window (a minute at most).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (app->game.running && std::chrono::steady_clock::now() < deadline) {
    d.frame(*app, draw);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(app->game.running);
  const std::string got = vxl_test::slurp(args);
  EXPECT_NE(got.find("--saves\n" + (data / "saves").string() + "\n"), std::string::npos) << got;
  EXPECT_NE(got.find("--charger\n97\n"), std::string::npos) << got;
  app->rx.close();
  fs::remove_all(base);
}

// A double click on "Mettre à la corbeille": the next save moves up under
// the pointer and must take nothing of the gesture.
TEST(F12Column, DoubleClickOnMoveToTheBinDeletesOneSaveAndNothingElse) {
  const fs::path base = vxl_test::scratch_dir("main_card_f12", "double");
  const fs::path root = base / "project", game = base / "game", data = base / "data";
  fs::create_directories(root / "build");
  fs::create_directories(game);
  fs::create_directories(data / "parties");
  vxl_test::ScopedEnv data_env("CORVANE_DATA", data.string());
  vxl_test::ScopedEnv trash_env("XDG_DATA_HOME", (base / "share").string());
  vxl_test::ScopedEnv path_env("PATH", (base / "bin").string());  // no gio: the bin by hand
  for (int i = 1; i <= 3; ++i)
    vxl_test::write_bytes(data / "parties" / ("partie-" + std::to_string(i) + ".sav"), f12_file(i, i, 1000 * i));
  auto app = built_game_app(root, game);
  ASSERT_EQ(app->f12.saves.size(), 3u);

  vxl::test::UiDriver d(1000.0f, 2400.0f);
  const vxl::test::UiDriver::Draw draw = [&] { section_column(*app); };
  d.frames(*app, 2, &draw);
  ASSERT_TRUE(d.click(*app, "Supprimer", 0, draw));
  d.frame(*app, draw);
  ASSERT_TRUE(d.find("Mettre à la corbeille"));
  ASSERT_TRUE(d.double_click(*app, "Mettre à la corbeille", 0, draw));
  d.frame(*app, draw);
  EXPECT_EQ(app->f12.saves.size(), 2u);
  EXPECT_FALSE(fs::exists(data / "parties" / "partie-3.sav"));  // the newest, listed first
  EXPECT_TRUE(fs::exists(data / "parties" / "partie-2.sav"));
  EXPECT_EQ(app->f12.pending_delete, std::nullopt);
  EXPECT_FALSE(app->game.running);
  EXPECT_FALSE(fs::exists(data / "saves" / "SAVEGM.97"));
  app->rx.close();
  fs::remove_all(base);
}

// In a narrow card, in every language, no control reaches past the card
// frame's inner edge, and a click acts on its own row.
TEST(F12CardLayout, FitsANarrowCardAndEachRowActsOnItsOwnSave) {
  const std::vector<F12SaveRow> listed = saves(6);
  const std::vector<std::optional<TextureRef>> thumbnails(listed.size());
  std::optional<F12SaveAction> action;
  F12CardInputs in;
  in.rows = listed;
  in.thumbnails = thumbnails;
  in.can_play = true;
  in.total = 7;
  in.listed = 6;
  in.pending_delete = listed[1].path;
  auto app = vxl::test::make_test_app();
  vxl::test::UiDriver d;
  float inner_right = 0;
  const vxl::test::UiDriver::Draw draw =
      vxl_test::narrow_card([&] { return f12_card(f12_view(in)); }, inner_right, action);
  for (std::uint8_t lang = 0; lang < 5; ++lang) {
    in.lang = lang;
    d.frames(*app, 2, &draw);
    std::size_t buttons = 0;
    for (const auto& c : d.trace().controls) buttons += c.kind == "button";
    ASSERT_EQ(buttons, 5u * 2 + 2 + 3) << int(lang) << d.trace().text();
    for (const auto& c : d.trace().controls) EXPECT_LE(c.x1, inner_right + 0.5f) << int(lang) << " " << c.label;
  }
  in.lang = 0;
  d.frame(*app, draw);
  ASSERT_TRUE(d.click(*app, "Jouer", 3, draw));
  ASSERT_TRUE(action);
  EXPECT_EQ(action_text(*action), "Play partie-4.sav");
  action.reset();
  ASSERT_TRUE(d.click(*app, "Mettre à la corbeille", 0, draw));
  ASSERT_TRUE(action);
  EXPECT_EQ(action_text(*action), "Delete partie-1.sav");
  action.reset();
  ASSERT_TRUE(d.click(*app, "Tout afficher (7)", 0, draw));
  ASSERT_TRUE(action);
  EXPECT_EQ(action_text(*action), "ShowAll");
}
