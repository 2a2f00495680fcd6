// The left column: which cards in which order, what they are told, and the
// set-up cards driven headless on the real painters.
#include <gtest/gtest.h>

#include <algorithm>

#include "column.h"
#include "column_fixtures.h"
#include "frame.h"
#include "setup_card.h"
#include "version_repo.h"
#include "ui_driver.h"

namespace fs = std::filesystem;
using namespace vxl;
using namespace vxl_test;
using C = ColumnCard;

namespace {

UpdateInfo news(std::uint32_t behind, std::string branch = "main") {
  UpdateInfo u;
  u.is_git = true;
  u.branch = std::move(branch);
  u.behind = behind;
  return u;
}

}  // namespace

TEST(LeftColumn, CardsOfEachView) {
  struct Case {
    std::string name;
    std::function<void(LauncherApp&)> set;
    std::vector<ColumnCard> cards;
  };
  const std::vector<C> setup = {C::SetupGame, C::SetupRequirements, C::SetupBuild, C::Updates};
  const std::vector<C> last = {C::Summary, C::Saves, C::F12Saves, C::Reports, C::Updates};
  const std::vector<C> second = {C::Summary, C::Updates, C::Saves, C::F12Saves, C::Reports};
  const std::vector<Case> cases = {
      {"undecided", [](LauncherApp&) {}, setup},
      {"set-up view", [](LauncherApp& a) { a.setup.shown = true; }, setup},
      {"no update", [](LauncherApp& a) { a.setup.shown = false; }, last},
      {"up to date", [](LauncherApp& a) { a.setup.shown = false, a.updates.info = news(0); }, last},
      {"work branch behind", [](LauncherApp& a) { a.setup.shown = false, a.updates.info = news(4, "dev"); },
       last},
      {"main behind", [](LauncherApp& a) { a.setup.shown = false, a.updates.info = news(3); }, second},
      {"launcher rebuilt", [](LauncherApp& a) { a.setup.shown = false, a.updates.launcher_rebuilt = true; },
       second},
      {"launcher outdated",
       [](LauncherApp& a) {
         a.setup.shown = false;
         a.updates.info = news(0);
         a.updates.info->launcher_outdated = true;
       },
       second},
      {"game outdated",
       [](LauncherApp& a) {
         a.setup.shown = false;
         a.updates.info = news(0);
         a.updates.info->game_outdated = true;
       },
       second},
      {"a backdrop loaded",
       [](LauncherApp& a) {
         a.setup.shown = false;
         a.pictures.art.backdrop_images.emplace_back();
       },
       {C::Summary, C::Preview, C::Saves, C::F12Saves, C::Reports, C::Updates}},
      {"a backdrop and news",
       [](LauncherApp& a) {
         a.setup.shown = false;
         a.updates.launcher_rebuilt = true;
         a.pictures.art.backdrop_images.emplace_back();
       },
       {C::Summary, C::Updates, C::Preview, C::Saves, C::F12Saves, C::Reports}},
  };
  for (const auto& c : cases) {
    LauncherApp app;
    c.set(app);
    EXPECT_EQ(column_cards(app.setup, app.updates, app.pictures), c.cards) << c.name;
  }
}

TEST(LeftColumn, FlagsAndCounts) {
  LauncherApp app;
  auto f = column_flags(app);
  EXPECT_FALSE(f.busy);
  EXPECT_FALSE(f.can_play);
  EXPECT_EQ(f.version_code, "fr");
  EXPECT_EQ(f.version_name, "?");

  app.setup.report.game_dir = fs::path("/cd");
  app.setup.report.built = true;
  app.setup.report.engine_can_load_save = true;
  app.setup.report.version = VersionKnown{GameVersion::de};
  f = column_flags(app);
  EXPECT_TRUE(f.can_play);
  EXPECT_TRUE(f.can_play_saves);
  EXPECT_EQ(f.version_code, "de");
  EXPECT_EQ(f.version_name, "Deutsch");

  // The saves card keeps its play permission while the game runs.
  app.game.running = true;
  f = column_flags(app);
  EXPECT_FALSE(f.can_play);
  EXPECT_TRUE(f.can_play_saves);
  app.game.running = false;

  for (const auto& busy : {BusyState::checking(), BusyState::running(JobKind::Hd)}) {
    app.jobs.busy = busy;
    f = column_flags(app);
    EXPECT_TRUE(f.busy);
    EXPECT_FALSE(f.can_play);
    EXPECT_FALSE(f.can_play_saves);
  }
  app.jobs.busy = BusyState::idle();
  app.setup.report.engine_can_load_save = false;
  EXPECT_FALSE(column_flags(app).can_play_saves);

  EXPECT_EQ(f12_listed_count(7, false), 6u);
  EXPECT_EQ(f12_listed_count(7, true), 7u);
  EXPECT_EQ(f12_listed_count(6, false), 6u);
  EXPECT_EQ(f12_listed_count(0, false), 0u);
  EXPECT_EQ(reports_further(8), 3u);
  EXPECT_EQ(reports_further(5), 0u);
  EXPECT_EQ(reports_further(4), 0u);
}

