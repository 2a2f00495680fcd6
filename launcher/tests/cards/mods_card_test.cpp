// The mods and HD card: its view by tables, and its painter through the
// headless driver (enable rules, mod switches, row buttons, busy states).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "hd_fixtures.h"
#include "i18n.h"
#include "export_confirm_card.h"
#include "mods_card.h"
#include "lists.h"
#include "tasks.h"
#include "mods.h"
#include "mods_hdpack.h"
#include "scratch_files.h"
#include "ui_driver.h"
#include "mods_actions.h"
#include "mods_jobs.h"
#include "jobs_start.h"
#include "frame_update.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

// What the card keeps of a running picture job for its line: its kind and
// the folder it fills (a pack job also carries its last steps, under a
// hidden name that varies).
std::optional<std::pair<ModsJob::Kind, fs::path>> kept_line(const std::optional<ModsJob>& job) {
  // An absent job gives nullopt, so two absent jobs compare equal and an absent job never matches
  // a present one.
  if (!job) return std::nullopt;
  // Only the kind and the folder are kept, so expectations can be written without the pack job's
  // step list.
  return std::pair(job->kind, job->folder);
}

// The folder name doubles as the display name, and the path is built under "/mods". The game
// defaults to "fr", which the view counts as this version when the game's version is unrecognised
// and as another version when the game is English.
ModInfo mod(std::string folder, std::string game = "fr") {
  ModInfo m;
  m.folder = folder;
  m.path = fs::path("/mods") / folder;
  m.name = folder;
  m.game = std::move(game);
  return m;
}

// The app is rooted at "/root" with the given mods as its list. By default a program binary and
// two models are set, so rows can offer picture jobs. With `upscayl` false, both are left as
// `make_test_app` sets them.
std::unique_ptr<LauncherApp> app_with(std::vector<ModInfo> mods, bool upscayl = true) {
  auto app = test::make_test_app(fs::path("/root"));
  app->mods.list = std::move(mods);
  if (upscayl) {
    app->mods.upscayl_bin = fs::path("/opt/Upscayl/resources/bin/upscayl-bin");
    app->mods.upscayl_models = {"digital-art-4x", "realesrgan-x4plus"};
  }
  return app;
}

// The card's view as the application stands, in language `lang`.
ModsView mods_card_view(std::uint8_t lang, bool game_running, const LauncherApp& app, bool can_work, bool no_python) {
  // `mods_inputs` gathers the rest of the inputs from the app. `lang` and `game_running` are
  // overwritten afterwards, so the caller picks them whatever the app holds. Language 0 is French,
  // 1 English and 4 Polish, as the stopped-line table further down shows.
  ModsInputs in = mods_inputs(app, can_work, no_python);
  in.lang = lang;
  in.game_running = game_running;
  return mods_view(in);
}

// Each case builds one mod row and checks which buttons and badges it gets. From the table, the
// sprites button reads "+ sprites HD" when there are no sprites and "Compléter…" when some exist
// but are incomplete. It disappears when the sprites are complete or there are no HD pictures.
// Dropping the model or the program removes all three buttons. A count of 1 takes the singular
// word.
TEST(ModsCardView, ThisVersionRows) {
  struct Case {
    const char* what;
    std::size_t hd, sprites;
    bool complete, panel1, model, upscayl;
    const char* sprites_button;  // nullptr: none
    bool action_bar, repair;
    const char* hd_badge;
    const char* sprite_badge;
  } cases[] = {
      {"HD only", 12, 0, false, false, true, true, "+ sprites HD", true, true, "HD · 12 images", nullptr},
      {"some sprites", 12, 40, false, true, true, true, "Compléter les sprites HD", false, true, "HD · 12 images",
       "40 sprites"},
      {"complete sprites", 12, 700, true, true, true, true, nullptr, false, true, "HD · 12 images", "700 sprites"},
      {"sprites but no HD pictures", 0, 5, false, false, true, true, nullptr, false, true, nullptr, "5 sprites"},
      {"no pictures at all", 0, 0, false, false, true, true, nullptr, false, false, nullptr, nullptr},
      {"no model", 12, 0, false, false, false, true, nullptr, false, false, "HD · 12 images", nullptr},
      {"Upscayl missing", 12, 0, false, false, true, false, nullptr, false, false, "HD · 12 images", nullptr},
      // One of each: the words agree.
      {"one picture, one sprite", 1, 1, false, true, true, true, "Compléter les sprites HD", false, true,
       "HD · 1 image", "1 sprite"},
  };
  // A fresh app per case keeps settings from carrying over between cases.
  for (const auto& c : cases) {
    ModInfo m = mod("pack");
    m.hd_images = c.hd;
    m.sprite_images = c.sprites;
    m.sprites_complete = c.complete;
    m.has_panel1 = c.panel1;
    // With `c.model` false the mod's model stays empty. The "no model" case shows that this
    // removes repair as well as the add buttons.
    if (c.model) m.model = "digital-art-4x";
    auto app = app_with({m}, c.upscayl);
    // The view is taken in French, game not running, work allowed and Python present, so only the
    // case's own fields decide the row.
    const auto v = mods_card_view(0, false, *app, true, false);
    ASSERT_EQ(v.rows.size(), 1u);
    const auto& r = v.rows[0];
    EXPECT_FALSE(r.other_version) << c.what;
    EXPECT_TRUE(r.ticked) << c.what;
    // The label is only read when a button is expected; otherwise the row must carry no sprites
    // button at all.
    if (c.sprites_button) {
      EXPECT_EQ(r.sprites->label, c.sprites_button) << c.what;
    } else {
      EXPECT_FALSE(r.sprites) << c.what;
    }
    EXPECT_EQ(r.action_bar.has_value(), c.action_bar) << c.what;
    EXPECT_EQ(r.repair.has_value(), c.repair) << c.what;
    // `value_or("-")` turns a missing badge into "-" so that "absent" and "expected null" compare
    // as equal strings.
    EXPECT_EQ(r.hd_badge.value_or("-"), c.hd_badge ? c.hd_badge : "-") << c.what;
    EXPECT_EQ(r.sprite_badge.value_or("-"), c.sprite_badge ? c.sprite_badge : "-") << c.what;
  }
}

