// The HD-pack and picture-export jobs end to end, through the real window
// painters in the headless driver: the picture script of the project runs
// with a stand-in Upscayl (ImageMagick) on a fixture game of a few PCX
// pictures made with ImageMagick.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "hd_fixtures.h"
#include "lists.h"
#include "tasks.h"
#include "mods.h"
#include "mods_upscayl.h"
#include "process_probe.h"
#include "scratch_files.h"
#include "ui_driver.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vxl;

namespace {

using vxl_test::png_size;

void write_exec(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
  ::chmod(p.c_str(), 0755);
}

using vxl_test::still_running;

// A stand-in picture script: one picture into the pack, then its pid and
// that of a child it starts into hd_job.pids (in the project root, where
// jobs run), then a long wait.
const char* const kSlowPictureScript = R"PY(import os, subprocess, sys, time
target = sys.argv[2]
os.makedirs(target, exist_ok=True)
with open(os.path.join(target, "LOC01.png"), "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
child = subprocess.Popen(["sleep", "300"])
with open("hd_job.pids.tmp", "w") as f:
    f.write("%d %d\n" % (os.getpid(), child.pid))
os.rename("hd_job.pids.tmp", "hd_job.pids")
time.sleep(300)
)PY";

// The same, quick: one picture, done.
const char* const kQuickPictureScript = R"PY(import os, sys
target = sys.argv[2]
os.makedirs(target, exist_ok=True)
with open(os.path.join(target, "LOC01.png"), "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n")
)PY";

// Set by KilledWindowLeavesNoJobAndNoHalfPack for the copy of this program
// it starts as the window to kill.
constexpr const char* kDriverRoot = "VXL_HD_DRIVER_ROOT";

class HdJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = vxl_test::scratch_dir("mods_hd_e2e", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "tools");
    fs::create_symlink(fs::path(VXR_SOURCE_DIR) / "tools" / "hd_export.py", root_ / "tools" / "hd_export.py");
    // The stand-in Upscayl in the layout of an install, with its models.
    upscayl_ = vxl_test::install_upscayl(root_ / "Upscayl", {"digital-art-4x", "realesrgan-x4plus", "a;touch PWNED"});
    // Opening a folder is recorded, not done.
    write_exec(root_ / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (root_ / "opened.txt").string() + "\"\n");

    saved_path_ = ::getenv("PATH") ? ::getenv("PATH") : "";
    ::setenv("PATH", ((root_ / "bin").string() + ":" + saved_path_).c_str(), 1);
    ::setenv("UPSCAYL_BIN", upscayl_.c_str(), 1);
    ::setenv("UPSCAYL_STANDIN_LOG", (root_ / "models.txt").c_str(), 1);
    ::setenv("CORVANE_DATA", (root_ / "data").c_str(), 1);
    fs::create_directories(root_ / "data");
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    for (const char* v : {"UPSCAYL_BIN", "UPSCAYL_STANDIN_LOG", "CORVANE_DATA"}) ::unsetenv(v);
  }

  fs::path make_game(const std::string& name) {
    const fs::path g = root_ / name;
    EXPECT_TRUE(vxl_test::make_pcx_game(g));
    return g;
  }

  // A launcher on the fixture game, after its requirements check.
  std::unique_ptr<LauncherApp> launcher(test::UiDriver& d, const fs::path& game) {
    auto app = test::make_test_app(root_);
    app->setup.settings.game_path = game.string();
    app->setup.settings_saved = app->setup.settings;
    rescan_mods(app->mods, app->pictures, app->setup);
    spawn_requirements_check(app->setup, app->jobs, app->tx);
    wait_idle(d, *app);
    EXPECT_EQ(app->setup.report.game_dir, game);
    EXPECT_TRUE(app->setup.report.python_version);
    EXPECT_EQ(app->mods.upscayl_bin, upscayl_);
    return app;
  }

  void wait_idle(test::UiDriver& d, LauncherApp& app) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    d.frame(app);
    while (!app.jobs.busy.is_idle() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      d.frame(app);
    }
    ASSERT_TRUE(app.jobs.busy.is_idle()) << "still busy";
    d.frame(app);
  }

  // Picks `model` in Upscayl's list and builds a pack of `parts` with it;
  // the job must succeed.
  void build_pack_with(test::UiDriver& d, LauncherApp& app, const std::string& model,
                       const std::array<bool, 4>& parts) {
    d.click(app, "upscayl_model");
    d.frame(app);
    ASSERT_TRUE(d.click(app, model));
    EXPECT_EQ(app.mods.upscayl_model, model);
    app.mods.hd_parts = parts;
    d.frame(app);
    d.click(app, "Créer le pack");
    wait_idle(d, app);
    ASSERT_EQ(app.jobs.last_ok, true) << log_text(app);
  }

  const ModInfo* find_mod(const LauncherApp& app, const std::string& folder) {
    for (const auto& m : app.mods.list)
      if (m.folder == folder) return &m;
    return nullptr;
  }

  std::string log_text(const LauncherApp& app) {
    std::string s;
    for (const auto& l : app.log) s += l + "\n";
    return s;
  }

  fs::path root_, upscayl_;
  std::string saved_path_;
};