namespace {

// The real painters in the headless driver, on a scratch project.
class ColumnDriven : public ::testing::Test {
 protected:
  void SetUp() override {
    p = std::make_unique<ScratchProject>(::testing::UnitTest::GetInstance()->current_test_info()->name());
    data = std::make_unique<ScopedEnv>("CORVANE_DATA", (p->base / "data").string());
    // Stand-ins first; then the system's Python, which answers the check's
    // probes at once where version managers' shims take seconds.
    path = std::make_unique<ScopedEnv>("PATH", p->bin.string() + ":/usr/bin:" + std::getenv("PATH"));
    app().setup.settings_saved = app().setup.settings;
    app().setup.game_settings_saved = app().setup.game_settings;
  }
  void TearDown() override {
    // A check started by the test ends before the environment goes back.
    wait_for([&] {
      frame();
      return app().jobs.busy.is_idle();
    });
  }
  LauncherApp& app() { return *p->app; }
  void frame() { d.frame(app(), column); }
  const ui::Control* find(std::string_view label, std::size_t i = 0) { return d.find(label, i); }
  float top(std::string_view label) {
    const auto* c = find(label);
    return c ? c->y0 : -1.0f;
  }

  std::unique_ptr<ScratchProject> p;
  std::unique_ptr<ScopedEnv> data, path;
  test::UiDriver d{1000.0f, 2400.0f};  // tall enough for the whole column
  test::UiDriver::Draw column = [this] { section_column(app()); };
};

}  // namespace

TEST_F(ColumnDriven, UndecidedViewShowsTheSetupCardsAndUpdates) {
  app().setup.report = RequirementsReport{};
  frame();
  const float game = top("1. Jeu original");
  const float reqs = top("2. Prérequis");
  const float build = top("3. Compilation");
  const float updates = top("Mises à jour");
  EXPECT_GE(game, 0);
  EXPECT_LT(game, reqs);
  EXPECT_LT(reqs, build);
  EXPECT_LT(build, updates);
  EXPECT_EQ(find("Sauvegardes"), nullptr);
  EXPECT_EQ(find("Parties du menu F12"), nullptr);
  EXPECT_EQ(find("Rapports de bug"), nullptr);
  EXPECT_EQ(find("Installation"), nullptr);
  // No report yet: the game status is a spinner.
  EXPECT_NE(find("spinner"), nullptr);
}

TEST_F(ColumnDriven, UpdatesCardIsLastWithoutNewsAndSecondWithARebuiltLauncher) {
  app().setup.shown = false;
  frame();
  EXPECT_EQ(find("1. Jeu original"), nullptr);
  EXPECT_LT(top("Installation"), top("Sauvegardes"));
  EXPECT_LT(top("Sauvegardes"), top("Parties du menu F12"));
  EXPECT_LT(top("Parties du menu F12"), top("Rapports de bug"));
  EXPECT_LT(top("Rapports de bug"), top("Mises à jour"));

  app().updates.launcher_rebuilt = true;
  frame();
  EXPECT_LT(top("Installation"), top("Mises à jour"));
  EXPECT_LT(top("Mises à jour"), top("Sauvegardes"));

  // The summary's button opens the set-up view.
  ASSERT_TRUE(d.click(app(), "Configurer / recompiler…", 0, column));
  EXPECT_EQ(app().setup.shown, true);
  frame();
  EXPECT_NE(find("1. Jeu original"), nullptr);
}

// A card action reaches its executor in the same frame: the F12-menu card's
// "Tout afficher" lists all seven saves.
TEST_F(ColumnDriven, CardActionsAreCarriedOut) {
  app().setup.shown = false;
  for (int i = 0; i < 7; ++i)
    app().f12.saves.push_back({p->base / ("partie-" + std::to_string(i) + ".sav"), 100 + i, 1});
  frame();
  ASSERT_NE(find("Tout afficher (7)"), nullptr);
  ASSERT_TRUE(d.click(app(), "Tout afficher (7)", 0, column));
  EXPECT_TRUE(app().f12.show_all);
  frame();
  EXPECT_NE(find("Afficher moins"), nullptr);
}