// In English with `can_work` false, all three buttons are still present with hover texts naming
// the mod's model, but none is enabled.
TEST(ModsCardView, HoverTextsNameTheModelAndButtonsFollowCanWork) {
  ModInfo m = mod("hd_upscayl");
  m.hd_images = 3;
  m.model = "digital-art-4x";
  m.files = 2;
  auto app = app_with({m});
  auto v = mods_card_view(1, false, *app, false, false);
  const auto& r = v.rows[0];
  ASSERT_TRUE(r.sprites && r.action_bar && r.repair);
  EXPECT_EQ(r.sprites->label, "+ HD sprites");
  EXPECT_NE(r.sprites->hover.find("same model as the backgrounds (digital-art-4x)"), std::string::npos);
  EXPECT_NE(r.action_bar->hover.find("(digital-art-4x). A few seconds."), std::string::npos);
  EXPECT_NE(r.repair->hover.find("with its model (digital-art-4x)"), std::string::npos);
  EXPECT_FALSE(r.sprites->enabled || r.action_bar->enabled || r.repair->enabled);
  EXPECT_EQ(r.hd_badge, "HD · 3 pictures");
  EXPECT_EQ(r.files_badge, "2 files");
  // The same app in French with work allowed enables all three buttons and switches the files
  // badge to French.
  v = mods_card_view(0, false, *app, true, false);
  EXPECT_TRUE(v.rows[0].sprites->enabled && v.rows[0].action_bar->enabled && v.rows[0].repair->enabled);
  EXPECT_EQ(v.rows[0].files_badge, "2 fichiers");
}

// There are six mods: German, an unknown code "xx", English, and three French ones, each with
// pictures and a model.
TEST(ModsCardView, OtherVersionRowsAndNotes) {
  std::vector<ModInfo> mods = {mod("a", "de"), mod("b", "xx"), mod("c", "en"), mod("d"), mod("e"), mod("f")};
  for (auto& m : mods) {
    m.hd_images = 5;
    m.model = "m";
  }
  mods[2].description = "Beau";
  mods[3].description = "Joli";
  mods[3].author = "Moi";
  mods[4].author = "Toi";
  auto app = app_with(mods);
  // With the game known as English, the English mod is this version and the French ones are other
  // versions.
  app->setup.report.version = VersionKnown{GameVersion::en};
  const auto v = mods_card_view(0, false, *app, true, false);
  ASSERT_EQ(v.rows.size(), 6u);
  EXPECT_EQ(v.rows[0].other_version, "autre version du jeu : Deutsch");
  // The unknown code "xx" is named "Français" here, and its row is unticked.
  EXPECT_EQ(v.rows[1].other_version, "autre version du jeu : Français");
  EXPECT_FALSE(v.rows[1].ticked);
  // Another version's row has nothing else.
  EXPECT_FALSE(v.rows[0].hd_badge || v.rows[0].repair || v.rows[0].sprites || v.rows[0].note);
  EXPECT_FALSE(v.rows[2].other_version);
  EXPECT_EQ(v.rows[2].note, "Beau");
  // The French mods are another version of the English game.
  EXPECT_EQ(v.rows[3].other_version, "autre version du jeu : Français");

  // Once the version is unrecognised, the French mods become this version's. Their notes join
  // description and author with " · ", show the author alone when there is no description, and
  // show no note when both are missing.
  app->setup.report.version.reset();  // unrecognised: the French game
  const auto fr = mods_card_view(0, false, *app, true, false);
  EXPECT_EQ(fr.rows[3].note, "Joli · Moi");
  EXPECT_EQ(fr.rows[4].note, "Toi");
  EXPECT_FALSE(fr.rows[5].note);
  EXPECT_EQ(std::string(mod_language_name("es")), "Español");
  EXPECT_EQ(std::string(mod_language_name("pl")), "Polski");
}

// Enabling removes every copy of the name, including the duplicate. Disabling appends a single
// copy at the end.
TEST(ModsCardView, SwitchingAModInTheDisabledList) {
  std::vector<std::string> disabled = {"x", "pack", "y", "pack"};
  set_mod_enabled(disabled, "pack", true);
  EXPECT_EQ(disabled, (std::vector<std::string>{"x", "y"}));
  set_mod_enabled(disabled, "pack", false);
  EXPECT_EQ(disabled, (std::vector<std::string>{"x", "y", "pack"}));

  // A folder name the settings file cannot hold cannot be unticked.
  auto app = app_with({mod("a,b"), mod("ok")});
  app->setup.game_settings.disabled = {"ok"};
  const auto v = mods_card_view(0, false, *app, true, false);
  EXPECT_TRUE(v.rows[0].ticked);
  EXPECT_TRUE(v.rows[0].toggle_refusal);
  EXPECT_FALSE(v.rows[1].ticked);
  EXPECT_FALSE(v.rows[1].toggle_refusal);
}

// The folder line names the folder the job will fill, by the job's own rule.
TEST(ModsCardView, PackFolderLineFollowsTheJobsRule) {
  // Each case is traced against both the view's folder line and the pack planner. A shared
  // non-default model gives "hd_upscayl_<model>". The shared default model in German gives
  // "hd_upscayl_de". Per-part models that differ among the ticked parts give "hd_perso". Ticked
  // parts that all agree give "hd_upscayl_a", because the unticked part's "b" is ignored. With
  // nothing ticked, the whole pack's differing models give "hd_perso_en".
  struct Case {
    const char* what;
    bool same;
    std::string shared;
    std::array<std::string, 4> own;
    std::array<bool, 4> ticked;
    std::optional<GameVersion> version;
    std::string folder;
  } cases[] = {
      {"shared model", true, "realesrgan-x4plus", {"a", "b", "c", "d"}, {true, true, true, false}, std::nullopt,
       "hd_upscayl_realesrgan-x4plus"},
      {"shared default model, German", true, "digital-art-4x", {"a", "b", "c", "d"}, {true, false, false, false},
       GameVersion::de, "hd_upscayl_de"},
      {"one model per part", false, "x", {"a", "b", "a", "d"}, {true, true, true, false}, std::nullopt, "hd_perso"},
      {"per part, all the same", false, "x", {"a", "a", "a", "b"}, {true, true, true, false}, std::nullopt,
       "hd_upscayl_a"},
      {"nothing ticked: the whole pack", false, "x", {"a", "a", "a", "b"}, {false, false, false, false},
       GameVersion::en, "hd_perso_en"},
  };
  for (const auto& c : cases) {
    auto app = app_with({});
    app->mods.same_model_for_all = c.same;
    app->mods.upscayl_model = c.shared;
    app->mods.part_models = c.own;
    app->mods.hd_parts = c.ticked;
    if (c.version) app->setup.report.version = VersionKnown{*c.version};
    const auto v = mods_card_view(0, false, *app, true, false);
    EXPECT_EQ(v.pack_folder, c.folder) << c.what;
    // The note ends with a Windows-style relative path, "mods\" followed by the folder.
    EXPECT_TRUE(v.pack_note.ends_with(" Dossier : mods\\" + c.folder)) << c.what << ": " << v.pack_note;
    // The planner is only consulted when `checked_hd_parts` yields parts. Its pack folder name
    // must then equal the view's, so the two folder rules cannot drift apart.
    const auto parts = checked_hd_parts(c.ticked, c.same, c.shared, c.own);
    if (!parts.empty()) {
      // An unknown version falls back to French, matching what the view does when the report has
      // no version.
      const auto plan = plan_hd_pack("/g", "/m", std::string(lang_code(c.version.value_or(GameVersion::fr))),
                                     std::nullopt, parts, std::nullopt);
      EXPECT_EQ(plan->pack.filename().string(), c.folder) << c.what;
    }
  }
}

