// The updates card: the lines, buttons and their states for each way the
// checkout can stand (tables of its view), then the updates section driven
// headless: what its buttons start.
#include "updates_card.h"
#include "column.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_files.h"
#include "ui_driver.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

using Kind = UpdatesLine::Kind;

// One line as "kind:text": W weak, P plain, R warning, Y highlight, G
// present, S small, L link, B button; "*" after the kind for strong text,
// "+" / "-" for an enabled / disabled button.
std::string show(const UpdatesLine& l) {
  // Indexed by the Kind's numeric value, so the letters must follow the enum's order; a new Kind
  // needs its letter at the same position.
  static const char* const kinds = "WPRYGSLB";
  std::string out(1, kinds[static_cast<int>(l.kind)]);
  if (l.strong) out += '*';
  // Only buttons get + or -; enabled is not shown for other kinds.
  if (l.kind == Kind::Button) out += l.enabled ? '+' : '-';
  return out + ":" + l.text;
}

std::vector<std::string> shown(const UpdatesView& v) {
  std::vector<std::string> out;
  for (const auto& l : v.lines) out.push_back(show(l));
  return out;
}

// A Git checkout on main at 0.3.1; behind is the count shown as "changement(s)", 3 in the cases
// that use it.
UpdateInfo on_main(std::uint32_t behind = 0) {
  UpdateInfo i;
  i.version = "0.3.1";
  i.branch = "main";
  i.short_hash = "abc1234";
  i.behind = behind;
  i.is_git = true;
  return i;
}

// Expected lines in show() form shared by many cases; kThreeBehind matches on_main(3).
const std::string kBranch = "W:Branche main · abc1234";
const std::string kThreeBehind = "Y*:Mise à jour disponible : 3 changement(s) sur main.";
const std::string kUpToDate = "G:Tout est à jour.";

}  // namespace