// Both build buttons stay off for a copy whose INTRO.EXE comes from another
// CD, and the version line names the language of PELLAM.EXE.
TEST_F(ColumnDriven, BuildButtonsFollowTheVersionAndGeneratedSources) {
  RequirementsReport& r = app().setup.report;
  r.done = true;
  r.zig = p->root / "third_party/zig-linux/zig";
  r.recompiler = p->root / "bin/vxr-recomp";
  r.sdl2_ok = r.gl_ok = true;
  r.generated_sources = true;
  struct Case {
    VersionCheck version;
    bool generate;
    bool rebuild;
    std::string line;
  } cases[] = {
      {VersionIntroMismatch{GameVersion::de}, false, false,
       "INTRO.EXE ne correspond pas à cette version : prenez les fichiers d'un même CD. (Deutsch)"},
      {VersionUnknown{"abc"}, false, false, "non reconnue"},
      {VersionKnown{GameVersion::fr}, true, true, "Français"},
  };
  for (const auto& c : cases) {
    r.version = c.version;
    frame();
    ASSERT_NE(find("Générer et compiler"), nullptr);
    EXPECT_EQ(find("Générer et compiler")->enabled, c.generate);
    EXPECT_EQ(find("Recompiler seulement")->enabled, c.rebuild);
    EXPECT_NE(find(c.line), nullptr) << c.line;
  }
  r.generated_sources = false;
  frame();
  EXPECT_TRUE(find("Générer et compiler")->enabled);
  EXPECT_FALSE(find("Recompiler seulement")->enabled);
  // A check running makes the launcher busy.
  app().jobs.busy = BusyState::checking();
  frame();
  EXPECT_FALSE(find("Générer et compiler")->enabled);
  EXPECT_FALSE(find("Vérifier")->enabled);
  app().jobs.busy = BusyState::idle();
}

// Step 3 shows the build's own outcome: a picture export, running or ended,
// leaves the card as it was, here with the game not built (no "Terminé"
// beside the build buttons, no spinner while the export runs).
TEST_F(ColumnDriven, PictureExportLeavesStepThreeAsItWas) {
  RequirementsReport& r = app().setup.report;
  r.zig = p->root / "third_party/zig-linux/zig";
  r.recompiler = p->root / "bin/vxr-recomp";
  r.sdl2_ok = r.gl_ok = true;
  r.built = false;
  r.game_path = app().setup.settings.game_path;
  // Kind and text of each control of the step-3 card (the third card).
  const auto step_three = [&] {
    std::vector<std::string> shown;
    EXPECT_GE(d.trace().cards.size(), 3u);
    if (d.trace().cards.size() < 3) return shown;
    const ui::Control& card = d.trace().cards[2];
    for (const ui::Control& c : d.trace().controls)
      if (c.y0 >= card.y0 && c.y1 <= card.y1) shown.push_back(c.kind + " " + c.label);
    return shown;
  };
  const RequirementsReport shown = r;
  frame();
  const std::vector<std::string> before = step_three();
  ASSERT_NE(std::find(before.begin(), before.end(), "text 3. Compilation"), before.end());

  app().jobs.begin(JobKind::HdExport, 2);
  frame();
  EXPECT_EQ(step_three(), before);
  EXPECT_EQ(d.trace().count("spinner"), 0u);
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "export done" : "export failed");
    app().jobs.begin(JobKind::HdExport, 2);
    handle_message(app(), msg::JobDone{ok, false});
    // The job's end starts a check; its report (of the scratch folders)
    // is put back to the one shown before.
    ASSERT_TRUE(wait_for([&] {
      frame();
      return app().jobs.busy.is_idle();
    }));
    app().setup.report = shown;
    frame();
    EXPECT_EQ(step_three(), before);
    EXPECT_EQ(find("Terminé"), nullptr);
    EXPECT_EQ(find("Échec, voir le journal"), nullptr);
  }
}