// An empty app in French can create and export, and says there are no mods. "Nouveau mod" stays
// disabled while the name is empty.
TEST(ModsCardView, EnablingAndNotices) {
  auto app = app_with({});
  auto v = mods_card_view(0, false, *app, true, false);
  EXPECT_TRUE(v.create_enabled && v.export_enabled);
  EXPECT_EQ(v.no_mods, "Aucun mod installé.");
  EXPECT_FALSE(v.python_notice || v.crt_note || v.in_game_hint || v.hd_running || v.export_running);
  EXPECT_FALSE(v.new_mod_enabled);
  EXPECT_TRUE(v.export_note.ends_with("Dossier : mods\\_decors_originaux")) << v.export_note;

  // With all four parts unticked, "Créer le pack" is disabled. A name made only of "***" keeps
  // "Nouveau mod" disabled.
  app->mods.hd_parts = {false, false, false, false};
  app->mods.new_mod_name = "***";
  v = mods_card_view(0, false, *app, true, false);
  EXPECT_FALSE(v.create_enabled);
  EXPECT_FALSE(v.new_mod_enabled);
  // A name padded with spaces is accepted. The later view passes game running, no work allowed and
  // no Python, so the create, export and body controls are disabled even with a part ticked.
  app->mods.new_mod_name = " Mon pack ";
  app->mods.hd_parts[3] = true;
  app->setup.game_settings.filter = DisplayFilter::Crt;
  app->jobs.busy = BusyState::running(JobKind::Hd);
  v = mods_card_view(0, true, *app, false, true);
  EXPECT_TRUE(v.new_mod_enabled);
  EXPECT_FALSE(v.create_enabled || v.export_enabled || v.body_enabled);
  EXPECT_TRUE(v.hd_running && !v.export_running);
  EXPECT_EQ(v.crt_note, "Le filtre CRT affiche les décors d'origine.");
  EXPECT_EQ(v.in_game_hint, "En jeu : le pack HD se règle aussi avec F12.");
  EXPECT_TRUE(v.python_notice);
  app->setup.game_settings.hd_pack = false;
  EXPECT_FALSE(mods_card_view(0, false, *app, true, false).crt_note);
  // Language 0 gets the French guide address. Language 2 gets the English one, since only French
  // has its own guide.
  EXPECT_EQ(mods_card_view(0, false, *app, true, false).guide_url, std::string(kHdGuideUrlFr));
  EXPECT_EQ(mods_card_view(2, false, *app, true, false).guide_url, std::string(kHdGuideUrlEn));
}

TEST(ModsCardView, ExportConfirmation) {
  // The confirmation is built from a language and a game code. The German code gives the export
  // folder "_decors_originaux_de".
  const auto v = export_confirm_view(0, "de");
  EXPECT_EQ(v.heading, "Exporter les images d'origine ?");
  EXPECT_NE(v.folder_note.find("Elles vont dans mods\\_decors_originaux_de (ignoré par le jeu)"), std::string::npos);
  EXPECT_EQ(export_confirm_view(1, "fr").start, "Start the export");
}

// ---- Painter ---------------------------------------------------------------

class ModsCardPainter : public ::testing::Test {
 protected:
  // Each test points CORVANE_DATA at a directory of its own, named for this card.
  void SetUp() override {
    data_ = vxl_test::current_test_dir("main_card_mods");
    ::setenv("CORVANE_DATA", data_.c_str(), 1);
  }
  // The variable is unset so later tests do not inherit this directory.
  void TearDown() override { ::unsetenv("CORVANE_DATA"); }

  // Draws the card; its switches and choices are carried out as in the
  // window, every other action is kept for the test to look at.
  test::UiDriver::Draw card(LauncherApp& app, bool can_work = true, bool no_python = false) {
    // The lambda captures `app` by reference, so it must not outlive the app. Whether the game is
    // running is read from the app on every frame.
    return [&app, this, can_work, no_python] {
      action = mods_card(mods_card_view(0, app.game.running, app, can_work, no_python));
      // Only switches and choices are applied inside the frame, as the window does. Job starts,
      // Stop and folder actions are only stored, so painter tests never launch a process.
      if (action && is_choice(*action)) carry_out_mods_action(app, *action);
    };
  }
  static bool is_choice(const ModsAction& a) {
    using namespace mods_act;
    // These are the setters that only change a value; every other `ModsAction` alternative is an
    // action the test inspects.
    return holds_any<SetModsOn, SetHdPack, SetHdDecors, SetHdSprites, SetHdPanel, SetModOn, SetSameModel,
                     SetUpscaylModel, SetHdPart, SetPartModel, SetNewModName>(a);
  }
  template <class... A>
  static bool holds_any(const ModsAction& a) {
    // A fold over `||` is true when the variant holds any one of the listed types.
    return (std::holds_alternative<A>(a) || ...);
  }
  // The last frame's action when it is an `A`.
  template <class A>
  bool clicked() const {
    // `action` is overwritten on every frame, so this only reflects the most recent frame drawn.
    return action && std::holds_alternative<A>(*action);
  }
  // The (pack folder, model) of the last frame's action when it is an `A`.
  template <class A>
  std::optional<std::pair<fs::path, std::string>> row_target() const {
    // The action type must have `pack` and `model` members; it is only read when the last action
    // holds that type.
    if (!clicked<A>()) return std::nullopt;
    const A& a = std::get<A>(*action);
    return std::pair{a.pack, a.model};
  }
  // A missing control fails the expectation with its label and counts as disabled.
  bool enabled(const test::UiDriver& d, std::string_view label, std::size_t index = 0) {
    const auto* c = d.find(label, index);
    EXPECT_TRUE(c) << label;
    return c && c->enabled;
  }

  fs::path data_;
  // This holds the last frame's action, or nullopt when that frame produced none.
  std::optional<ModsAction> action;
};

// No program binary is set here, so the list row is the only per-mod control.
TEST_F(ModsCardPainter, NestedEnableRules) {
  auto app = app_with({mod("pack")}, false);
  test::UiDriver d;
  const auto draw = card(*app);
  struct Case {
    bool mods, hd;
    bool pack_box, display_boxes, list;
  } cases[] = {{false, true, false, false, false}, {true, false, true, false, true}, {true, true, true, true, true}};
  for (const auto& c : cases) {
    app->setup.game_settings.enabled = c.mods;
    app->setup.game_settings.hd_pack = c.hd;
    d.frame(*app, draw);
    EXPECT_TRUE(enabled(d, "Activer les mods"));
    EXPECT_EQ(enabled(d, "Pack HD"), c.pack_box);
    for (const char* box : {"Décors", "Personnages et objets", "Barre d'actions"})
      EXPECT_EQ(enabled(d, box), c.display_boxes) << box;
    // "pack" is the label of the mod's row, taken from its folder name.
    EXPECT_EQ(enabled(d, "pack"), c.list);
  }
  // Unticking "Activer les mods" greys the HD pack box in that same frame.
  app->setup.game_settings.enabled = true;
  d.frame(*app, draw);
  // The click's SetModsOn is applied inside the draw, before the HD box is drawn, so that box is
  // already greyed in the same frame.
  d.click(*app, "Activer les mods", 0, draw);
  EXPECT_FALSE(app->setup.game_settings.enabled);
  EXPECT_FALSE(enabled(d, "Pack HD"));
}

