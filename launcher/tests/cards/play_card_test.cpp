// The play card: what it shows for each state of the launcher (tables of the
// view model), the PLAY button's look, and the painter driven headless:
// options written to settings.ini key by key and never while the game runs,
// the resume chooser, the thumbnail, and PLAY starting a stand-in engine.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_textures.h"
#include "play_card.h"
#include "play_actions.h"
#include "play.h"
#include "scratch_files.h"
#include "settings_game.h"
#include "ui_driver.h"

namespace fs = std::filesystem;
using namespace vxl;
using vxl_test::current_test_dir;
using vxl_test::slurp;

namespace {

SaveEntry save(std::uint32_t slot, std::int64_t t, std::uint32_t location) {
  SaveEntry e;
  e.slot = slot;
  e.modified = FileTime{t, 0};
  e.location = location;
  return e;
}

// Saves 3 (location 12, the last played) and 5 (location 33, newest), and
// the automatic save at location 7, older than both.
SaveFolderInfo some_saves() {
  SaveFolderInfo s;
  s.saves = {save(3, 100, 12), save(5, 300, 33)};
  s.autosave = save(99, 50, 7);
  s.current = 3;
  return s;
}

PlayReport ready() { return PlayReport{true, true, true, fs::path("/cd")}; }

}  // namespace

TEST(PlayCardView, ButtonAndStatusLine) {
  const SaveFolderInfo saves = some_saves();
  const SaveFolderInfo none;
  struct Case {
    const char* what;
    std::uint8_t lang = 0;
    bool busy = false, running = false;
    std::optional<std::int32_t> exit_code;
    bool resume = false;
    std::uint32_t resume_slot = 0;
    const SaveFolderInfo* saves = nullptr;
    PlayReport report;
    bool playable;
    std::string label;
    std::string status;
    PlayTextStyle style;
    std::optional<std::uint32_t> launch;
  };
  const std::string hint = "En jeu : F12 réglages · F11 plein écran.";
  const std::vector<Case> cases = {
      {"ready, nothing to resume", 0, false, false, {}, false, 0, &saves, ready(), true, "JOUER", hint,
       PlayTextStyle::Weak, {}},
      {"busy with a built game", 0, true, false, {}, false, 0, &saves, ready(), false, "JOUER", hint,
       PlayTextStyle::Weak, {}},
      {"no report yet", 0, false, false, {}, true, 0, &saves, PlayReport{}, false, "JOUER", hint, PlayTextStyle::Weak,
       {}},
      {"checked, not built", 0, false, false, {}, false, 0, &saves, PlayReport{true, false, false, fs::path("/cd")},
       false, "JOUER", "Compilez d'abord le jeu (étape 3).", PlayTextStyle::Warning, {}},
      {"built but no game folder", 0, false, false, {}, false, 0, &saves, PlayReport{true, true, true, {}}, false,
       "JOUER", hint, PlayTextStyle::Weak, {}},
      {"resume on the newest save", 0, false, false, {}, true, 0, &saves, ready(), true, "JOUER",
       "Démarre sur la partie 3 (lieu 12).", PlayTextStyle::Title, 3},
      {"resume on a chosen save, in English", 1, false, false, {}, true, 5, &saves, ready(), true, "PLAY",
       "Starts on save 5 (location 33).", PlayTextStyle::Title, 5},
      {"resume on the automatic save", 0, false, false, {}, true, 99, &saves, ready(), true, "JOUER",
       "Démarre sur la sauvegarde automatique (lieu 7).", PlayTextStyle::Title, 99},
      {"engine cannot load a save", 0, false, false, 3, true, 0, &saves, PlayReport{true, true, false, fs::path("/cd")},
       true, "JOUER", "Le jeu s'est arrêté avec le code 3", PlayTextStyle::Warning, {}},
      {"game running: no start text", 0, false, true, {}, true, 0, &saves, ready(), false, "EN JEU…", hint,
       PlayTextStyle::Weak, 3},
      {"exit code 0 shows the hint", 0, false, false, 0, false, 0, &none, ready(), true, "JOUER", hint,
       PlayTextStyle::Weak, {}},
      {"killed game", 1, false, false, -1, false, 0, &none, ready(), true, "PLAY", "The game stopped with code -1",
       PlayTextStyle::Warning, {}},
      // The code stands where each language puts it.
      {"exit code in German", 2, false, false, 7, false, 0, &none, ready(), true, "SPIELEN",
       "Das Spiel wurde mit Code 7 beendet", PlayTextStyle::Warning, {}},
      {"exit code in Polish", 4, false, false, 7, false, 0, &none, ready(), true, "GRAJ",
       "Gra zakończyła się z kodem 7", PlayTextStyle::Warning, {}},
      {"building first wins over the exit code", 0, false, false, 2, false, 0, &none,
       PlayReport{true, false, false, fs::path("/cd")}, false, "JOUER", "Compilez d'abord le jeu (étape 3).",
       PlayTextStyle::Warning, {}},
  };
  for (const auto& c : cases) {
    PlayCardInputs in;
    in.lang = c.lang;
    in.busy = c.busy;
    in.game_running = c.running;
    in.last_exit_code = c.exit_code;
    in.resume = c.resume;
    in.resume_slot = c.resume_slot;
    in.saves = c.saves;
    in.report = c.report;
    const PlayCardView v = play_card_view(in);
    EXPECT_EQ(v.playable, c.playable) << c.what;
    EXPECT_EQ(v.play_label, c.label) << c.what;
    EXPECT_EQ(v.status.text, c.status) << c.what;
    EXPECT_EQ(v.status.style, c.style) << c.what;
    EXPECT_EQ(v.launch_slot, c.launch) << c.what;
    EXPECT_EQ(v.options_enabled, !c.running) << c.what;
  }
}