// The install button starts the distribution's command through pkexec as
// one quoted step; while busy it is off but the command stays readable.
TEST_F(ColumnDriven, InstallButtonRunsTheCommandThroughPkexec) {
  stand_in(p->bin, "pkexec", record_calls(p->base / "pkexec.txt"));
  const std::string command = "apt-get install -y libsdl2-2.0-0 'libgl1'";
  app().setup.report.install_command = command;
  app().jobs.busy = BusyState::checking();
  frame();
  ASSERT_NE(find("Installer…"), nullptr);
  EXPECT_FALSE(find("Installer…")->enabled);
  EXPECT_NE(find(command), nullptr);
  app().jobs.busy = BusyState::idle();
  frame();
  ASSERT_TRUE(d.click(app(), "Installer…", 0, column));
  EXPECT_EQ(app().jobs.busy.job(), JobKind::Install);
  ASSERT_TRUE(wait_for([&] {
    frame();
    return app().jobs.last_ok.has_value();
  }));
  EXPECT_EQ(app().jobs.last_ok, true);
  EXPECT_EQ(slurp(p->base / "pkexec.txt"), "pkexec\n[sh]\n[-c]\n[" + command + "]\n");
  const std::string echo = "> pkexec sh -c 'apt-get install -y libsdl2-2.0-0 '\\''libgl1'\\'''";
  EXPECT_NE(std::find(app().log.begin(), app().log.end(), echo), app().log.end());
}

// Typing a folder starts one check, and the card shows its result; a folder
// typed while a check runs is checked when that check ends, so the card
// ends on the last text typed.
TEST_F(ColumnDriven, TypedFolderIsCheckedAndTheLastTextWins) {
  const fs::path first = p->base / "first";
  const fs::path second = p->base / "second" / "PELLAM";
  for (const auto& dir : {first, second}) {
    fs::create_directories(dir);
    write_text(dir / "PELLAM.EXE", "not a game");
    write_text(dir / "INTRO.EXE", "not an intro");
  }
  app().setup.report = RequirementsReport{};
  app().setup.settings.game_path.clear();
  frame();
  ASSERT_TRUE(d.type(app(), "game_path", first.string(), &column));
  EXPECT_EQ(app().setup.settings.game_path, first.string());
  EXPECT_TRUE(app().jobs.busy.is_checking());
  // Its report ends the check and starts no other.
  ASSERT_TRUE(p->drain_until<msg::Requirements>());
  EXPECT_TRUE(app().jobs.busy.is_idle());
  EXPECT_FALSE(app().setup.requirements_recheck);
  EXPECT_EQ(app().setup.report.game_dir, first);
  frame();
  ASSERT_NE(find("Jeu trouvé"), nullptr);
  EXPECT_NE(find(first.string()), nullptr);

  // A check is running (held here) while the player types the next folder;
  // its stale report arrives, then the folder typed is checked.
  app().jobs.busy = BusyState::checking();
  ASSERT_TRUE(d.type(app(), "game_path", (p->base / "second").string(), &column));
  EXPECT_TRUE(app().setup.requirements_recheck);
  RequirementsReport stale;
  stale.done = true;
  stale.game_dir = first;
  app().tx.post(msg::Requirements{stale});
  ASSERT_TRUE(p->drain_until<msg::Requirements>());
  EXPECT_TRUE(app().jobs.busy.is_checking());
  EXPECT_FALSE(app().setup.requirements_recheck);
  ASSERT_TRUE(p->drain_until<msg::Requirements>());
  EXPECT_TRUE(app().jobs.busy.is_idle());
  EXPECT_EQ(app().setup.report.game_dir, second);
  frame();
  EXPECT_NE(find(second.string()), nullptr);
}