TEST_F(ModsCardPainter, ModSwitchAndRowButtons) {
  ModInfo pack = mod("hd_upscayl");
  pack.hd_images = 4;
  pack.model = "digital-art-4x";
  ModInfo other = mod("autre", "de");
  other.hd_images = 4;
  other.model = "m";
  auto app = app_with({other, pack});
  test::UiDriver d;
  const auto draw = card(*app);
  d.frame(*app, draw);
  ASSERT_TRUE(d.find("autre"));
  EXPECT_FALSE(d.find("autre")->enabled);
  EXPECT_FALSE(d.find("autre")->active);
  // The German mod's row is drawn but greyed and unticked, and it has no buttons. So exactly one
  // "Réparer" belongs to the French pack.
  EXPECT_EQ(d.trace().count("Réparer"), 1u);  // not for the other version's pack

  // The first click on the row disables the mod by adding its folder to the list. The second click
  // removes it again.
  d.click(*app, "hd_upscayl", 0, draw);
  EXPECT_EQ(app->setup.game_settings.disabled, (std::vector<std::string>{"hd_upscayl"}));
  d.click(*app, "hd_upscayl", 0, draw);
  EXPECT_TRUE(app->setup.game_settings.disabled.empty());

  // The path comes from the `mod()` helper's "/mods" prefix, and the model is the mod's own.
  const std::pair<fs::path, std::string> target{"/mods/hd_upscayl", "digital-art-4x"};
  d.click(*app, "Réparer", 0, draw);
  EXPECT_EQ(row_target<mods_act::Repair>(), target);
  // The sprites button reads "+ sprites HD" because the pack has no sprites. The action bar button
  // shows because `has_panel1` is false.
  d.click(*app, "+ sprites HD", 0, draw);
  EXPECT_EQ(row_target<mods_act::AddSprites>(), target);
  d.click(*app, "+ barre d'actions", 0, draw);
  EXPECT_EQ(row_target<mods_act::AddActionBar>(), target);
  d.click(*app, "Actualiser", 0, draw);
  EXPECT_TRUE(clicked<mods_act::Rescan>());
  d.click(*app, "Ouvrir le dossier des mods", 0, draw);
  EXPECT_TRUE(clicked<mods_act::OpenModsFolder>());
}

TEST_F(ModsCardPainter, BusyAndGameRunning) {
  ModInfo pack = mod("hd_upscayl");
  pack.hd_images = 4;
  pack.model = "digital-art-4x";
  auto app = app_with({pack});
  test::UiDriver d;

  app->jobs.busy = BusyState::running(JobKind::Hd);
  // A progress with two steps is set so the busy layout draws as it does during a real job.
  app->jobs.progress = new_job_progress(2);
  d.frame(*app, card(*app, false));
  EXPECT_FALSE(enabled(d, "Créer le pack"));
  EXPECT_FALSE(enabled(d, "Réparer"));
  EXPECT_FALSE(enabled(d, "Exporter les images d'origine"));
  EXPECT_EQ(d.trace().count("Arrêter"), 1u);
  // Stop follows the create button.
  EXPECT_GT(d.find("Arrêter")->x0, d.find("Créer le pack")->x1);
  d.click(*app, "Arrêter", 0, card(*app, false));
  EXPECT_TRUE(clicked<mods_act::Stop>());

  // During an export, the single Stop button moves to follow the export button instead.
  app->jobs.busy = BusyState::running(JobKind::HdExport);
  d.frame(*app, card(*app, false));
  ASSERT_EQ(d.trace().count("Arrêter"), 1u);
  EXPECT_GT(d.find("Arrêter")->x0, d.find("Exporter les images d'origine")->x1);
  // Busy and progress are cleared so that only the running game greys the card in the next part.
  app->jobs.busy = BusyState::idle();
  app->jobs.progress.reset();

  app->game.running = true;
  // Work is allowed here, so any greyed control is due to the game running alone.
  d.frame(*app, card(*app, true));
  // Everything between the title and the in-game hint is greyed.
  const std::string title = "Mods et décors HD", hint = "En jeu : le pack HD se règle aussi avec F12.";
  ASSERT_TRUE(d.find(hint));
  // This guards against a near-empty trace making the greyed-controls loop pass trivially.
  EXPECT_GT(d.trace().controls.size(), 20u);
  for (const auto& c : d.trace().controls)
    if (c.label != title && c.label != hint) {
      EXPECT_FALSE(c.enabled) << c.label;
    }
}

TEST_F(ModsCardPainter, PerPartModelsAndNewMod) {
  auto app = app_with({});
  test::UiDriver d;
  const auto draw = card(*app);
  // Shared-model mode is the default, so one chooser is shown and the per-part ones are absent.
  d.frame(*app, draw);
  EXPECT_TRUE(d.find("upscayl_model"));
  EXPECT_FALSE(d.find("part_model_0"));
  // A pop-up settles where it shows in the frame after it opens.
  d.click(*app, "upscayl_model", 0, draw);
  // A pop-up opened by a click is only placed in the following frame, so one more frame is drawn
  // before choosing from it.
  d.frame(*app, draw);
  ASSERT_TRUE(d.click(*app, "realesrgan-x4plus", 0, draw));
  EXPECT_EQ(app->mods.upscayl_model, "realesrgan-x4plus");

  // Unticking the shared-model box swaps the single chooser for four per-part choosers.
  d.click(*app, "Même modèle pour tout", 0, draw);
  EXPECT_FALSE(app->mods.same_model_for_all);
  EXPECT_FALSE(d.find("upscayl_model"));
  for (const char* id : {"part_model_0", "part_model_1", "part_model_2", "part_model_3"}) EXPECT_TRUE(d.find(id)) << id;
  d.click(*app, "part_model_3", 0, draw);
  d.frame(*app, draw);
  ASSERT_TRUE(d.click(*app, "realesrgan-x4plus", 0, draw));
  // The untouched parts keep the default model, and only part 3 changes.
  EXPECT_EQ(app->mods.part_models, (std::array<std::string, 4>{"digital-art-4x", "digital-art-4x",
                                                               "digital-art-4x", "realesrgan-x4plus"}));

  EXPECT_FALSE(enabled(d, "Nouveau mod"));
  // The typed name is stored as typed even when it is not accepted. The button's state is what
  // decides whether it is usable.
  d.type(*app, "new_mod_name", "***", &draw);
  EXPECT_EQ(app->mods.new_mod_name, "***");
  EXPECT_FALSE(enabled(d, "Nouveau mod"));
  d.type(*app, "new_mod_name", "Test", &draw);
  ASSERT_TRUE(enabled(d, "Nouveau mod"));
  d.click(*app, "Nouveau mod", 0, draw);
  EXPECT_TRUE(clicked<mods_act::CreateMod>());
}