TEST(PlayCardView, WhatStandsUnderTheStartOptions) {
  const SaveFolderInfo saves = some_saves();
  SaveFolderInfo only_auto;
  only_auto.autosave = save(99, 1, 4);
  const SaveFolderInfo none;
  struct Case {
    const char* what;
    bool resume;
    const SaveFolderInfo* saves;
    PlayReport report;
    ResumeRowKind want;
  };
  const std::vector<Case> cases = {
      {"resume off", false, &saves, ready(), ResumeRowKind::Hidden},
      {"engine without save loading, even with saves", true, &saves, PlayReport{true, true, false, {}},
       ResumeRowKind::CannotLoad},
      {"no saves at all", true, &none, ready(), ResumeRowKind::NoSaves},
      {"only the automatic save", true, &only_auto, ready(), ResumeRowKind::Chooser},
      // Before the first report nothing is known about the engine.
      {"no report yet", true, &saves, PlayReport{}, ResumeRowKind::Chooser},
      {"not built: no note about loading", true, &none, PlayReport{true, false, false, {}}, ResumeRowKind::NoSaves},
  };
  for (const auto& c : cases) {
    PlayCardInputs in;
    in.resume = c.resume;
    in.saves = c.saves;
    in.report = c.report;
    const PlayCardView v = play_card_view(in);
    EXPECT_EQ(v.resume_row, c.want) << c.what;
    EXPECT_EQ(v.resume_note.empty(), c.want == ResumeRowKind::Hidden || c.want == ResumeRowKind::Chooser) << c.what;
  }
}

TEST(PlayCardView, ResumeChooserTexts) {
  const ResumeEntries entries = resume_entries(some_saves());
  EXPECT_EQ(entries, (ResumeEntries{{99, 7}, {3, 12}, {5, 33}}));
  EXPECT_EQ(resume_entries(SaveFolderInfo{}), ResumeEntries{});

  struct Case {
    std::uint32_t resume_slot;
    std::uint32_t choice;
    std::string fr, en;
  };
  const std::vector<Case> cases = {
      {0, 0, "La dernière jouée", "The last one played"},
      {42, 0, "La dernière jouée", "The last one played"},  // a save that no longer exists
      {99, 99, "Sauvegarde automatique · lieu 7", "Automatic save · location 7"},
      // Slot 3 is the last played: the closed box carries no mark.
      {3, 3, "Partie 3 · lieu 12", "Save 3 · location 12"},
  };
  for (const auto& c : cases) {
    const std::uint32_t choice = effective_resume_choice(c.resume_slot, entries);
    EXPECT_EQ(choice, c.choice) << c.resume_slot;
    EXPECT_EQ(resume_closed_text(choice, entries, 0), c.fr);
    EXPECT_EQ(resume_closed_text(choice, entries, 1), c.en);
  }
  // 99 without an automatic save is no choice.
  EXPECT_EQ(effective_resume_choice(99, ResumeEntries{{3, 12}}), 0u);
}