TEST(UpdatesCard, LinesByState) {
  struct Case {
    std::string what;
    UpdatesCardInputs in;
    std::vector<std::string> lines;
    bool check_enabled;
    bool check_box;
  };
  // with copies info into the inputs, then lets change edit both the inputs and that copy; in.info
  // is set before *in.info is taken.
  auto with = [](UpdateInfo info, auto&& change) {
    UpdatesCardInputs in;
    in.info = std::move(info);
    change(in, *in.info);
    return in;
  };
  auto same = [](UpdatesCardInputs&, UpdateInfo&) {};
  // An UpdateInfo with only a version and is_git left false, the archive installation of the cases
  // below.
  UpdateInfo zip;
  zip.version = "0.3.1";

  // Lines are listed in the order shown; the Vérifier button and the start-up checkbox are
  // expected only for a Git checkout, not before a check, for an archive or for a managed install.
  const std::vector<Case> cases = {
      {"before the first check", {}, {"W:…"}, false, false},
      {"a ZIP installation",
       with(zip, same),
       {"W:Version 0.3.1",
        "W:Projet installé sans Git (archive ZIP) : pas de mise à jour automatique. Téléchargez la nouvelle "
        "version, ou installez le projet avec git clone (guide, section 3).",
        "L:Versions publiées (GitHub)"},
       false,
       false},
      {"a ZIP installation without VERSION",
       with(UpdateInfo{}, same),
       {"W:Projet installé sans Git (archive ZIP) : pas de mise à jour automatique. Téléchargez la nouvelle "
        "version, ou installez le projet avec git clone (guide, section 3).",
        "L:Versions publiées (GitHub)"},
       false,
       false},
      {"a managed installation",
       with(zip, [](auto& in, auto&) { in.managed_install = true; }),
       {"W:Version 0.3.1", "W:Installé par Corvane, qui le tient à jour."},
       false,
       false},
      {"up to date", with(on_main(), same), {kBranch, kUpToDate}, true, true},
      {"3 behind, only documentation",
       with(on_main(3), same),
       {kBranch, kThreeBehind, "P:• documentation et outils : rien à recompiler", "B*+:Mettre à jour"},
       true,
       true},
      {"3 behind while a job runs",
       with(on_main(3), [](auto& in, auto&) { in.busy = true; }),
       {kBranch, kThreeBehind, "P:• documentation et outils : rien à recompiler", "B*-:Mettre à jour"},
       true,
       true},
      {"3 behind with local edits",
       with(on_main(3), [](auto&, auto& i) { i.local_edits = true; }),
       {kBranch, kThreeBehind, "P:• documentation et outils : rien à recompiler",
        "R:Des fichiers du projet ont été modifiés à la main : mise à jour automatique impossible (voir git "
        "status)."},
       true,
       true},
      {"launcher and engine changed upstream",
       with(on_main(3),
            [](auto&, auto& i) {
              // Each changed part gets its own bullet, and together they take the place of the
              // documentation-only line.
              i.launcher_changed = true;
              i.engine_changed = true;
            }),
       {kBranch, kThreeBehind, "P:• le launcher (à recompiler ensuite, en un clic)",
        "P:• le moteur du jeu (à recompiler ensuite)", "B*+:Mettre à jour"},
       true,
       true},
      {"a work branch behind main",
       with(on_main(5), [](auto&, auto& i) { i.branch = "travail"; }),
       {"W:Branche travail · abc1234", "W:Branche de travail : main a des nouveautés, à fusionner avec Git.",
        kUpToDate},
       true,
       true},
      {"an unreachable remote",
       with(on_main(), [](auto&, auto& i) { i.fetch_error = "Could not resolve host: github.com"; }),
       {kBranch, "R:Dépôt injoignable : Could not resolve host: github.com"},
       true,
       true},
      {"after a launcher job, even with launcher_outdated",
       with(on_main(),
            [](auto& in, auto& i) {
              // launcher_rebuilt outranks launcher_outdated: the card offers the restart, enabled
              // even though a job runs.
              i.launcher_outdated = true;
              in.launcher_rebuilt = true;
              in.busy = true;
              in.built_launcher = true;
            }),
       {kBranch, "G:Nouveau launcher compilé.", "B*+:Redémarrer le launcher"},
       true,
       true},
      {"launcher outdated, own release build",
       with(on_main(),
            [](auto& in, auto& i) {
              // built_launcher set gives the rebuild button; without it the card shows the build
              // command as a small line instead.
              i.launcher_outdated = true;
              in.built_launcher = true;
            }),
       {kBranch, "Y:Le launcher a été mis à jour : recompilez-le.", "B+:Recompiler le launcher"},
       true,
       true},
      {"launcher outdated, own release build, busy",
       with(on_main(),
            [](auto& in, auto& i) {
              // A running job leaves the rebuild button shown but disabled.
              i.launcher_outdated = true;
              in.built_launcher = true;
              in.busy = true;
            }),
       {kBranch, "Y:Le launcher a été mis à jour : recompilez-le.", "B-:Recompiler le launcher"},
       true,
       true},
      {"launcher outdated, another build of it",
       with(on_main(), [](auto&, auto& i) { i.launcher_outdated = true; }),
       {kBranch, "Y:Le launcher a été mis à jour : recompilez-le.",
        "S:Dans le dossier launcher : " + launcher_release_build_command()},
       true,
       true},
      {"game outdated, cannot build",
       with(on_main(), [](auto&, auto& i) { i.game_outdated = true; }),
       {kBranch, "Y:Le moteur du jeu a changé depuis la dernière compilation.", "B-:Recompiler le jeu"},
       true,
       true},
      {"game outdated, can build",
       with(on_main(),
            [](auto& in, auto& i) {
              // can_build from the inputs is what enables "Recompiler le jeu".
              i.game_outdated = true;
              in.can_build = true;
            }),
       {kBranch, "Y:Le moteur du jeu a changé depuis la dernière compilation.", "B+:Recompiler le jeu"},
       true,
       true},
      {"a failed rename shows its error last",
       with(on_main(),
            [](auto& in, auto&) {
              // Said holds the French and English texts; value appends the detail, and the error
              // comes after every other line.
              in.update_error = Said("Impossible de remplacer le launcher :", "Can't replace the launcher:")
                                    .value(" refusé");
            }),
       {kBranch, kUpToDate, "R:Impossible de remplacer le launcher : refusé"},
       true,
       true},
  };
  // Every state keeps the French title and, with no check running, no spinner.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto v = updates_view(c.in);
    EXPECT_EQ(v.title, "Mises à jour");
    EXPECT_FALSE(v.spinner);
    EXPECT_EQ(shown(v), c.lines);
    EXPECT_EQ(v.check_enabled, c.check_enabled);
    EXPECT_EQ(v.check_box.has_value(), c.check_box);
    // value_or with the expected label passes when the box is absent and checks its text when
    // present.
    EXPECT_EQ(v.check_box.value_or("Vérifier au démarrage"), "Vérifier au démarrage");
  }
}

