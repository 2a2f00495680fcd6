// The set-up path as a player takes it, on the real painters driven
// headless: the fixture game's folder typed into step 1 is recognised (this
// program links the fixture game's digest table), "Générer et compiler"
// runs the project's build script (a stand-in that waits for the test's
// go-ahead), the status bar shows the job, and the check that follows the
// job finds the engine built.
#include <gtest/gtest.h>

#include <sstream>

#include "column_fixtures.h"
#include "column.h"
#include "frame.h"
#include "tasks.h"
#include "plat_text.h"
#include "ui_driver.h"

namespace fs = std::filesystem;
using namespace vxl;
using namespace vxl_test;

namespace {

const fs::path kGame = VXR_FIXTURE_GAME_DIR;

bool logged(const LauncherApp& app, const std::string& line) {
  return std::find(app.log.begin(), app.log.end(), line) != app.log.end();
}

// What both tests run under: git kept inside the scratch folder, the data
// folder there, no zig or translator named from outside, and the system's
// tools first on the PATH (its Python answers the check's probes at once;
// version managers' shims take seconds).
struct ProjectEnvironment {
  explicit ProjectEnvironment(const fs::path& base)
      : ceiling("GIT_CEILING_DIRECTORIES", base.string()),
        data("CORVANE_DATA", (base / "data").string()),
        no_zig("VXR_ZIG", std::nullopt),
        no_recomp("VXR_RECOMP", std::nullopt),
        path("PATH", "/usr/bin:" + std::string(std::getenv("PATH"))) {}
  ScopedEnv ceiling, data, no_zig, no_recomp, path;
};

// The fixture game's two programs in a new folder.
void copy_fixture_game(const fs::path& game) {
  fs::create_directories(game);
  fs::copy_file(kGame / "PELLAM.EXE", game / "PELLAM.EXE");
  fs::copy_file(kGame / "INTRO.EXE", game / "INTRO.EXE");
}

// The launcher on `root` (no update check, the game folder as given),
// drawing its column headless.
struct ColumnRun {
  ColumnRun(const fs::path& root, const std::string& game_path) : app(test::make_test_app(root)) {
    app->setup.settings.check_updates = false;
    app->setup.settings.game_path = game_path;
    app->setup.settings_saved = app->setup.settings;
  }
  // Draws frames until `done` holds; false when it never does.
  bool frames_until(const std::function<bool()>& done) {
    return wait_for([&] {
      d.frame(*app, column);
      return done();
    });
  }

  test::UiDriver d{1000.0f, 2400.0f};
  std::unique_ptr<LauncherApp> app;
  const test::UiDriver::Draw column = [this] { section_column(*app); };
};

}  // namespace

TEST(SetupEndToEnd, TypedFixtureGameIsBuiltFromStepThree) {
  const fs::path base = fresh_dir("column_e2e");
  const fs::path root = base / "project";
  const ProjectEnvironment env(base);

  // The project: a build script that waits for `go`, then writes an engine
  // that can load a save; zig, the translator and SDL2's header in place.
  fs::create_directories(root / "runtime");
  write_text(root / "VERSION", "9.8.7\n");
  write_text(root / "build_zig.sh",
             "echo \"building from $1\"\n"
             "while [ ! -e go ]; do sleep 0.02; done\n"
             "mkdir -p build && printf 'pellam --charger\\000 engine' > build/pellam\n"
             "echo engine built\n");
  for (const char* tool : {"third_party/zig-linux/zig", "bin/vxr-recomp", "third_party/SDL2-linux/include/SDL2/SDL.h"}) {
    fs::create_directories((root / tool).parent_path());
    write_text(root / tool, "");
  }
  // A game folder whose name needs quoting in the command.
  const fs::path game = base / "Oss's CD";
  copy_fixture_game(game);

  ColumnRun run(root, "");
  test::UiDriver& d = run.d;
  const auto& app = run.app;
  const test::UiDriver::Draw& column = run.column;

  // Step 1: the typed folder is checked once and recognised.
  d.frame(*app, column);
  ASSERT_NE(d.find("spinner"), nullptr);
  ASSERT_TRUE(d.type(*app, "game_path", game.string(), &column));
  EXPECT_TRUE(app->jobs.busy.is_checking());
  ASSERT_TRUE(run.frames_until([&] { return app->jobs.busy.is_idle(); }));
  EXPECT_FALSE(app->setup.requirements_recheck);
  ASSERT_EQ(app->setup.report.game_dir, game);
  ASSERT_TRUE(app->setup.report.sdl2_ok && app->setup.report.gl_ok)
      << "SDL2 and OpenGL are needed on the test machine";
  EXPECT_EQ(app->setup.shown, true);
  d.frame(*app, column);
  EXPECT_NE(d.find("Jeu trouvé"), nullptr);
  EXPECT_NE(d.find(game.string()), nullptr);
  EXPECT_NE(d.find("Français"), nullptr);
  ASSERT_NE(d.find("Générer et compiler"), nullptr);
  ASSERT_TRUE(d.find("Générer et compiler")->enabled);
  EXPECT_FALSE(d.find("Recompiler seulement")->enabled);  // nothing generated yet

  // Step 3: the build runs the script on the game folder, quoted.
  ASSERT_TRUE(d.click(*app, "Générer et compiler", 0, column));
  ASSERT_TRUE(app->jobs.busy.is_job());
  EXPECT_EQ(app->jobs.busy.job(), JobKind::Build);
  const std::string echo = "> sh build_zig.sh '" + (base / "Oss").string() + "'\\''s CD'";
  ASSERT_TRUE(run.frames_until([&] { return logged(*app, "building from " + game.string()); }));
  EXPECT_TRUE(logged(*app, first_build_note(0)));
  EXPECT_TRUE(logged(*app, echo));
  ASSERT_TRUE(app->jobs.progress);
  EXPECT_EQ(app->jobs.progress->step, 1u);
  EXPECT_EQ(app->jobs.progress->steps, 1u);
  EXPECT_FALSE(d.find("Générer et compiler")->enabled);
  EXPECT_NE(d.find("spinner"), nullptr);
  // The status bar names the running job.
  d.frame(*app, [&] { frame_top_bar(*app); });
  EXPECT_NE(d.find("Compilation en cours…"), nullptr);

  write_text(root / "go", "");
  ASSERT_TRUE(run.frames_until([&] { return app->jobs.last_ok.has_value() && app->jobs.busy.is_idle(); }));
  EXPECT_EQ(app->jobs.last_ok, true);
  EXPECT_TRUE(logged(*app, "engine built"));
  EXPECT_EQ(app->log.back(), "== OK ==");
  // The check after the job found the engine and the stamp it was given.
  ASSERT_TRUE(run.frames_until([&] { return app->setup.report.built && app->jobs.busy.is_idle(); }));
  EXPECT_TRUE(app->setup.report.engine_can_load_save);
  EXPECT_EQ(app->setup.report.built_version, "9.8.7");
  d.frame(*app, column);
  EXPECT_NE(d.find("Terminé"), nullptr);
  EXPECT_NE(d.find("build/pellam · 9.8.7"), nullptr);
  EXPECT_EQ(d.find("Échec, voir le journal"), nullptr);
}