// The painter gets one view built before the frame: the one it shows and the
// one a tick of "resume" brings, each with the chooser's entries and the
// picture of the save a start would use.
TEST(PlayCardView, BothSidesOfTheResumeTickAndTheChoosersPicture) {
  const SaveFolderInfo saves = some_saves();
  const SaveFolderInfo none;
  test::FakeTextures factory;
  const RgbaImage image{std::vector<std::uint8_t>(4 * 8 * 5, 90), 8, 5};
  const TextureRef loc7 = factory.create("loc7", image, TextureFilter::Linear);
  const TextureRef loc12 = factory.create("loc12", image, TextureFilter::Linear);
  const TextureRef loc33 = factory.create("loc33", image, TextureFilter::Linear);
  struct Case {
    const char* what;
    bool resume;
    std::uint32_t resume_slot;
    const SaveFolderInfo* saves;
    ResumeRowKind now, toggled;
    const Texture* now_picture;  // nullptr: none
    const Texture* toggled_picture;
  };
  const std::vector<Case> cases = {
      {"off: the tick brings the last played save's picture", false, 0, &saves, ResumeRowKind::Hidden,
       ResumeRowKind::Chooser, nullptr, loc12.get()},
      {"on, a chosen save: its picture, none once unticked", true, 5, &saves, ResumeRowKind::Chooser,
       ResumeRowKind::Hidden, loc33.get(), nullptr},
      {"on, the automatic save", true, 99, &saves, ResumeRowKind::Chooser, ResumeRowKind::Hidden, loc7.get(),
       nullptr},
      {"off, nothing to resume", false, 0, &none, ResumeRowKind::Hidden, ResumeRowKind::NoSaves, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    PlayCardInputs in;
    in.resume = c.resume;
    in.resume_slot = c.resume_slot;
    in.saves = c.saves;
    in.report = ready();
    in.sound = true;
    in.verbose = true;
    in.game.walk_speed = WalkSpeed::Faster;
    in.thumbnails = {{7, loc7}, {12, loc12}, {33, loc33}};
    const PlayCardViews v = play_card_views(in);
    EXPECT_EQ(v.now.resume_row, c.now) << c.what;
    EXPECT_EQ(v.resume_toggled.resume_row, c.toggled) << c.what;
    EXPECT_EQ(v.now.thumbnail ? v.now.thumbnail->get() : nullptr, c.now_picture) << c.what;
    EXPECT_EQ(v.resume_toggled.thumbnail ? v.resume_toggled.thumbnail->get() : nullptr, c.toggled_picture) << c.what;
    // The chooser lists the entries only where it shows.
    EXPECT_EQ(v.now.entries.empty(), c.now != ResumeRowKind::Chooser) << c.what;
    EXPECT_EQ(v.now.start, (StartOptions{true, false, c.resume, true})) << c.what;
    EXPECT_EQ(v.resume_toggled.start, (StartOptions{true, false, !c.resume, true})) << c.what;
    EXPECT_EQ(v.now.resume_slot, c.resume_slot) << c.what;
    EXPECT_EQ(v.now.game.walk_speed, WalkSpeed::Faster) << c.what;
  }
  // A location without a picture yet: the chooser shows without one.
  PlayCardInputs in;
  in.resume = true;
  in.saves = &saves;
  in.report = ready();
  in.thumbnails = {{33, loc33}};
  EXPECT_EQ(play_card_view(in).resume_row, ResumeRowKind::Chooser);
  EXPECT_FALSE(play_card_view(in).thumbnail);
}

TEST(PlayButton, Look) {
  const PlayRgb yellow{255, 210, 0}, light{255, 232, 96}, dim{85, 78, 42};
  EXPECT_EQ(blend_rgb(yellow, light, 0.0f), yellow);
  EXPECT_EQ(blend_rgb(yellow, light, 1.0f), light);
  // 221.5 and 48.5 before the half is added: truncated after it.
  EXPECT_EQ(blend_rgb(yellow, light, 0.5f), (PlayRgb{255, 221, 48}));

  struct Case {
    const char* what;
    float t;
    bool held, playable;
    float unit;
    ImVec2 min, max;
    bool shadow;
    PlayRgb body, text;
  };
  const std::vector<Case> cases = {
      {"at rest", 0.0f, false, true, 1.0f, {16, 26}, {204, 94}, true, yellow, {0, 0, 0}},
      {"hovered", 1.0f, false, true, 1.0f, {10, 20}, {210, 100}, true, light, {0, 0, 0}},
      {"held down", 1.0f, true, true, 1.0f, {12, 23}, {212, 103}, false, light, {0, 0, 0}},
      {"held while it cannot play", 0.0f, true, false, 1.0f, {16, 26}, {204, 94}, true, dim, {42, 37, 20}},
      {"zoomed twice", 0.0f, true, true, 2.0f, {26, 38}, {202, 94}, false, yellow, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const PlayButtonLook l = play_button_look({10, 20}, {210, 100}, c.t, c.held, c.playable, c.unit);
    EXPECT_FLOAT_EQ(l.min.x, c.min.x) << c.what;
    EXPECT_FLOAT_EQ(l.min.y, c.min.y) << c.what;
    EXPECT_FLOAT_EQ(l.max.x, c.max.x) << c.what;
    EXPECT_FLOAT_EQ(l.max.y, c.max.y) << c.what;
    EXPECT_EQ(l.shadow, c.shadow) << c.what;
    EXPECT_EQ(l.body, c.body) << c.what;
    EXPECT_EQ(l.text, c.text) << c.what;
  }

  // The hover factor moves at a constant pace and stays within 0..1.
  EXPECT_FLOAT_EQ(animate_towards(0.0f, true, 0.05f, 0.1f), 0.5f);
  EXPECT_FLOAT_EQ(animate_towards(0.8f, true, 0.05f, 0.1f), 1.0f);
  EXPECT_FLOAT_EQ(animate_towards(0.2f, false, 0.05f, 0.1f), 0.0f);
}

namespace {

// The card drawn alone in the headless driver, with settings files in a
// scratch configuration folder and a stand-in engine in the project root.
class PlayCardUi : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = current_test_dir("main_card_play");
    config_ = base_ / "config";
    root_ = base_ / "project";
    game_ = base_ / "cd";
    fs::create_directories(config_);
    fs::create_directories(root_ / "build");
    fs::create_directories(game_);
    data_env_.emplace("CORVANE_DATA", config_.string());
    args_env_.emplace("VXR_ENGINE_ARGS", (base_ / "args.txt").string());
    app_ = test::make_test_app(root_);
    app_->setup.settings.check_updates = false;
    app_->setup.settings_saved = app_->setup.settings;
    app_->setup.report.game_dir = game_;
    app_->setup.report.build_dir = root_ / "build";
    app_->setup.report.done = app_->setup.report.built = app_->setup.report.engine_can_load_save = true;
  }
  void TearDown() override {
    app_.reset();
    args_env_.reset();
    data_env_.reset();
    fs::remove_all(base_);
  }

  // Draws the card as the main page does: the report copied first.
  test::UiDriver::Draw card() {
    return [this] { play_section(*app_); };
  }
  void frame() { d_.frame(*app_, card()); }
  bool click(std::string_view label, std::size_t index = 0) { return d_.click(*app_, label, index, card()); }
  const ui::Control& control(std::string_view label, std::size_t index = 0) {
    const ui::Control* c = d_.find(label, index);
    EXPECT_NE(c, nullptr) << label;
    static const ui::Control none;
    return c ? *c : none;
  }

  fs::path base_, config_, root_, game_;
  std::optional<vxl_test::ScopedEnv> data_env_, args_env_;
  test::UiDriver d_;
  std::unique_ptr<LauncherApp> app_;
};

// Whether the last frame drew a picture with this texture.
bool drew_texture(const Texture& t) {
  const ImDrawData* dd = ImGui::GetDrawData();
  if (!dd) return false;
  for (int i = 0; i < dd->CmdListsCount; ++i)
    for (const auto& cmd : dd->CmdLists[i]->CmdBuffer)
      if (cmd.TextureId == t.id && cmd.ElemCount > 0) return true;
  return false;
}

}  // namespace

