#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <functional>
#include <set>
#include <thread>

#include "app.h"
#include "channel.h"
#include "mods_jobs.h"
#include "mods_hdpack.h"
#include "plat_process.h"
#include "plat_system.h"
#include "scratch_files.h"
#include "version.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vxl::HdPart;

namespace {

// The second group's patterns are taken from HD_GROUPS itself, so the expected cutscene motif
// stays in step with that table.
const std::string kCutscenes(vxl::HD_GROUPS[1].patterns);

TEST(HdParts, FromTheCard) {
  const std::array<std::string, 4> own = {"m0", "m1", "m2", "m3"};
  struct Case {
    std::array<bool, 4> ticked;
    bool same;
    std::vector<HdPart> parts;
  } cases[] = {
      {{true, true, true, false}, true, {{0, "s"}, {1, "s"}, {2, "s"}}},
      {{true, false, true, true}, false, {{0, "m0"}, {2, "m2"}, {3, "m3"}}},
      {{false, false, false, false}, false, {}},
      {{false, false, false, true}, true, {{3, "s"}}},
  };
  // When same is true, every ticked part gets the shared model "s"; otherwise each part takes its
  // own model from own at its index, and unticked groups give no part at all.
  for (const auto& c : cases) EXPECT_EQ(vxl::checked_hd_parts(c.ticked, c.same, "s", own), c.parts);
}

TEST(HdParts, ModelsPatternsAndDescriptions) {
  const std::vector<HdPart> parts = {{0, "alpha"}, {1, "beta"}, {2, "alpha"}, {3, "gamma"}};
  // Only groups 0 to 2 give motif models, in order and with duplicates kept; gamma, in group 3, is
  // left out.
  EXPECT_EQ(vxl::motif_models(parts), (std::vector<std::string>{"alpha", "beta", "alpha"}));
  // A model's patterns come from every part of groups 0 to 2 that uses it: alpha gives group 0's
  // "LOC*" and group 2's panel names, and gamma, used only by group 3, gives none.
  EXPECT_EQ(vxl::motif_patterns(parts, "alpha"), (std::vector<std::string>{"LOC*", "PANEL1,PANEL2"}));
  EXPECT_EQ(vxl::motif_patterns(parts, "beta"), (std::vector<std::string>{kCutscenes}));
  EXPECT_TRUE(vxl::motif_patterns(parts, "gamma").empty());
  EXPECT_EQ(vxl::part_descriptions(parts),
            (std::vector<std::string>{"décors alpha", "cinématiques beta", "barre alpha", "sprites gamma"}));
}

// The folder a new pack gets: one rule for the card and the job.
TEST(HdParts, PackFolderName) {
  struct Case {
    std::vector<HdPart> parts;
    std::string code;
    std::string name;
  } cases[] = {
      {{{0, "digital-art-4x"}, {3, "digital-art-4x"}}, "en", "hd_upscayl_en"},
      {{{0, "digital-art-4x"}}, "fr", "hd_upscayl"},
      {{{1, "realesrgan-x4plus"}, {2, "realesrgan-x4plus"}}, "fr", "hd_upscayl_realesrgan-x4plus"},
      {{{0, "a"}, {1, "b"}}, "de", "hd_perso_de"},
      {{}, "fr", "hd_perso"},
  };
  // One model, digital-art-4x, gives hd_upscayl, with the language suffix for any language but fr;
  // another single model gives hd_upscayl_<model>; mixed models or no parts give hd_perso,
  // suffixed the same way.
  for (const auto& c : cases) EXPECT_EQ(vxl::hd_pack_dir_name(c.parts, c.code), c.name);
}

TEST(HdPackPlan, CommandsInOrder) {
  const fs::path game = "/g", mods = "/m";
  // Game and target paths are single-quoted, and the target is the pack folder plus hd.
  const std::string base = "python3 -I tools/hd_export.py '/g' '/m/hd_perso/hd'";

  // Three models give a composite pack with no single model; alpha's two groups share one --motif
  // joined by a comma, and the group-3 part becomes a sprites-only command with --sans-decors.
  auto plan = vxl::plan_hd_pack(game, mods, "fr", std::nullopt,
                                {{0, "alpha"}, {1, "beta"}, {2, "alpha"}, {3, "gamma"}}, std::nullopt);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->pack, mods / "hd_perso");
  EXPECT_FALSE(plan->model);
  EXPECT_EQ(plan->descriptions, "décors alpha, cinématiques beta, barre alpha, sprites gamma");
  EXPECT_EQ(plan->commands,
            (std::vector<std::string>{base + " --motif 'LOC*,PANEL1,PANEL2' --upscayl='alpha'",
                                      base + " --motif '" + kCutscenes + "' --upscayl='beta'",
                                      base + " --sans-decors --planches --sprites --upscayl='gamma'"}));