// With every condition set, the buttons come in the order Update, RebuildLauncher, RebuildGame.
TEST(UpdatesCard, ButtonsActionsAndLink) {
  UpdatesCardInputs in;
  in.info = on_main(3);
  in.info->launcher_outdated = true;
  in.info->game_outdated = true;
  in.built_launcher = true;
  in.can_build = true;
  std::vector<UpdateAction> actions;
  std::vector<std::string> hovers;
  for (const auto& l : updates_view(in).lines)
    if (l.kind == Kind::Button) {
      actions.push_back(l.action);
      hovers.push_back(l.hover);
    }
  EXPECT_EQ(actions, (std::vector{UpdateAction::Update, UpdateAction::RebuildLauncher, UpdateAction::RebuildGame}));
  // The second button's hover is the launcher rebuild's.
  EXPECT_EQ(hovers[1], "Une à deux minutes, puis le launcher redémarre.");

  // Once the launcher is rebuilt, a restart action appears among the lines.
  in.launcher_rebuilt = true;
  bool restart = false;
  for (const auto& l : updates_view(in).lines) restart |= l.action == UpdateAction::RestartLauncher;
  EXPECT_TRUE(restart);

  // An archive installation in English: its last line is the link to kReleasesUrl.
  UpdatesCardInputs zip;
  zip.info = UpdateInfo{};
  zip.lang = 1;
  const auto v = updates_view(zip);
  ASSERT_EQ(v.lines.back().kind, Kind::Link);
  EXPECT_EQ(v.lines.back().text, "Published versions (GitHub)");
  EXPECT_EQ(v.lines.back().url, kReleasesUrl);
}

// While a check runs the spinner is on and the button keeps its label and hover.
TEST(UpdatesCard, SpinnerWhileChecking) {
  UpdatesCardInputs in;
  in.info = on_main();
  in.check_running = true;
  const auto v = updates_view(in);
  EXPECT_TRUE(v.spinner);
  EXPECT_EQ(v.check_label, "Vérifier");
  EXPECT_EQ(v.check_hover, "Interroge le dépôt du projet (branche main).");
}

namespace {

// The updates section drawn headless on a scratch project folder.
class UpdatesCardUi : public ::testing::Test {
 protected:
  // Each test gets its own scratch folder, and CORVANE_DATA sends the launcher's configuration
  // there.
  void SetUp() override {
    base_ = vxl_test::current_test_dir("main_card_updates");
    fs::create_directories(base_ / "config");
    // The ScopedEnv values sit in optionals so TearDown can restore them at a chosen point, after
    // the app is gone.
    data_env_.emplace("CORVANE_DATA", (base_ / "config").string());
    // git run in the scratch root must not find the checkout the tests are
    // built in (a pull there would succeed, or change it).
    ceiling_env_.emplace("GIT_CEILING_DIRECTORIES", base_.parent_path().string());
    app_ = test::make_test_app(base_);
    // settings_saved starts equal to settings.
    app_->setup.settings_saved = app_->setup.settings;
  }
  void TearDown() override {
    // A job still running posts into the channel, which outlives the record.
    app_.reset();
    // The variables are restored only after the app is destroyed, in the reverse order of setting
    // them.
    ceiling_env_.reset();
    data_env_.reset();
    fs::remove_all(base_);
  }
  // Each frame draws only the updates section of the app.
  test::UiDriver::Draw card() {
    return [this] { updates_section(*app_); };
  }
  void frame() { d_.frame(*app_, card()); }
  bool click(std::string_view label) { return d_.click(*app_, label, 0, card()); }
  // Draws frames while a job or a check runs, for at most 60 s; it returns at the deadline even if
  // work remains, so callers check the state afterwards.
  void run_until_idle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!app_->jobs.busy.is_idle() || app_->updates.check_running) &&
           std::chrono::steady_clock::now() < deadline) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  fs::path base_;
  std::optional<vxl_test::ScopedEnv> data_env_, ceiling_env_;
  std::unique_ptr<LauncherApp> app_;
  test::UiDriver d_;
};

}  // namespace