TEST_F(PlayCardUi, OptionsAreWrittenKeyByKeyAndNeverWhileTheGameRuns) {
  const std::string original =
      "# réglages du jeu\n"
      "[Display]\n"
      "fullscreen = 0\n"
      "; à garder\n"
      "vsync=0\n"
      "moteur_seul=abc\n"
      "\n"
      "[audio]\n"
      "master_volume=80\n";
  std::ofstream(config_ / "settings.ini") << original;
  app_->setup.game_settings = load_game_settings();
  app_->setup.game_settings_saved = app_->setup.game_settings;
  frame();

  // Display is open, Game and Volume closed.
  EXPECT_TRUE(control("Affichage").active);
  EXPECT_FALSE(control("Jeu").active);
  EXPECT_FALSE(control("Volumes").active);
  EXPECT_EQ(d_.find("Passer les dialogues au clic"), nullptr);

  ASSERT_TRUE(click("Synchronisation verticale"));
  EXPECT_TRUE(app_->setup.game_settings.vsync);
  std::string want = original;
  want.replace(want.find("vsync=0"), 7, "vsync=1");
  EXPECT_EQ(slurp(config_ / "settings.ini"), want);

  // The walking speed, in the closed Game group.
  ASSERT_TRUE(click("Jeu"));
  ASSERT_TRUE(click("× 1,5"));
  EXPECT_EQ(app_->setup.game_settings.walk_speed, WalkSpeed::Fast);
  ASSERT_TRUE(click("Volumes"));
  EXPECT_TRUE(control("× 1,5").active);
  EXPECT_TRUE(control("master_volume").enabled);
  want += "\n[game]\nwalk_speed=fast\n";
  EXPECT_EQ(slurp(config_ / "settings.ini"), want);

  // While the game runs the options are dimmed and inert, and a change
  // made meanwhile is not written.
  app_->game.running = true;
  frame();
  EXPECT_FALSE(control("EN JEU…").enabled);
  EXPECT_FALSE(control("Plein écran").enabled);
  EXPECT_FALSE(control("master_volume").enabled);
  ASSERT_TRUE(click("Plein écran"));
  EXPECT_FALSE(app_->setup.game_settings.fullscreen);
  app_->setup.game_settings.hotspots = false;
  frame();
  EXPECT_EQ(slurp(config_ / "settings.ini"), want);
}