// A folder typed key by key while the check of an older text still runs:
// step 1 and the status bar never show a verdict for a text no longer in
// the box, the older check's answer is dropped when it ends, and the text
// typed last is the one checked and shown.
TEST_F(ColumnDriven, TypedKeyByKeyOnlyTheTextInTheBoxGetsAVerdict) {
  const fs::path game = p->base / "Jeu é" / "PELLAM";
  fs::create_directories(game);
  write_text(game / "PELLAM.EXE", "not a game");
  write_text(game / "INTRO.EXE", "not an intro");
  app().setup.settings.game_path = "/nowhere";
  app().setup.report = check_requirements(p->root, app().setup.settings);
  frame();
  ASSERT_NE(find("Jeu introuvable"), nullptr);
  const auto bar_game = [&] { return status_view(app()).items.at(0).label; };
  ASSERT_EQ(bar_game(), "Jeu introuvable");

  // The check of "/nowhere" is still running (held here) while the player
  // types.
  app().jobs.busy = BusyState::checking();
  std::vector<std::string> shown_stale;
  const auto no_verdict = [&] {
    const std::string& text = app().setup.settings.game_path;
    for (const char* verdict : {"Jeu introuvable", "Jeu trouvé", "Choisissez le jeu"})
      if (find(verdict)) shown_stale.push_back(text + " : " + verdict);
    if (bar_game() == "Jeu introuvable" || bar_game() == "Jeu trouvé")
      shown_stale.push_back(text + " : bar " + bar_game());
    if (!find("spinner")) shown_stale.push_back(text + " : no spinner");
  };
  ASSERT_TRUE(d.type_keys(app(), "game_path", (p->base / "Jeu é").string(), &column, no_verdict));
  EXPECT_EQ(app().setup.settings.game_path, (p->base / "Jeu é").string());
  EXPECT_EQ(shown_stale, std::vector<std::string>{});

  // The check of "/nowhere" ends: its answer is not shown...
  {
    LauncherSettings old = app().setup.settings;
    old.game_path = "/nowhere";
    app().tx.post(msg::Requirements{check_requirements(p->root, old)});
  }
  ASSERT_TRUE(p->drain_until<msg::Requirements>());
  frame();
  no_verdict();
  EXPECT_EQ(shown_stale, std::vector<std::string>{});
  EXPECT_TRUE(app().jobs.busy.is_checking()) << "the text in the box is being checked";
  // ...the one of the text in the box is.
  ASSERT_TRUE(p->drain_until<msg::Requirements>());
  EXPECT_TRUE(app().jobs.busy.is_idle());
  frame();
  EXPECT_NE(find("Jeu trouvé"), nullptr);
  EXPECT_NE(find(game.string()), nullptr);
  EXPECT_EQ(bar_game(), "Jeu trouvé");
}

// The install folder typed under "Avancé" is kept as typed, and starts no
// check of its own.
TEST_F(ColumnDriven, TypedInstallFolderIsKeptWithoutACheck) {
  app().setup.settings.install_dir.clear();
  app().jobs.busy = BusyState::idle();
  frame();
  ASSERT_TRUE(d.click(app(), "Avancé : dossier d'installation", 0, column));
  ASSERT_TRUE(d.type(app(), "install_dir", "/mnt/c/PELLAM", &column));
  EXPECT_EQ(app().setup.settings.install_dir, "/mnt/c/PELLAM");
  EXPECT_TRUE(app().jobs.busy.is_idle());
  frame();
  EXPECT_EQ(app().setup.settings.install_dir, "/mnt/c/PELLAM");
}

// A chooser's answer whose name is not text (Latin-1 from an older disc)
// changes nothing: step 1 says so in the language in use, under the
// choosers' buttons and above the kept folder's status, until the player
// types or picks another path.
TEST_F(ColumnDriven, RefusedPickIsExplainedInStepOne) {
  app().setup.settings.lang = 4;
  app().setup.settings.game_path = "/media/cd";
  app().setup.report = RequirementsReport{};
  app().setup.report.done = true;
  app().setup.report.game_path = "/media/cd";
  app().setup.report.game_dir = fs::path("/media/cd");
  const std::string latin1 = (p->base / "Pellam caf\xe9").string();
  app().tx.post(msg::Picked{latin1, PickKind::GameFolder});
  frame();
  EXPECT_EQ(app().setup.settings.game_path, "/media/cd");
  const std::string refusal = *path_text_refusal(latin1, 4);
  const std::string shown = (p->base / "Pellam caf\xEF\xBF\xBD").string();
  EXPECT_EQ(refusal.rfind("Odrzucona ścieżka: " + shown + ". ", 0), 0u) << refusal;
  ASSERT_NE(find(refusal), nullptr);
  EXPECT_GT(top(refusal), top("Obraz ISO…"));
  EXPECT_LT(top(refusal), top("Znaleziono grę"));

  ASSERT_TRUE(d.type(app(), "game_path", "/media/cd2", &column));
  EXPECT_EQ(find(refusal), nullptr);
}

// Nothing a card shows goes through a format string.
TEST_F(ColumnDriven, PathsAndErrorsShowAsWritten) {
  app().setup.report.done = true;
  app().setup.report.game_dir.reset();
  app().setup.report.game_error = "PELLAM.EXE / INTRO.EXE ? (/cd/%s%n##x)";
  app().setup.report.install_command = "pkexec %n %s ##";
  frame();
  EXPECT_NE(find("PELLAM.EXE / INTRO.EXE ? (/cd/%s%n##x)"), nullptr);
  EXPECT_NE(find("pkexec %n %s ##"), nullptr);
}