TEST_F(HdJobs, PackWithOneModelPerPart) {
  const fs::path game = make_game("game");
  test::UiDriver d(1000, 2600);
  auto app = launcher(d, game);
  ASSERT_TRUE(d.find("Créer le pack"));
  EXPECT_TRUE(d.find("Créer le pack")->enabled);

  // Backgrounds and cutscenes with one model, the action bar with another.
  d.click(*app, "Même modèle pour tout");
  ASSERT_FALSE(app->mods.same_model_for_all);
  d.click(*app, "part_model_2");
  d.frame(*app);  // the pop-up settles where it shows
  ASSERT_TRUE(d.click(*app, "realesrgan-x4plus"));
  EXPECT_EQ(app->mods.part_models[2], "realesrgan-x4plus");

  d.click(*app, "Créer le pack");
  EXPECT_EQ(app->jobs.busy, BusyState::running(JobKind::Hd));
  d.frame(*app);
  EXPECT_TRUE(d.find("Arrêter"));
  wait_idle(d, *app);
  ASSERT_EQ(app->jobs.last_ok, true) << log_text(*app);

  const fs::path hd = root_ / "mods" / "hd_perso" / "hd";
  for (const char* name : {"LOC01.png", "LOC20.png", "CLIO1.png", "PANEL1.png"})
    EXPECT_EQ(png_size(hd / name), (std::pair<std::uint32_t, std::uint32_t>{1280, 800})) << name;
  EXPECT_FALSE(fs::exists(hd / "SPRITES"));  // characters and objects were not ticked
  EXPECT_EQ(vxl_test::slurp(root_ / "models.txt"),
            "digital-art-4x\ndigital-art-4x\ndigital-art-4x\nrealesrgan-x4plus\n");
  const std::string ini = vxl_test::slurp(root_ / "mods" / "hd_perso" / "mod.ini");
  EXPECT_NE(ini.find("description=Agrandi ×4 avec Upscayl, un modèle par partie : décors digital-art-4x, "
                     "cinématiques digital-art-4x, barre realesrgan-x4plus\n"),
            std::string::npos)
      << ini;

  // The pack lists as a mod with its count, and the header shows its picture.
  const ModInfo* pack = find_mod(*app, "hd_perso");
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->hd_images, 4u);
  // The header's pictures are decoded on a worker and shown once posted.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  d.frame(*app);
  while ((app->pictures.art.hd_images.empty() || !app->pictures.art.hd_images[0]) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
    d.frame(*app);
  }
  ASSERT_FALSE(app->pictures.art.backdrop_names.empty());
  EXPECT_EQ(app->pictures.art.backdrop_names[0], "LOC01");
  ASSERT_EQ(app->pictures.art.hd_images.size(), app->pictures.art.backdrop_names.size());
  ASSERT_TRUE(app->pictures.art.hd_images[0]);
  EXPECT_EQ(app->pictures.art.hd_images[0]->width, 1280u);
  // A composite pack names no model: no upkeep buttons on its row.
  EXPECT_FALSE(d.find("Réparer"));
}