  // Only the sprites group; a second group-3 part does not add a command.
  plan = vxl::plan_hd_pack(game, mods, "fr", fs::path("/m/my pack"), {{3, "x"}, {3, "y"}}, fs::path("/o/up bin"));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->pack, fs::path("/m/my pack"));
  EXPECT_EQ(plan->commands, (std::vector<std::string>{
                                "python3 -I tools/hd_export.py '/g' '/m/my pack/hd' --sans-decors --planches "
                                "--sprites --upscayl='x' --upscayl-bin='/o/up bin'"}));

  plan = vxl::plan_hd_pack(game, mods, "en", std::nullopt, {{0, "digital-art-4x"}, {2, "digital-art-4x"}},
                           std::nullopt);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->pack, mods / "hd_upscayl_en");
  EXPECT_EQ(plan->model, "digital-art-4x");
  // Groups 0 and 2 share the model, so their patterns go into a single command.
  EXPECT_EQ(plan->commands.size(), 1u);

  // Without parts there is no plan.
  EXPECT_FALSE(vxl::plan_hd_pack(game, mods, "fr", std::nullopt, {}, std::nullopt));
}

// Hostile folder and model names reach the script as single arguments and
// run nothing: a stand-in python3 records the arguments it was given. Values
// that may start with "-" come as "--option=value", and a relative folder
// starting with "-" as "./-…", so the script never takes them for options.
TEST(HdPackPlan, HostileNamesStayArguments) {
  const fs::path dir = vxl_test::scratch_dir("mods_hdpack", "hostile");
  fs::create_directories(dir / "bin");
  std::ofstream(dir / "bin" / "python3") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n";
  ::chmod((dir / "bin" / "python3").c_str(), 0755);

  const fs::path game = dir / "x$(touch PWNED2)";
  const fs::path mods = dir / "m'q\"`touch PWNED3`";
  const fs::path bin = dir / "up;touch PWNED5";
  // Game, mods, binary and both model names each hold a different shell trick; each trick would
  // create a PWNED file if the shell ran it.
  auto plan = vxl::plan_hd_pack(game, mods, "fr", std::nullopt, {{0, "a;touch PWNED"}, {3, "-b$(touch PWNED4)"}}, bin);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->commands.size(), 2u);
  const fs::path hd = mods / "hd_perso" / "hd";  // two models: a composite pack
  // Export commands for a game "-g" and a target "-t", without and with the sprites options.
  const auto [exported, exported_sprites] = vxl::export_commands("-g", "-t");

  const struct Case {
    std::string command;
    std::vector<std::string> args;
  } cases[] = {
      {plan->commands[0],
       {"-I", "tools/hd_export.py", game.string(), hd.string(), "--motif", "LOC*", "--upscayl=a;touch PWNED",
        "--upscayl-bin=" + bin.string()}},
      {plan->commands[1],
       {"-I", "tools/hd_export.py", game.string(), hd.string(), "--sans-decors", "--planches", "--sprites",
        "--upscayl=-b$(touch PWNED4)", "--upscayl-bin=" + bin.string()}},
      {vxl::repair_command("-g", "-p", "-m", fs::path("-u/upscayl-bin")),
       {"-I", "tools/hd_export.py", "./-g", "./-p/hd", "--reparer", "--upscayl=-m", "--upscayl-bin=-u/upscayl-bin"}},
      {exported, {"-I", "tools/hd_export.py", "./-g", "./-t"}},
      {exported_sprites, {"-I", "tools/hd_export.py", "./-g", "./-t", "--sans-decors", "--planches", "--sprites"}},
  };
  const std::string path = "PATH=" + (dir / "bin").string() + ":/usr/bin:/bin ";
  for (const auto& c : cases) {
    vxl::Command cmd;
    cmd.program = "sh";
    cmd.args = {"-c", path + c.command};
    cmd.cwd = dir;
    auto ran = vxl::capture_process(cmd);
    ASSERT_TRUE(std::holds_alternative<vxl::Captured>(ran));
    std::vector<std::string> got;
    std::istringstream lines(vxl_test::slurp(dir / "args.txt"));
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    // Each name must come through byte for byte as one argument, and relative dashed paths must
    // come with the "./" prefix.
    EXPECT_EQ(got, c.args) << c.command;
  }
  // Not one of the embedded commands ran.
  for (const char* name : {"PWNED", "PWNED2", "PWNED3", "PWNED4", "PWNED5"}) EXPECT_FALSE(fs::exists(dir / name));
}