// A model whose name a pack's mod.ini cannot hold is listed greyed, with the
// reason on hover, and cannot be chosen; "Créer le pack" waits for another.
TEST_F(ModsCardPainter, ModelsAPackCannotNameAreGreyedWithTheReason) {
  auto app = app_with({});
  // The models are a leading blank, a leading dash, a byte that is not UTF-8, a valid name, and a
  // name containing a newline.
  app->mods.upscayl_models = {" lead", "-x", "caf\xe9", "digital-art-4x", "evil\ngame=de"};
  test::UiDriver d;
  const auto draw = card(*app);
  // This searches every label in the trace for a fragment, which is how the hover reason is found
  // once it is drawn.
  const auto shows = [&](std::string_view part) {
    for (const auto& c : d.trace().controls)
      if (c.label.find(part) != std::string::npos) return true;
    return false;
  };
  struct Case {
    const char* shown;  // invalid bytes and control characters as U+FFFD
    const char* reason;
  } greyed[] = {
      {" lead", "commence ou finit par un blanc"},
      {"caf\xEF\xBF\xBD", "n'est pas du texte UTF-8"},
      {"evil\xEF\xBF\xBDgame=de", "saut de ligne ou un caractère de contrôle"},
  };
  // The same checks run against the shared chooser and against part 1's chooser.
  for (const char* combo : {"upscayl_model", "part_model_1"}) {
    app->mods.same_model_for_all = std::string_view(combo) == "upscayl_model";
    d.frame(*app, draw);
    d.click(*app, combo, 0, draw);
    d.frame(*app, draw);
    // A leading dash is allowed: "-x" stays enabled in both choosers.
    EXPECT_TRUE(enabled(d, "-x")) << combo;
    EXPECT_TRUE(enabled(d, "digital-art-4x")) << combo;
    for (const auto& g : greyed) {
      EXPECT_FALSE(enabled(d, g.shown)) << combo << " " << g.shown;
      // The reason only appears once the pointer rests on the greyed entry.
      ASSERT_TRUE(d.hover(*app, g.shown, 0, &draw)) << g.shown;
      EXPECT_TRUE(shows(g.reason)) << combo << " " << g.shown;
    }
    // Clicking a greyed entry changes nothing: both the shared model and part 1's model keep the
    // default.
    d.click(*app, " lead", 0, draw);
    EXPECT_EQ(app->mods.upscayl_model, "digital-art-4x");
    EXPECT_EQ(app->mods.part_models[1], "digital-art-4x");
    // The pointer is moved away and a frame drawn so this round's hover and pop-up do not carry
    // into the next chooser.
    d.pointer_away(*app, &draw);
    d.frame(*app, draw);
  }
  // A choice left from before (or set elsewhere) that a pack cannot name.
  app->mods.same_model_for_all = true;
  // Even a model already chosen elsewhere disables "Créer le pack" when a pack cannot name it. A
  // valid choice enables the button again.
  app->mods.upscayl_model = "evil\ngame=de";
  d.frame(*app, draw);
  EXPECT_FALSE(enabled(d, "Créer le pack"));
  app->mods.upscayl_model = "-x";
  d.frame(*app, draw);
  EXPECT_TRUE(enabled(d, "Créer le pack"));
}

TEST_F(ModsCardPainter, UpscaylAndPythonNotices) {
  auto app = app_with({}, false);
  test::UiDriver d;
  // With no program binary and no Python, the card offers the download link and the guide instead
  // of "Créer le pack". The Python notice appears only under export.
  d.frame(*app, card(*app, false, true));
  EXPECT_TRUE(d.find("Télécharger Upscayl"));
  EXPECT_TRUE(d.find("Guide des textures HD"));
  EXPECT_FALSE(d.find("Créer le pack"));
  EXPECT_EQ(d.trace().count("python.org"), 1u);  // under the export button only

  // Once a binary is found, the create section appears with its own Python notice, which makes
  // two, and the download link goes.
  app->mods.upscayl_bin = fs::path("/u/bin/upscayl-bin");
  d.frame(*app, card(*app, false, true));
  EXPECT_EQ(d.trace().count("python.org"), 2u);
  EXPECT_FALSE(d.find("Télécharger Upscayl"));
}