// Before the first report the set-up cards know nothing: spinners, no red
// rows. Once a report exists, a new check keeps its status in view.
TEST_F(ColumnDriven, ChecksKeepTheLastStatusAndNothingIsRedBeforeTheFirstReport) {
  app().setup.report = RequirementsReport{};
  app().jobs.busy = BusyState::checking();
  frame();
  EXPECT_EQ(d.trace().count("spinner"), 2u);  // step 1, and beside "Vérifier"
  for (const char* red : {"zig", "absent", "absente du système", "Jeu introuvable", "Choisissez le jeu"})
    EXPECT_EQ(find(red), nullptr) << red;

  app().setup.report.done = true;
  app().setup.report.game_dir = p->game;
  frame();
  EXPECT_NE(find("Jeu trouvé"), nullptr);
  // The folder, its end kept when the line is too short for it.
  EXPECT_TRUE(std::any_of(d.trace().controls.begin(), d.trace().controls.end(),
                          [](const ui::Control& c) { return c.label.ends_with("/game"); }));
  EXPECT_EQ(d.trace().count("spinner"), 2u);
  EXPECT_NE(find("zig"), nullptr);

  app().jobs.busy = BusyState::idle();
  frame();
  EXPECT_NE(find("Jeu trouvé"), nullptr);
  EXPECT_EQ(d.trace().count("spinner"), 0u);
}

// An error tells its cause first: shown whole over several lines, never
// cut from its start like a path.
TEST_F(ColumnDriven, ALongStepOneErrorShowsWhole) {
  const std::string error = "/home/joueur/Téléchargements/Vexwold (copie du CD).iso : udisksctl loop-setup : "
                            "échec / failed (décompressez l'image / extract the image)";
  app().setup.report = RequirementsReport{};
  app().setup.report.done = true;
  app().setup.report.game_error = error;
  frame();
  const ui::Control* shown = find(error);
  ASSERT_NE(shown, nullptr);
  EXPECT_GT(shown->y1 - shown->y0, 1.5f * ImGui::GetTextLineHeight());  // wrapped
}

// A requirement's long path keeps to one line in the grid, its end shown
// after "…" and the whole on hover; a command the player must type (the
// translator's build command) wraps, whole, at every width.
TEST_F(ColumnDriven, RequirementPathsKeepToOneLineCommandsWrap) {
  const std::string recomp = "/home/joueur/projets/tests/failing-recomp/bin/release/x86_64/vxr-recomp-du-projet";
  app().setup.report = RequirementsReport{};
  app().setup.report.done = true;
  app().setup.report.recompiler = fs::path(recomp);
  app().setup.report.zig.reset();
  d.io().DisplaySize = ImVec2(760.0f, 2400.0f);
  frame();
  ASSERT_NE(find("Traducteur"), nullptr);
  const float line = find("Traducteur")->y1 - find("Traducteur")->y0;
  const ui::Control* path = nullptr;
  for (const auto& c : d.trace().controls)
    if (c.label.starts_with("…") && recomp.ends_with(c.label.substr(std::string("…").size()))) path = &c;
  ASSERT_NE(path, nullptr) << d.trace().text();
  EXPECT_LT(path->y1 - path->y0, 1.5f * line);
  const std::string shown = path->label;
  ASSERT_TRUE(d.hover(app(), shown, 0, &column));
  EXPECT_NE(find(recomp), nullptr);  // the hover text

  // Without the translator (and zig), what to run: the whole command, never
  // cut, on as many lines as it needs, inside the column.
  app().setup.report.recompiler.reset();
  const std::string command = launcher_release_build_command();
  for (const float width : {1400.0f, 1000.0f, 760.0f, 560.0f}) {
    d.io().DisplaySize = ImVec2(width, 2400.0f);
    frame();
    frame();
    const ui::Control* missing = nullptr;
    for (const auto& c : d.trace().controls)
      if (c.label.starts_with("absent (dans le dossier recomp")) missing = &c;
    ASSERT_NE(missing, nullptr) << d.trace().text();
    EXPECT_NE(missing->label.find(command + ")"), std::string::npos) << width << ": " << missing->label;
    EXPECT_EQ(missing->label.find("…"), std::string::npos) << width;
    EXPECT_LE(missing->x1, width) << width;
    if (width <= 760.0f) {
      EXPECT_GT(missing->y1 - missing->y0, 1.5f * line) << width;  // wrapped
    }
  }
}