struct JobApp {
  vxl::LauncherApp app;
  // Gives the app a channel of its own, so the job's messages reach this test's rx.
  JobApp() {
    auto [tx, rx] = vxl::make_channel();
    app.tx = tx;
    app.rx = std::move(rx);
  }
  // Drains the channel until the job ends, and ends the card's job as the
  // window does then.
  std::vector<std::string> wait() {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      while (auto m = app.rx.try_recv()) {
        if (auto* log = std::get_if<vxl::msg::Log>(&*m)) lines.push_back(log->line);
        if (auto* done = std::get_if<vxl::msg::JobDone>(&*m)) {
          vxl::end_mods_job(app, done->ok, done->stopped);
          return lines;
        }
      }
      std::this_thread::sleep_for(10ms);
    }
    // A job that never ends fails the test but still returns the lines it gathered.
    ADD_FAILURE() << "the job did not end";
    return lines;
  }
};

// Each case leaves out one of game folder, project root or parts; start_hd_pack must then stay
// idle and create no mods folder.
TEST(StartHdPack, NothingWithoutGameFolderRootOrParts) {
  const fs::path dir = vxl_test::scratch_dir("mods_hdpack", "nothing");
  struct Case {
    bool game, root, parts;
  } cases[] = {{false, true, true}, {true, false, true}, {true, true, false}};
  for (const auto& c : cases) {
    JobApp j;
    if (c.game) j.app.setup.report.game_dir = dir / "game";
    if (c.root) j.app.setup.project_root = dir;
    std::vector<HdPart> parts;
    if (c.parts) parts.push_back({0, "m"});
    vxl::start_hd_pack(j.app, std::nullopt, parts);
    EXPECT_TRUE(j.app.jobs.busy.is_idle());
    EXPECT_FALSE(fs::exists(dir / "mods"));
  }
}

TEST(StartHdPack, ModIniOfTheNewPack) {
  const fs::path dir = vxl_test::scratch_dir("mods_hdpack", "ini");
  // A picture script that makes nothing and succeeds: the pack's last steps
  // follow a job that succeeded.
  fs::create_directories(dir / "tools");
  // A script that only prints and exits 0, so the steps after a successful job run with no picture
  // work.
  std::ofstream(dir / "tools" / "hd_export.py") << "print('done')\n";
  {
    // One model for the English game: the ini is written only when missing.
    JobApp j;
    j.app.setup.project_root = dir;
    j.app.setup.report.game_dir = dir / "game";
    j.app.setup.report.version = vxl::VersionKnown{vxl::GameVersion::en};
    const std::vector<HdPart> parts = {{0, "digital-art-4x"}, {1, "digital-art-4x"}, {2, "digital-art-4x"},
                                       {3, "digital-art-4x"}};
    vxl::start_hd_pack(j.app, std::nullopt, parts);
    EXPECT_EQ(j.app.jobs.busy, vxl::BusyState::running(vxl::JobKind::Hd));
    j.wait();
    const fs::path ini = dir / "mods" / "hd_upscayl_en" / "mod.ini";
    // The game version set to English gives game=en in the ini.
    EXPECT_NE(vxl_test::slurp(ini).find("game=en\n"), std::string::npos);
    std::ofstream(ini) << "[mod]\nname=Mine\n";
    // Set back to idle by hand, so the second start finds no job running.
    j.app.jobs.busy = vxl::BusyState::idle();
    vxl::start_hd_pack(j.app, std::nullopt, parts);
    j.wait();
    // For a single-model pack, an ini that already exists is left exactly as the user wrote it.
    EXPECT_EQ(vxl_test::slurp(ini), "[mod]\nname=Mine\n");
  }
  {
    // Models per part for the French game: rewritten every time.
    JobApp j;
    j.app.setup.project_root = dir;
    j.app.setup.report.game_dir = dir / "game";
    const fs::path ini = dir / "mods" / "hd_perso" / "mod.ini";
    fs::create_directories(ini.parent_path());
    // An old ini is put in place first, to show that a composite pack rewrites it.
    std::ofstream(ini) << "old";
    vxl::start_hd_pack(j.app, std::nullopt, {{0, "alpha"}, {1, "beta"}, {2, "alpha"}, {3, "gamma"}});
    const auto lines = j.wait();
    const std::string text = vxl_test::slurp(ini);
    // No version is set for this app, and the ini says game=fr.
    EXPECT_NE(text.find("game=fr\n"), std::string::npos);
    EXPECT_NE(text.find(": décors alpha, cinématiques beta, barre alpha, sprites gamma\n"), std::string::npos) << text;
    // The commands ran.
    ASSERT_FALSE(lines.empty());
    // The first log line is the echoed command, prefixed "> "; rfind from position 0 tests that
    // prefix.
    EXPECT_EQ(lines.front().rfind("> python3 -I tools/hd_export.py ", 0), 0u);
  }
}