// is_git false: Vérifier is drawn disabled, the checkbox is absent, and a click on the disabled
// button starts no check.
TEST_F(UpdatesCardUi, ZipInstallationOffersNoCheck) {
  app_->updates.info = UpdateInfo{};
  frame();
  ASSERT_NE(d_.find("Vérifier"), nullptr);
  EXPECT_FALSE(d_.find("Vérifier")->enabled);
  EXPECT_EQ(d_.find("Vérifier au démarrage"), nullptr);
  ASSERT_NE(d_.find("Versions publiées (GitHub)"), nullptr);
  EXPECT_EQ(d_.find("Versions publiées (GitHub)")->kind, "link");
  ASSERT_TRUE(click("Vérifier"));
  EXPECT_FALSE(app_->updates.check_running);
}

TEST_F(UpdatesCardUi, ButtonsStartTheirWork) {
  UpdateInfo info = on_main(3);
  app_->updates.info = info;
  frame();
  ASSERT_NE(d_.find("Vérifier au démarrage"), nullptr);
  EXPECT_TRUE(d_.find("Vérifier au démarrage")->active);
  // The checkbox starts on and one click turns check_updates off in the settings.
  ASSERT_TRUE(click("Vérifier au démarrage"));
  EXPECT_FALSE(app_->setup.settings.check_updates);

  // The scratch folder is no checkout: the check finds none.
  ASSERT_TRUE(click("Vérifier"));
  EXPECT_TRUE(app_->updates.check_running);
  frame();
  EXPECT_EQ(d_.find("Vérifier"), nullptr);  // the spinner stands in its place
  run_until_idle();
  ASSERT_TRUE(app_->updates.info);
  EXPECT_FALSE(app_->updates.info->is_git);

  // Nor can it pull: the job fails, and ends.
  app_->updates.info = info;
  frame();
  ASSERT_TRUE(click("Mettre à jour"));
  // The click starts an Update job at once.
  EXPECT_EQ(app_->jobs.busy, BusyState::running(JobKind::Update));
  frame();
  EXPECT_FALSE(d_.find("Mettre à jour")->enabled);
  run_until_idle();
  EXPECT_TRUE(app_->jobs.busy.is_idle());
  // git pull fails here: GIT_CEILING_DIRECTORIES keeps git from finding the checkout the tests are
  // built in.
  EXPECT_EQ(app_->jobs.last_ok, false);
}

// A program that is not the project's own release build of the launcher
// gets the command to run instead of the button.
TEST_F(UpdatesCardUi, RebuildButtonOnlyInTheReleaseBuild) {
  UpdateInfo info = on_main();
  info.launcher_outdated = true;
  app_->updates.info = info;
  // A file is written at the release build's path under base_, so that path exists for the checks
  // below.
  const fs::path release = release_launcher_path(base_);
  fs::create_directories(release.parent_path());
  std::ofstream(release) << "#!/bin/sh\n";

  // A program run from elsewhere gets the build command line instead of the button.
  app_->updates.program_path = base_ / "elsewhere" / "VexwoldLauncher";
  frame();
  EXPECT_EQ(d_.find("Recompiler le launcher"), nullptr);
  EXPECT_NE(d_.find("Dans le dossier launcher : " + launcher_release_build_command()), nullptr);

  // Once the program path is the release build's own, the rebuild button appears, enabled.
  app_->updates.program_path = release;
  frame();
  ASSERT_NE(d_.find("Recompiler le launcher"), nullptr);
  EXPECT_TRUE(d_.find("Recompiler le launcher")->enabled);
}