TEST_F(PlayCardUi, ResolutionChooserWritesAnExplicitSize) {
  app_->ctx.screen = std::pair<std::uint32_t, std::uint32_t>(1920, 1080);
  frame();
  ASSERT_TRUE(click("resolution"));
  frame();  // a pop-up is placed on its second frame
  EXPECT_NE(d_.find("1920 × 1080 (écran)"), nullptr);
  EXPECT_EQ(d_.find("2560 × 1440"), nullptr);
  ASSERT_TRUE(click("1280 × 720"));
  EXPECT_EQ(app_->setup.game_settings.window_width, 1280u);
  EXPECT_EQ(app_->setup.game_settings.window_height, 720u);
  EXPECT_EQ(slurp(config_ / "settings.ini"), "[display]\nwindow_width=1280\nwindow_height=720\n");
}

TEST_F(PlayCardUi, ResumeChooserWritesWhileOpenAndShowsTheThumbnail) {
  app_->saves.folder = some_saves();
  app_->setup.settings.resume = true;
  app_->setup.settings.resume_slot = 42;  // no longer exists
  test::FakeTextures factory;
  const TextureRef loc12 = factory.create("loc12", RgbaImage{std::vector<std::uint8_t>(4 * 8 * 5, 200), 8, 5},
                                          TextureFilter::Linear);
  const TextureRef loc33 = factory.create("loc33", RgbaImage{std::vector<std::uint8_t>(4 * 8 * 5, 90), 8, 5},
                                          TextureFilter::Linear);
  app_->pictures.art.loc_cache[12] = loc12;
  app_->pictures.art.loc_cache[33] = loc33;
  app_->pictures.textures = std::make_shared<test::FakeTextures>();
  frame();
  // A start resumes on the last played save (3, location 12).
  EXPECT_TRUE(drew_texture(*loc12));
  EXPECT_FALSE(drew_texture(*loc33));
  EXPECT_EQ(app_->setup.settings.resume_slot, 42u);

  // Opening the pop-up writes the shown choice ("the last one played").
  ASSERT_TRUE(click("resume_slot"));
  EXPECT_TRUE(control("resume_slot").active);
  EXPECT_EQ(app_->setup.settings.resume_slot, 0u);
  EXPECT_TRUE(control("La dernière jouée").active);
  EXPECT_NE(d_.find("Sauvegarde automatique · lieu 7"), nullptr);
  frame();  // a pop-up is placed on its second frame
  ASSERT_TRUE(click("Partie 5 · lieu 33"));
  EXPECT_EQ(app_->setup.settings.resume_slot, 5u);
  frame();
  EXPECT_TRUE(drew_texture(*loc33));
  EXPECT_FALSE(drew_texture(*loc12));

  // The engine cannot load saves: a note replaces the chooser.
  app_->setup.report.engine_can_load_save = false;
  frame();
  EXPECT_EQ(d_.find("resume_slot"), nullptr);
  EXPECT_FALSE(drew_texture(*loc33));
}