// A model whose name starts with "-" builds and repairs a pack: the picture
// script takes it as the model, not as one of its options.
TEST_F(HdJobs, ModelStartingWithADash) {
  const fs::path game = make_game("game");
  std::ofstream(root_ / "Upscayl" / "resources" / "models" / "-x.param");
  test::UiDriver d(1000, 2600);
  auto app = launcher(d, game);
  // The action bar only.
  ASSERT_NO_FATAL_FAILURE(build_pack_with(d, *app, "-x", {false, false, true, false}));
  const fs::path pack = root_ / "mods" / "hd_upscayl_-x";
  EXPECT_EQ(png_size(pack / "hd" / "PANEL1.png"), (std::pair<std::uint32_t, std::uint32_t>{1280, 800}));
  const ModInfo* mod = find_mod(*app, "hd_upscayl_-x");
  ASSERT_TRUE(mod);
  EXPECT_EQ(mod->model, "-x");

  std::ofstream(pack / "hd" / "PANEL1.png", std::ios::trunc);  // an interrupted picture
  d.frame(*app);
  ASSERT_TRUE(d.click(*app, "Réparer"));
  wait_idle(d, *app);
  ASSERT_EQ(app->jobs.last_ok, true) << log_text(*app);
  EXPECT_EQ(png_size(pack / "hd" / "PANEL1.png"), (std::pair<std::uint32_t, std::uint32_t>{1280, 800}));
  EXPECT_EQ(vxl_test::slurp(root_ / "models.txt"), "-x\n-x\n");
}