#ifdef VXR_RECOMP_FIXTURE
// The project's own build script after a real build: the generated C is
// where step 3 looks for it, so "Recompiler seulement" is offered, and it
// compiles again without translating anything.
TEST(SetupEndToEnd, RebuildOnlyAfterARealBuild) {
  const fs::path base = fresh_dir("column_e2e_nogen");
  const fs::path root = base / "project";
  const ProjectEnvironment env(base);

  fs::create_directories(root);
  fs::copy_file(fs::path(VXR_SOURCE_DIR) / "build_zig.sh", root / "build_zig.sh");
  fs::copy(fs::path(VXR_SOURCE_DIR) / "runtime", root / "runtime", fs::copy_options::recursive);
  // The translator: the fixture's recompiler, the first argument of each
  // call noted (a game file to translate, or --version-jeu).
  const fs::path calls = base / "recomp-calls";
  stand_in(root / "bin", "vxr-recomp",
           "echo \"$1\" >> " + shell_quote(calls.string()) + "\nexec " + shell_quote(VXR_RECOMP_FIXTURE) + " \"$@\"");
  // zig: the system's C compiler under its name (the real one's first run
  // takes a minute; it has a test of its own).
  stand_in(root / "third_party" / "zig-linux", "zig", "[ \"$1\" = cc ] || exit 9\nshift\nexec cc \"$@\"");
  const fs::path game = base / "cd";
  copy_fixture_game(game);

  ColumnRun run(root, game.string());
  test::UiDriver& d = run.d;
  const auto& app = run.app;
  const test::UiDriver::Draw& column = run.column;
  const auto job_done = [&] { return app->jobs.last_ok.has_value() && app->jobs.busy.is_idle(); };
  const auto translations = [&] {
    std::istringstream lines(slurp(calls));
    int n = 0;
    for (std::string line; std::getline(lines, line);) n += line.ends_with(".EXE");
    return n;
  };

  spawn_requirements_check(app->setup, app->jobs, app->tx);
  ASSERT_TRUE(run.frames_until([&] { return app->jobs.busy.is_idle(); }));
  ASSERT_EQ(app->setup.report.game_dir, game);
  ASSERT_NE(d.find("Générer et compiler"), nullptr);
  ASSERT_TRUE(d.find("Générer et compiler")->enabled);
  EXPECT_FALSE(d.find("Recompiler seulement")->enabled);

  ASSERT_TRUE(d.click(*app, "Générer et compiler", 0, column));
  ASSERT_TRUE(run.frames_until(job_done));
  ASSERT_EQ(app->jobs.last_ok, true) << ::testing::PrintToString(app->log);
  ASSERT_TRUE(run.frames_until([&] { return app->setup.report.built && app->jobs.busy.is_idle(); }));
  d.frame(*app, column);
  ASSERT_TRUE(d.find("Recompiler seulement")->enabled);
  const auto translated = translations();
  EXPECT_EQ(translated, 2);  // PELLAM.EXE and INTRO.EXE

  fs::remove(root / "build" / "pellam");
  app->jobs.last_ok.reset();
  ASSERT_TRUE(d.click(*app, "Recompiler seulement", 0, column));
  EXPECT_EQ(app->jobs.busy.job(), JobKind::BuildNogen);
  ASSERT_TRUE(run.frames_until(job_done));
  EXPECT_EQ(app->jobs.last_ok, true) << ::testing::PrintToString(app->log);
  EXPECT_TRUE(fs::is_regular_file(root / "build" / "pellam"));
  EXPECT_EQ(translations(), translated);
}
#endif