// "(expérimental)" belongs to "Personnages et objets": at every width it
// stays on its box's line, or has a line of its own, never at the head of a
// line beside "Barre d'actions" as if the action bar were experimental. The
// per-part choosers are shown too (each group then has its own row).
TEST_F(ModsCardPainter, ExperimentalTagKeepsToItsBox) {
  // Per-part mode is set so that the choosers are laid out too.
  auto app = app_with({});
  app->mods.same_model_for_all = false;
  test::UiDriver d{1000.0f, 2000.0f};
  // Two controls share a line when their vertical spans overlap.
  const auto on_line = [](const ui::Control& a, const ui::Control& b) { return a.y0 < b.y1 && b.y0 < a.y1; };
  std::vector<std::string> wrong;
  for (std::uint8_t lang : {0, 4}) {
    const std::string tag = tr(lang, "(expérimental)", "(experimental)");
    const std::string box = tr(lang, "Personnages et objets", "Characters and objects");
    // Widths from 260 to 560 px in 4 px steps give 76 layouts per language.
    for (float width = 260.0f; width <= 560.0f; width += 4.0f) {
      const test::UiDriver::Draw draw = [&] {
        // The child window's width forces the card to wrap at that width. A height of 0 lets it
        // take the available height.
        ImGui::BeginChild("narrow", ImVec2(width, 0));
        {
          // `CardFrame` is scoped so that it closes before `EndChild`.
          CardFrame frame;
          action = mods_card(mods_card_view(lang, false, *app, true, false));
        }
        ImGui::EndChild();
      };
      d.frame(*app, draw);
      // The first two instances of the tag and of its box are each checked.
      for (std::size_t i = 0; i < 2; ++i) {
        const ui::Control* t = d.find(tag, i);
        const ui::Control* b = d.find(box, i);
        if (!t || !b) {
          wrong.push_back(tag + " or its box missing");
          continue;
        }
        // A tag on its box's line and to the right of it passes.
        if (on_line(*t, *b) && t->x0 > b->x1) continue;
        // Otherwise, every non-area control on the tag's line is recorded as a fault. A tag alone
        // on its line therefore passes.
        for (const ui::Control& c : d.trace().controls)
          if (&c != t && c.kind != "area" && on_line(c, *t))
            wrong.push_back(std::to_string(int(width)) + " px, lang " + std::to_string(lang) + ": " + tag +
                            " beside " + c.label);
      }
    }
  }
  // All faults across widths and languages are printed together.
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST_F(ModsCardPainter, ExportConfirmButtons) {
  auto app = app_with({});
  test::UiDriver d;
  std::optional<ExportConfirmAction> reply;
  const test::UiDriver::Draw draw = [&] {
    // `reply` is replaced on every frame, so it holds the button pressed in the last frame.
    reply = export_confirm_card(export_confirm_view(0, std::string(recognised_code(app->setup.report))));
  };
  // The box takes its contents' size in its first frame, and settles in the next.
  d.frames(*app, 2, &draw);
  d.click(*app, "Lancer l'export", 0, draw);
  EXPECT_TRUE(reply && std::holds_alternative<export_act::Start>(*reply));
  d.click(*app, "Annuler", 0, draw);
  EXPECT_TRUE(reply && std::holds_alternative<export_act::Cancel>(*reply));
}

// ---- The card's jobs in the whole window -----------------------------------

// The window headless on a project whose picture script is a stand-in: it
// ends as the file "outcome" says (an exit code, or "wait" for a Stop), on
// a game folder the requirements check takes, with an Upscayl program
// found and the desktop opener recorded, not run.
class ModsJobEnd : public ::testing::Test {
 protected:
  // Each test gets a project root containing the export script, a game folder, an opener on PATH,
  // a program install with one model, and its own data directory.
  void SetUp() override {
    root_ = vxl_test::current_test_dir("main_card_mods_jobs");
    fs::create_directories(root_ / "tools");
    // The script reads the "outcome" file once. A number is its exit code. "wait" sleeps in 20 ms
    // steps, up to 3000 times (about 60 s), unless stopped, and then exits 1.
    std::ofstream(root_ / "tools" / "hd_export.py")
        << "import pathlib, sys, time\n"
           "outcome = (pathlib.Path(__file__).resolve().parent.parent / 'outcome').read_text().strip()\n"
           "waited = 0\n"
           "while outcome == 'wait' and waited < 3000:\n"
           "    time.sleep(0.02)\n"
           "    waited += 1\n"
           "sys.exit(1 if outcome == 'wait' else int(outcome))\n";
    fs::create_directories(root_ / "game");
    // The game folder only has to pass the requirements check; its files are text.
    std::ofstream(root_ / "game" / "PELLAM.EXE") << "not the game";
    std::ofstream(root_ / "game" / "INTRO.EXE") << "not the game";
    fs::create_directories(root_ / "bin");
    // The opener exits 0 and is put first on PATH, so opening a folder runs this script.
    std::ofstream(root_ / "bin" / "xdg-open") << "#!/bin/sh\nexit 0\n";
    // Owner read, write and execute are set so the opener can be run.
    fs::permissions(root_ / "bin" / "xdg-open", fs::perms::owner_all);
    path_.emplace("PATH", (root_ / "bin").string() + ":" + std::getenv("PATH"));
    upscayl_.emplace("UPSCAYL_BIN", vxl_test::install_upscayl(root_ / "Upscayl", {"digital-art-4x"}).string());
    data_.emplace("CORVANE_DATA", (root_ / "data").string());
    fs::create_directories(root_ / "data");

    app_ = test::make_test_app(root_);
    // The update check is off. The saved settings are set equal to the current ones after the game
    // path is set.
    app_->setup.settings.check_updates = false;
    app_->setup.settings.game_path = (root_ / "game").string();
    app_->setup.settings_saved = app_->setup.settings;
    app_->setup.shown = false;
    // The mods are scanned before the requirements check is started and waited for. The asserts
    // then confirm that the game folder and a Python version were found.
    rescan_mods(app_->mods, app_->pictures, app_->setup);
    spawn_requirements_check(app_->setup, app_->jobs, app_->tx);
    wait_idle();
    ASSERT_EQ(app_->setup.report.game_dir, root_ / "game");
    ASSERT_TRUE(app_->setup.report.python_version);
  }
  // The app is destroyed in TearDown, before the fixture's environment members go.
  void TearDown() override { app_.reset(); }

  // Jobs end through messages handled in frames, so frames are drawn every 10 ms until the app is
  // idle or 120 s pass.
  void wait_idle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    d_.frame(*app_);
    while (!app_->jobs.busy.is_idle() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      d_.frame(*app_);
    }
    ASSERT_TRUE(app_->jobs.busy.is_idle()) << "still busy";
    // One more frame is drawn so the job's result line is on screen for the checks that follow.
    d_.frame(*app_);
  }

  fs::path root_;
  std::optional<vxl_test::ScopedEnv> path_, upscayl_, data_;
  std::unique_ptr<LauncherApp> app_;
  // The driver's large height lets the whole card be laid out in one frame.
  test::UiDriver d_{1000.0f, 2600.0f};
};

// A pack made after a new mod: its end, then a stopped pack in Polish, each
// replace the line of the action before ("Créé : …" of the new mod).
TEST_F(ModsJobEnd, APackThatEndsReplacesTheLineOfTheActionBefore) {
  ASSERT_TRUE(d_.type(*app_, "new_mod_name", "mon pack"));
  // "mon pack" becomes the folder "mon_pack", with an "hd" folder inside it.
  ASSERT_TRUE(d_.click(*app_, "Nouveau mod"));
  d_.frame(*app_);
  ASSERT_TRUE(app_->mods.status);
  EXPECT_EQ(shown_line(app_->mods.status, app_->lang())->second,
            "Créé : " + (root_ / "mods" / "mon_pack" / "hd").string());

  // The pack folder is named from the default model and French, and the job fills its "hd" folder.
  const fs::path pack = root_ / "mods" / upscayl_pack_dir_name("digital-art-4x", "fr") / "hd";
  struct Step {
    std::uint8_t lang;
    std::string outcome;  // the script's exit code, or "stop"
    bool ok;
    std::string line;
  };
  const Step steps[] = {
      {0, "0", true, "Pack HD créé : " + pack.string()},
      {4, "stop", false, "Zatrzymano tworzenie pakietu HD."},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.line);
    app_->setup.settings.lang = s.lang;
    // For "stop", "wait" is written so the script keeps running until Stop is clicked.
    std::ofstream(root_ / "outcome") << (s.outcome == "stop" ? "wait" : s.outcome);
    d_.frame(*app_);
    ASSERT_TRUE(d_.click(*app_, tr(s.lang, "Créer le pack", "Create pack")));
    ASSERT_EQ(app_->jobs.busy, BusyState::running(JobKind::Hd));
    d_.frame(*app_);
    // Starting the job clears the previous action's line at once, before the job ends.
    EXPECT_EQ(app_->mods.status, std::nullopt) << "the line of the action before goes";
    if (s.outcome == "stop") {
      ASSERT_TRUE(d_.click(*app_, tr(s.lang, "Arrêter", "Stop")));
    }
    wait_idle();
    // The line is checked as its pair of success flag and text, in the language set for the step.
    EXPECT_EQ(shown_line(app_->mods.status, app_->lang()), std::pair(s.ok, s.line));
    EXPECT_TRUE(d_.find(s.line)) << "the line is drawn";
  }
}