// The chooser a tick brings up shows its picture in the frame of that tick.
TEST_F(PlayCardUi, TickingResumeShowsTheThumbnailInTheSameFrame) {
  app_->saves.folder = some_saves();
  app_->setup.settings.resume = false;
  test::FakeTextures factory;
  const TextureRef loc12 = factory.create("loc12", RgbaImage{std::vector<std::uint8_t>(4 * 8 * 5, 200), 8, 5},
                                          TextureFilter::Linear);
  app_->pictures.art.loc_cache[12] = loc12;
  app_->pictures.textures = std::make_shared<test::FakeTextures>();
  frame();
  EXPECT_FALSE(drew_texture(*loc12));
  ASSERT_TRUE(click("Reprendre ma partie"));  // the driver's last frame is the one of the tick
  EXPECT_TRUE(app_->setup.settings.resume);
  EXPECT_TRUE(drew_texture(*loc12));
}

TEST_F(PlayCardUi, PlayStartsTheEngineOnTheResumedSave) {
  const fs::path engine = root_ / "build" / "pellam";
  std::ofstream(engine) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$VXR_ENGINE_ARGS\"\n"
                           "echo 'engine line' >&2\nexit 0\n";
  fs::permissions(engine, fs::perms::owner_all);
  app_->saves.folder = some_saves();
  app_->setup.settings.resume = true;
  app_->setup.settings.resume_slot = 5;
  app_->setup.settings.sound = false;

  // Busy: the button reads JOUER, dimmed, and a click does nothing.
  app_->jobs.busy = BusyState::running(JobKind::Build);
  frame();
  EXPECT_FALSE(control("JOUER").enabled);
  ASSERT_TRUE(click("JOUER"));
  EXPECT_TRUE(app_->log.empty());
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Arrow);

  app_->jobs.busy = BusyState::idle();
  frame();
  EXPECT_TRUE(control("JOUER").enabled);
  const auto draw = card();
  ASSERT_TRUE(d_.hover(*app_, "JOUER", 0, &draw));
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
  ASSERT_TRUE(click("JOUER"));
  EXPECT_TRUE(app_->game.running);
  ASSERT_FALSE(app_->log.empty());
  EXPECT_TRUE(app_->log[0].starts_with("> cd \"")) << app_->log[0];

  // Frames go on until the watcher reports the exit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (app_->game.running && std::chrono::steady_clock::now() < deadline) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(app_->game.running);
  EXPECT_EQ(app_->game.last_exit_code, 0);
  EXPECT_FALSE(app_->log_visible);
  const std::string args = slurp(base_ / "args.txt");
  EXPECT_TRUE(args.ends_with("--saves\n" + (config_ / "saves").string() + "\n--sans-intro\n--charger\n5\n")) << args;
  EXPECT_NE(std::find(app_->log.begin(), app_->log.end(), "engine line"), app_->log.end());
}

// The game's exit code comes into view like a card's result line, also at
// 1000 x 840 with the log open, where the card's end is below the page.
TEST_F(PlayCardUi, TheExitLineComesIntoView) {
  app_->log_visible = true;
  for (int i = 0; i < 40; ++i) app_->log.push_back("line " + std::to_string(i));
  test::UiDriver& d = d_;
  d.io().DisplaySize = ImVec2(1000.0f, 840.0f);
  d.frames(*app_, 2);
  app_->game.last_exit_code = 7;
  d.frames(*app_, 3);
  const ui::Control* line = d.find("Le jeu s'est arrêté avec le code 7");
  ASSERT_NE(line, nullptr);
  const auto page = d.visible_area("##main_scroll");
  ASSERT_TRUE(page);
  EXPECT_GE(line->y0, page->Min.y);
  EXPECT_LE(line->y1, page->Max.y) << "line at " << line->y0 << "-" << line->y1 << ", page " << page->Min.y << "-"
                                   << page->Max.y;
}