// A new pack shows in the mods folder only once its job has succeeded: it is
// made under a hidden name and moved into place with its mod.ini. A job that
// fails leaves nothing, and what a killed window left hidden goes when the
// next pack starts.
TEST(StartHdPack, ANewPackShowsOnlyWhole) {
  const fs::path dir = vxl_test::scratch_dir("mods_hdpack", "whole");
  fs::create_directories(dir / "tools");
  std::ofstream(dir / "tools" / "hd_export.py")
      << "import os, sys\n"
         "os.makedirs(sys.argv[2], exist_ok=True)\n"
         "open(os.path.join(sys.argv[2], 'LOC01.png'), 'wb').write(b'png')\n"
         "sys.exit(1 if os.path.exists('fail') else 0)\n";
  const fs::path mods = dir / "mods";
  // Left by a window that was killed (no process has that id: past the
  // system's largest).
  fs::create_directories(mods / ".hd_upscayl.tmp-99999999-0" / "hd");
  const auto names = [&] {
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(mods)) found.insert(e.path().filename().string());
    return found;
  };
  JobApp j;
  j.app.setup.project_root = dir;
  j.app.setup.report.game_dir = dir / "game";

  std::ofstream(dir / "fail");
  vxl::start_hd_pack(j.app, std::nullopt, {{0, "digital-art-4x"}});
  j.wait();
  // After the failing job, mods is empty: the job's own pack is gone, and so is the leftover
  // folder.
  EXPECT_EQ(names(), std::set<std::string>{});
  // A failed job leaves a status for the mods view.
  ASSERT_TRUE(j.app.mods.status);

  fs::remove(dir / "fail");
  j.app.jobs.busy = vxl::BusyState::idle();
  vxl::start_hd_pack(j.app, std::nullopt, {{0, "digital-art-4x"}});
  j.wait();
  // Only the finished pack shows; no hidden staging folder is left.
  EXPECT_EQ(names(), std::set<std::string>{"hd_upscayl"});
  EXPECT_NE(vxl_test::slurp(mods / "hd_upscayl" / "mod.ini").find("model=digital-art-4x\n"), std::string::npos);
  EXPECT_EQ(vxl_test::slurp(mods / "hd_upscayl" / "hd" / "LOC01.png"), "png");
}

// The finished pack goes into place only at a free name: a folder or a
// link that appeared there meanwhile stays as it was, the job's pack stays
// hidden (for drop_hd_pack), and the reason names the place.
TEST(FinishHdPack, NeverOverWhatAppearedAtItsPlace) {
  const fs::path dir = vxl_test::scratch_dir("mods_hdpack", "finish");
  const fs::path mods = dir / "mods", pack = mods / "hd_upscayl", outside = dir / "outside";
  fs::create_directories(outside);
  const struct {
    const char* what;
    std::function<void()> put;
    std::optional<std::string> why;
  } cases[] = {
      {"a free place", [] {}, std::nullopt},
      {"a folder", [&] { fs::create_directories(pack / "theirs"); }, "File exists : " + pack.string()},
      {"a link to a folder", [&] { fs::create_directory_symlink(outside, pack); }, "File exists : " + pack.string()},
      {"a dangling link", [&] { fs::create_symlink(outside / "nowhere", pack); }, "File exists : " + pack.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(mods);
    // A staging folder with a picture is made afresh for each case, after the previous case's mods
    // folder is removed.
    const fs::path staging = mods / ".hd_upscayl.tmp-1-0";
    fs::create_directories(staging / "hd");
    std::ofstream(staging / "hd" / "LOC01.png") << "png";
    c.put();
    const vxl::HdPackFinish finish{pack, staging, std::string("digital-art-4x"), "", "fr"};
    // A free place gives no error; any existing entry at the pack's place, even a dangling link,
    // gives the "File exists" reason with the path.
    EXPECT_EQ(vxl::finish_hd_pack(finish), c.why);
    // The ini is written in both outcomes; on refusal it stays with the picture in the staging
    // folder.
    const fs::path made = c.why ? staging : pack;
    EXPECT_EQ(vxl_test::slurp(made / "hd" / "LOC01.png"), "png");
    EXPECT_NE(vxl_test::slurp(made / "mod.ini").find("model=digital-art-4x\n"), std::string::npos);
    if (c.why) {
      // symlink_status is used so a dangling link still counts as present.
      EXPECT_TRUE(fs::exists(fs::symlink_status(pack)));
      // Nothing was written through a link into the folder it points to.
      EXPECT_TRUE(fs::is_empty(outside));
    } else {
      EXPECT_FALSE(fs::exists(staging));
    }
  }
}

}  // namespace