// The card's actions, carried out one at a time (here in the card's order),
// each at once: the folder, the list, each picture job and its Stop, and a
// new mod. The page draws the export confirmation in the frame of the
// click that opens it and in each frame while it is open, never after.
class ModsExecutor : public ModsJobEnd {};

TEST_F(ModsExecutor, EachActionIsCarriedOutAtOnceAndTheConfirmationDrawnWhileOpen) {
  LauncherApp& app = *app_;
  const fs::path mods = root_ / "mods";
  // Every job started here waits until it is stopped.
  std::ofstream(root_ / "outcome") << "wait";
  // The mods folder is removed so that opening it must create it.
  fs::remove_all(mods);

  carry_out_mods_action(app, mods_act::OpenModsFolder{});
  EXPECT_TRUE(fs::is_directory(mods));

  // `create_mod` returns a path on success, and Rescan must then list the new mod.
  ASSERT_TRUE(std::holds_alternative<fs::path>(create_mod(mods, "neuf", "fr")));
  carry_out_mods_action(app, mods_act::Rescan{});
  ASSERT_EQ(app.mods.list.size(), 1u);
  EXPECT_EQ(app.mods.list[0].folder, "neuf");

  using K = ModsJob::Kind;
  const fs::path pack = mods / "hd_upscayl";
  const fs::path new_pack = mods / upscayl_pack_dir_name("digital-art-4x", "fr") / "hd";
  struct Job {
    ModsAction start;
    ModsJob kept;
    std::string stopped;
  };
  // Creating a pack fills the new pack's "hd" folder. Adding and repairing fill the existing
  // pack's "hd" folder. Each job has its own stopped line.
  const Job jobs[] = {
      {mods_act::CreatePack{}, {K::NewPack, new_pack}, "Création du pack HD arrêtée."},
      {mods_act::AddSprites{pack, "digital-art-4x"}, {K::AddToPack, pack / "hd"}, "Ajout au pack HD arrêté."},
      {mods_act::AddActionBar{pack, "digital-art-4x"}, {K::AddToPack, pack / "hd"}, "Ajout au pack HD arrêté."},
      {mods_act::Repair{pack, "digital-art-4x"}, {K::Repair, pack / "hd"}, "Réparation du pack HD arrêtée."},
  };
  for (const Job& j : jobs) {
    SCOPED_TRACE(j.stopped);
    carry_out_mods_action(app, j.start);
    ASSERT_EQ(app.jobs.busy, BusyState::running(JobKind::Hd));
    EXPECT_EQ(kept_line(app.mods.job), kept_line(j.kept));
    ASSERT_TRUE(app.mods.job);
    // Only the repair job has no pack steps.
    EXPECT_EQ(app.mods.job->pack.has_value(), j.kept.kind != K::Repair);
    // Stop is carried out at once; the fixture then waits for the job to end and checks its
    // stopped line.
    carry_out_mods_action(app, mods_act::Stop{});
    wait_idle();
    EXPECT_EQ(shown_line(app.mods.status, app.lang()), std::pair(false, j.stopped));
  }

  // Clicking export only opens the confirmation, which is drawn in the same frame as the click.
  ASSERT_TRUE(d_.click(app, "Exporter les images d'origine"));
  EXPECT_TRUE(app.mods.export_confirm_open);
  EXPECT_TRUE(d_.find("Lancer l'export")) << "drawn in the frame of the click";
  d_.frames(app, 2);
  EXPECT_TRUE(d_.find("Lancer l'export")) << "drawn while open";
  ASSERT_TRUE(d_.click(app, "Annuler"));
  EXPECT_FALSE(app.mods.export_confirm_open);
  // The frame after Cancel draws no confirmation, and Cancel has started no job.
  d_.frame(app);
  EXPECT_FALSE(d_.find("Lancer l'export")) << "drawn after it closed";
  EXPECT_TRUE(app.jobs.busy.is_idle());

  carry_out_mods_action(app, mods_act::SetNewModName{"mon pack"});
  // Creating the mod makes its "hd" folder, clears the typed name and sets a success line.
  carry_out_mods_action(app, mods_act::CreateMod{});
  EXPECT_TRUE(fs::is_directory(mods / "mon_pack" / "hd"));
  EXPECT_EQ(app.mods.new_mod_name, "");
  EXPECT_EQ(shown_line(app.mods.status, app.lang()),
            std::pair(true, "Créé : " + (mods / "mon_pack" / "hd").string()));
}