// Hostile names in the game folder and the models folder reach the picture
// script and Upscayl as plain names; no shell runs them.
TEST_F(HdJobs, HostileNamesRunNothingAndExportOpensItsFolder) {
  const fs::path game = make_game("x$(touch PWNED2)");
  test::UiDriver d(1000, 2600);
  auto app = launcher(d, game);

  // The action bar, then the sprites.
  ASSERT_NO_FATAL_FAILURE(build_pack_with(d, *app, "a;touch PWNED", {false, false, true, true}));

  const fs::path pack = root_ / "mods" / "hd_upscayl_a;touch PWNED";
  EXPECT_EQ(png_size(pack / "hd" / "PANEL1.png"), (std::pair<std::uint32_t, std::uint32_t>{1280, 800}));
  EXPECT_FALSE(fs::exists(pack / "hd" / "LOC01.png"));
  EXPECT_EQ(png_size(pack / "hd" / "SHEETS" / "OSS.png"), (std::pair<std::uint32_t, std::uint32_t>{384, 256}));
  EXPECT_EQ(png_size(pack / "hd" / "SPRITES" / "OSS_01.png"), (std::pair<std::uint32_t, std::uint32_t>{128, 128}));
  const ModInfo* mod = find_mod(*app, "hd_upscayl_a;touch PWNED");
  ASSERT_TRUE(mod);
  EXPECT_EQ(mod->model, "a;touch PWNED");
  EXPECT_EQ(mod->hd_images, 1u);
  EXPECT_EQ(mod->sprite_images, 3u);

  // The pack's row repairs it: nothing is empty, nothing is redone.
  ASSERT_TRUE(d.find("Réparer"));
  std::ofstream(pack / "hd" / "SPRITES" / "OSS_02.png", std::ios::trunc);  // an interrupted picture
  d.click(*app, "Réparer");
  wait_idle(d, *app);
  ASSERT_EQ(app->jobs.last_ok, true) << log_text(*app);
  EXPECT_EQ(png_size(pack / "hd" / "SPRITES" / "OSS_02.png"), (std::pair<std::uint32_t, std::uint32_t>{128, 128}));

  // Export: the confirmation, then the job, then its folder opens.
  d.click(*app, "Exporter les images d'origine");
  EXPECT_TRUE(app->mods.export_confirm_open);
  d.frame(*app);
  ASSERT_TRUE(d.click(*app, "Lancer l'export"));
  EXPECT_FALSE(app->mods.export_confirm_open);
  EXPECT_EQ(app->jobs.busy, BusyState::running(JobKind::HdExport));
  wait_idle(d, *app);
  ASSERT_EQ(app->jobs.last_ok, true) << log_text(*app);
  const fs::path exported = root_ / "mods" / "_decors_originaux";
  EXPECT_EQ(png_size(exported / "LOC01.png"), (std::pair<std::uint32_t, std::uint32_t>{320, 200}));
  EXPECT_EQ(png_size(exported / "SHEETS" / "OSS.png"), (std::pair<std::uint32_t, std::uint32_t>{96, 64}));
  EXPECT_TRUE(fs::exists(exported / "SPRITES" / "OSS_01.png"));
  EXPECT_FALSE(find_mod(*app, "_decors_originaux"));  // not a mod
  // xdg-open runs apart from the job: give it a moment.
  for (int i = 0; i < 200 && vxl_test::slurp(root_ / "opened.txt").empty(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(vxl_test::slurp(root_ / "opened.txt"), exported.string() + "\n");

  for (const char* name : {"PWNED", "PWNED2"}) {
    EXPECT_FALSE(fs::exists(root_ / name)) << name;
    EXPECT_FALSE(fs::exists(fs::current_path() / name)) << name;
  }
}

// The window killed (SIGKILL) while it makes an HD pack: two seconds later
// nothing it started runs, and the window started again lists no half pack.
// The window is this test program again, driving the real painters.
TEST_F(HdJobs, KilledWindowLeavesNoJobAndNoHalfPack) {
  const fs::path game = make_game("game");
  fs::remove(root_ / "tools" / "hd_export.py");
  std::ofstream(root_ / "tools" / "hd_export.py") << kSlowPictureScript;

  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::vector<std::string> argv = {self, "--gtest_filter=HdPackDriver.StartsAPackAndRunsOn"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back(std::string(kDriverRoot) + "=" + root_.string());
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& v : env) envp.push_back(const_cast<char*>(v.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (root_ / "driver.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t window = -1;
  ASSERT_EQ(::posix_spawn(&window, self.c_str(), &actions, nullptr, args.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  const fs::path pids_file = root_ / "hd_job.pids";
  const auto limit = std::chrono::steady_clock::now() + 120s;
  while (!fs::exists(pids_file) && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(20ms);
  const bool started = fs::exists(pids_file);
  ::kill(window, SIGKILL);
  ::waitpid(window, nullptr, 0);
  ASSERT_TRUE(started) << vxl_test::slurp(root_ / "driver.txt");

  std::this_thread::sleep_for(2s);
  std::istringstream pids(vxl_test::slurp(pids_file));
  std::vector<pid_t> job;
  for (pid_t pid; pids >> pid;) job.push_back(pid);
  ASSERT_EQ(job.size(), 2u);
  std::size_t left = 0;
  for (const pid_t pid : job) {
    if (!still_running(pid)) continue;
    ++left;
    ::kill(pid, SIGKILL);
  }
  EXPECT_EQ(left, 0u) << "of the picture script and the program it started";

  // The window started again lists no pack.
  std::ofstream(root_ / "tools" / "hd_export.py", std::ios::trunc) << kQuickPictureScript;
  test::UiDriver d(1000, 2600);
  auto app = launcher(d, game);
  EXPECT_TRUE(app->mods.list.empty()) << app->mods.list.size() << " listed, the first "
                                      << (app->mods.list.empty() ? "" : app->mods.list[0].folder);
  // A pack made now is listed whole, and the half one is gone.
  d.click(*app, "Créer le pack");
  wait_idle(d, *app);
  ASSERT_EQ(app->jobs.last_ok, true) << log_text(*app);
  ASSERT_EQ(app->mods.list.size(), 1u);
  EXPECT_EQ(app->mods.list[0].folder, "hd_upscayl");
  EXPECT_EQ(app->mods.list[0].hd_images, 1u);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(root_ / "mods")) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"hd_upscayl"});
}

// The window that KilledWindowLeavesNoJobAndNoHalfPack kills: it starts a
// pack and draws frames until it is killed. Skipped when run on its own.
TEST(HdPackDriver, StartsAPackAndRunsOn) {
  const char* root_text = ::getenv(kDriverRoot);
  if (!root_text) GTEST_SKIP() << "started by HdJobs.KilledWindowLeavesNoJobAndNoHalfPack";
  const fs::path root = root_text;
  auto app = test::make_test_app(root);
  app->setup.settings.game_path = (root / "game").string();
  app->setup.settings_saved = app->setup.settings;
  rescan_mods(app->mods, app->pictures, app->setup);
  spawn_requirements_check(app->setup, app->jobs, app->tx);
  test::UiDriver d(1000, 2600);
  const auto limit = std::chrono::steady_clock::now() + 300s;
  d.frame(*app);
  while (!app->jobs.busy.is_idle() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(20ms);
    d.frame(*app);
  }
  d.frame(*app);
  ASSERT_TRUE(d.click(*app, "Créer le pack"));
  ASSERT_EQ(app->jobs.busy, BusyState::running(JobKind::Hd));
  while (std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(20ms);
    d.frame(*app);
  }
}

}  // namespace