// Each switch and choice of the card sets its own value, and that one only;
// a part beyond the four changes nothing.
TEST(ModsExecutorChoices, EachChoiceSetsItsOwnValueOnly) {
  // `Chosen` snapshots every value a choice can set and compares them all at once, so a change to
  // any other field fails the case.
  const fs::path root = vxl_test::current_test_dir("main_card_mods_choices");
  struct Chosen {
    GameSettings game;
    bool same_model_for_all;
    std::string upscayl_model;
    std::array<bool, 4> hd_parts;
    std::array<std::string, 4> part_models;
    std::string new_mod_name;
    bool operator==(const Chosen&) const = default;
  };
  const auto chosen = [](const LauncherApp& a) {
    return Chosen{a.setup.game_settings, a.mods.same_model_for_all, a.mods.upscayl_model,
                  a.mods.hd_parts,       a.mods.part_models,        a.mods.new_mod_name};
  };
  struct Case {
    const char* what;
    ModsAction action;
    std::function<void(Chosen&)> expect;
  };
  // Disabling "pack" appends it after "old". Enabling "old" empties the list. Index 4 on parts or
  // models leaves every value unchanged.
  const Case cases[] = {
      {"mods off", mods_act::SetModsOn{false}, [](Chosen& c) { c.game.enabled = false; }},
      {"HD pack off", mods_act::SetHdPack{false}, [](Chosen& c) { c.game.hd_pack = false; }},
      {"backgrounds off", mods_act::SetHdDecors{false}, [](Chosen& c) { c.game.hd_decors = false; }},
      {"sprites off", mods_act::SetHdSprites{false}, [](Chosen& c) { c.game.hd_sprites = false; }},
      {"action bar off", mods_act::SetHdPanel{false}, [](Chosen& c) { c.game.hd_panel = false; }},
      {"a mod off", mods_act::SetModOn{"pack", false},
       [](Chosen& c) { c.game.disabled = {"old", "pack"}; }},
      {"a mod on", mods_act::SetModOn{"old", true}, [](Chosen& c) { c.game.disabled = {}; }},
      {"one model per part", mods_act::SetSameModel{false}, [](Chosen& c) { c.same_model_for_all = false; }},
      {"the model", mods_act::SetUpscaylModel{"realesrgan-x4plus"},
       [](Chosen& c) { c.upscayl_model = "realesrgan-x4plus"; }},
      {"the sprites part", mods_act::SetHdPart{3, true}, [](Chosen& c) { c.hd_parts[3] = true; }},
      {"the first part off", mods_act::SetHdPart{0, false}, [](Chosen& c) { c.hd_parts[0] = false; }},
      {"a part's model", mods_act::SetPartModel{1, "m"}, [](Chosen& c) { c.part_models[1] = "m"; }},
      {"a part beyond the four", mods_act::SetHdPart{4, false}, [](Chosen&) {}},
      {"a model beyond the four", mods_act::SetPartModel{4, "m"}, [](Chosen&) {}},
      {"the new mod's name", mods_act::SetNewModName{"Mon pack"}, [](Chosen& c) { c.new_mod_name = "Mon pack"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh app whose disabled list is {"old"}, so the mod cases have
    // something to add to and remove.
    auto app = test::make_test_app(root);
    app->setup.game_settings.disabled = {"old"};
    Chosen expected = chosen(*app);
    // The expected snapshot is the baseline with only the case's own field changed.
    c.expect(expected);
    carry_out_mods_action(*app, c.action);
    EXPECT_TRUE(chosen(*app) == expected);
  }
}

// Each picture job the card starts is kept with what it does and the
// folder it fills, and its end puts that job's own line on the card.
TEST(ModsJobLine, EachJobOfTheCardEndsOnItsOwnLine) {
  const fs::path base = vxl_test::current_test_dir("main_card_mods_lines");
  const fs::path root = base / "project";
  const fs::path pack = root / "mods" / "hd_upscayl";
  const fs::path new_pack_hd = root / "mods" / upscayl_pack_dir_name("digital-art-4x", "fr") / "hd";
  // The export fills a folder named for French originals.
  const fs::path exported = root / "mods" / export_dir_name("fr");
  using K = ModsJob::Kind;
  struct Start {
    std::string what;
    std::function<void(LauncherApp&)> start;
    JobKind job;
    ModsJob kept;
    std::string done, failed, stopped;
  };
  // Each start has a job kind, the kept kind and folder, and its three end lines (done, failed and
  // stopped).
  const std::vector<Start> starts = {
      {"Créer le pack", [](LauncherApp& a) { carry_out_mods_action(a, mods_act::CreatePack{}); }, JobKind::Hd,
       {K::NewPack, new_pack_hd}, "Pack HD créé : " + new_pack_hd.string(),
       "La création du pack HD a échoué, voir le journal.", "Création du pack HD arrêtée."},
      {"+ sprites HD", [&](LauncherApp& a) { carry_out_mods_action(a, mods_act::AddSprites{pack, "m"}); },
       JobKind::Hd, {K::AddToPack, pack / "hd"}, "Pack HD complété : " + (pack / "hd").string(),
       "L'ajout au pack HD a échoué, voir le journal.", "Ajout au pack HD arrêté."},
      {"+ barre d'actions", [&](LauncherApp& a) { carry_out_mods_action(a, mods_act::AddActionBar{pack, "m"}); },
       JobKind::Hd, {K::AddToPack, pack / "hd"}, "Pack HD complété : " + (pack / "hd").string(),
       "L'ajout au pack HD a échoué, voir le journal.", "Ajout au pack HD arrêté."},
      {"Réparer", [&](LauncherApp& a) { carry_out_mods_action(a, mods_act::Repair{pack, "m"}); }, JobKind::Hd,
       {K::Repair, pack / "hd"}, "Pack HD réparé : " + (pack / "hd").string(),
       "La réparation du pack HD a échoué, voir le journal.", "Réparation du pack HD arrêtée."},
      {"Lancer l'export", [](LauncherApp& a) { carry_out_export_action(a, export_act::Start{}); },
       JobKind::HdExport, {K::Export, exported}, "Images exportées : " + exported.string(),
       "L'export des images a échoué, voir le journal.", "Export des images arrêté."},
  };
  for (const auto& s : starts) {
    struct End {
      bool ok, stopped;
      const std::string& line;
    };
    // Each start is ended as a success, as a failure and as a stop.
    for (const End e : {End{true, false, s.done}, End{false, false, s.failed}, End{false, true, s.stopped}}) {
      SCOPED_TRACE(s.what + " → " + e.line);
      auto app = test::make_test_app(root);
      app->setup.report.game_dir = base / "game";
      // An earlier success line is set so the test can see that starting the job clears it.
      app->mods.status = ResultLine{true, Said().value(std::string("Créé : /mods/mon_pack/hd"))};
      s.start(*app);
      // The job itself is not waited for: its end comes from the test.
      app->jobs.stop();
      ASSERT_EQ(app->jobs.busy, BusyState::running(s.job));
      EXPECT_EQ(app->mods.status, std::nullopt);
      EXPECT_EQ(kept_line(app->mods.job), kept_line(s.kept));
      // The end message alone picks the line from the kept job and the flags, then clears the kept
      // job.
      handle_message(*app, msg::JobDone{e.ok, e.stopped});
      EXPECT_EQ(shown_line(app->mods.status, app->lang()), std::pair(e.ok, e.line));
      EXPECT_EQ(app->mods.job, std::nullopt);
      // Busy is reset by hand before the next case.
      app->jobs.busy = BusyState::idle();  // the check that follows the job is not waited for either
    }
  }

  // The line speaks the language of the window at the job's end.
  const ModsJob repair{K::Repair, pack / "hd"};
  const char* const stopped[] = {"Réparation du pack HD arrêtée.", "HD pack repair stopped.",
                                 "Reparatur des HD-Pakets abgebrochen.", "Se detuvo la reparación del pack HD.",
                                 "Zatrzymano naprawę pakietu HD."};
  // `mods_job_line` with ok false and stopped true gives the stopped line. `shown_line` renders it
  // in each of the five languages.
  for (std::uint8_t lang = 0; lang < 5; ++lang)
    EXPECT_EQ(shown_line(mods_job_line(repair, false, true), lang),
              std::pair(false, std::string(stopped[lang])));

  // A job the card did not start leaves its line alone.
  auto app = test::make_test_app(root);
  app->mods.status = ResultLine{false, Said().value(std::string("Nom de mod vide."))};
  // A Build job's end leaves the card's earlier failure line as it was.
  app->jobs.begin(JobKind::Build, 1);
  handle_message(*app, msg::JobDone{true});
  EXPECT_EQ(shown_line(app->mods.status, app->lang()), std::pair(false, std::string("Nom de mod vide.")));
  app->jobs.busy = BusyState::idle();
  // The shared project folder is removed once all cases are done.
  fs::remove_all(base);
}

}  // namespace

