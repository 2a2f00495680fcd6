// The project's picture script as the launcher relies on it: the layout it
// writes for every option, its progress lines read by the job progress, and
// its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "hd_fixtures.h"
#include "jobs.h"
#include "jobs_start.h"
#include "frame_update.h"
#include "plat_process.h"
#include "plat_system.h"
#include "scratch_files.h"

namespace fs = std::filesystem;

namespace {

// Result of one script run: ok is true only when the process started, has an exit status and that
// status is a success, and lines holds the output followed by the error output, split at each
// newline.
struct ScriptRun {
  bool ok = false;
  std::vector<std::string> lines;
};

// Runs the project's tools/hd_export.py under python3 in isolated mode (-I), so the caller's
// Python environment variables and user packages do not change the outcome; the test's arguments
// follow the script path, and env is added for the child.
ScriptRun run_script(const fs::path& cwd, std::vector<std::string> args,
                     std::vector<std::pair<std::string, std::string>> env = {}) {
  vxl::Command c;
  c.env = std::move(env);
  c.program = "python3";
  c.args = {"-I", (fs::path(VXR_SOURCE_DIR) / "tools" / "hd_export.py").string()};
  c.args.insert(c.args.end(), args.begin(), args.end());
  c.cwd = cwd;
  ScriptRun r;
  auto got = vxl::capture_process(c);
  // A process that could not be started gives ok false and no lines, so every expectation on lines
  // also fails.
  if (!std::holds_alternative<vxl::Captured>(got)) return r;
  const auto& cap = std::get<vxl::Captured>(got);
  // A missing status counts as a failure, the same as a non-zero exit.
  r.ok = cap.status && cap.status->success();
  // The error output is appended after all of the standard output, not interleaved in time, so
  // tests look for a line anywhere in the list and never rely on its position.
  std::istringstream in(cap.out + cap.err);
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  return r;
}

// Every file under `dir`, as relative paths.
std::set<std::string> files_under(const fs::path& dir) {
  std::set<std::string> out;
  // The error_code overloads make a missing target folder give an empty set instead of throwing,
  // which lets a layout check fail on content rather than abort.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; it != end; it.increment(ec))
    if (it->is_regular_file()) out.insert(fs::relative(it->path(), dir).string());
  return out;
}

class HdScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own scratch folder named after the test, with a fresh game folder of PCX
    // pictures; the assertion ends the test before any script runs on a game that was not made.
    dir_ = vxl_test::scratch_dir("mods_hd_script", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    game_ = dir_ / "game";
    ASSERT_TRUE(vxl_test::make_pcx_game(game_));
  }
  fs::path dir_, game_;
};

TEST_F(HdScript, LayoutForEachOption) {
  using Files = std::set<std::string>;
  const Files pictures = {"CLIO1.png", "LOC01.png", "LOC20.png", "PANEL1.png"};
  struct Case {
    std::vector<std::string> options;
    Files files;
  } cases[] = {
      {{}, pictures},
      {{"--motif", "LOC*"}, {"LOC01.png", "LOC20.png"}},
      {{"--motif", "clio1,PANEL1,PANEL2"}, {"CLIO1.png", "PANEL1.png"}},
      {{"--sans-decors", "--planches"}, {"SHEETS/OSS.png"}},
      {{"--sans-decors", "--sprites"}, {"SPRITES/OSS_01.png", "SPRITES/OSS_02.png"}},
      {{"--planches", "--sprites"}, {"CLIO1.png", "LOC01.png", "LOC20.png", "PANEL1.png", "SHEETS/OSS.png",
                                     "SPRITES/OSS_01.png", "SPRITES/OSS_02.png"}},
  };
  // Targets are numbered in case order, so after the loop t0 is the run without options, t3 the
  // sheets-only run and t4 the sprites-only run checked below.
  int n = 0;
  for (const auto& c : cases) {
    const fs::path target = dir_ / ("t" + std::to_string(n++));
    std::vector<std::string> args = {game_.string(), target.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = run_script(dir_, args);
    // The options are printed with each failure, because all cases share one test.
    EXPECT_TRUE(r.ok) << testing::PrintToString(c.options);
    EXPECT_EQ(files_under(target), c.files) << testing::PrintToString(c.options);
  }
  // Original sizes, the game's palette.
  EXPECT_EQ(vxl_test::png_size(dir_ / "t0" / "LOC01.png"), (std::pair<std::uint32_t, std::uint32_t>{320, 200}));
  // The sheet keeps its source size; 96x64 here against the 32x32 sprites below.
  EXPECT_EQ(vxl_test::png_size(dir_ / "t3" / "SHEETS" / "OSS.png"), (std::pair<std::uint32_t, std::uint32_t>{96, 64}));
  EXPECT_EQ(vxl_test::png_size(dir_ / "t4" / "SPRITES" / "OSS_01.png"),
            (std::pair<std::uint32_t, std::uint32_t>{32, 32}));
}

// The lines the script prints while enlarging drive the window's progress:
// each step names its folder and total, and the done count reaches it.
TEST_F(HdScript, ProgressLinesAsTheJobReadsThem) {
  const fs::path bin = vxl_test::install_upscayl(dir_ / "Upscayl", {"m1"});
  const fs::path target = dir_ / "pack" / "hd";
  const auto r = run_script(dir_, {game_.string(), target.string(), "--upscayl", "m1", "--upscayl-bin", bin.string(),
                                   "--planches", "--sprites"});
  ASSERT_TRUE(r.ok) << testing::PrintToString(r.lines);

  vxl::JobProgress p = vxl::new_job_progress(1);
  // Each entry holds the folder that an "Upscayl (" line announced and the done count reached
  // before the next announcement, or at the end for the last entry.
  std::vector<std::pair<fs::path, std::uint64_t>> steps;  // folder, done when the next step began
  for (const auto& line : r.lines) {
    // Both values are read before the line is parsed: on a new announcement, done still holds the
    // previous step's final count, because reading that line may reset it for the new step.
    const auto before = p.watch_dir;
    const auto done = p.done;
    vxl::read_progress_line(p, line, std::chrono::system_clock::now(), std::chrono::steady_clock::now());
    if (line.starts_with("Upscayl (")) {
      // The first announcement finds no watched folder yet, and steps is still empty, so there is
      // nothing to close.
      if (before) steps.back().second = done;
      ASSERT_TRUE(p.watch_dir) << line;
      steps.push_back({*p.watch_dir, 0});
    }
  }
  steps.back().second = p.done;
  ASSERT_EQ(steps.size(), 3u);
  // The counts 4, 1 and 2 match the four top-level pictures, the one sheet and the two sprites of
  // the layout test.
  EXPECT_EQ(steps[0], (std::pair<fs::path, std::uint64_t>{target, 4}));
  EXPECT_EQ(steps[1], (std::pair<fs::path, std::uint64_t>{target / "SHEETS", 1}));
  EXPECT_EQ(steps[2], (std::pair<fs::path, std::uint64_t>{target / "SPRITES", 2}));
  // 1280x800 is each side of the 320x200 source multiplied by four, so the upscaled picture, not
  // the plain conversion, was written.
  EXPECT_EQ(vxl_test::png_size(target / "LOC01.png"), (std::pair<std::uint32_t, std::uint32_t>{1280, 800}));
}

// A stopped or crashed run leaves empty or cut pictures; repairing redoes
// those only, and a second run keeps the sprites already made.
TEST_F(HdScript, RepairAndCompletion) {
  const fs::path target = dir_ / "hd";
  ASSERT_TRUE(run_script(dir_, {game_.string(), target.string(), "--planches", "--sprites"}).ok);
  // Truncating to zero bytes stands for a picture that a stopped run left empty.
  std::ofstream(target / "LOC01.png", std::ios::trunc);
  {
    const std::string whole = vxl_test::slurp(target / "SPRITES" / "OSS_02.png");
    // Keeping the first half stands for a picture that a crash cut short.
    std::ofstream(target / "SPRITES" / "OSS_02.png", std::ios::trunc) << whole.substr(0, whole.size() / 2);
  }
  fs::remove(target / "LOC20.png");  // missing is not empty: not redone
  // If PANEL1 had been rewritten, its write time would change, so this time shows that the repair
  // skips pictures that are whole.
  const auto kept = fs::last_write_time(target / "PANEL1.png");
  // The repair is asked without --sprites, yet the cut sprite is redone below: repairing covers
  // every existing picture under the target.
  auto r = run_script(dir_, {game_.string(), target.string(), "--reparer"});
  ASSERT_TRUE(r.ok) << testing::PrintToString(r.lines);
  EXPECT_EQ(vxl_test::png_size(target / "LOC01.png"), (std::pair<std::uint32_t, std::uint32_t>{320, 200}));
  EXPECT_EQ(vxl_test::png_size(target / "SPRITES" / "OSS_02.png"), (std::pair<std::uint32_t, std::uint32_t>{32, 32}));
  EXPECT_FALSE(fs::exists(target / "LOC20.png"));
  EXPECT_EQ(fs::last_write_time(target / "PANEL1.png"), kept);

  const auto sprite_time = fs::last_write_time(target / "SPRITES" / "OSS_01.png");
  fs::remove(target / "SPRITES" / "OSS_02.png");
  // With OSS_02 gone and OSS_01 left whole, the second sprites run must add only the missing one
  // and must leave no .part file behind.
  r = run_script(dir_, {game_.string(), target.string(), "--sans-decors", "--sprites"});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(fs::exists(target / "SPRITES" / "OSS_02.png"));
  EXPECT_EQ(fs::last_write_time(target / "SPRITES" / "OSS_01.png"), sprite_time);
  EXPECT_FALSE(fs::exists(target / "SPRITES" / "OSS_02.png.part"));
}

// Values that may start with "-" come in the "--option=value" form.
TEST_F(HdScript, OptionValuesStartingWithADash) {
  const fs::path bin = vxl_test::install_upscayl(dir_ / "Up-scayl", {"-x"});
  const fs::path target = dir_ / "pack" / "hd";
  // The pattern "-nothing" matches no picture and PANEL* matches only PANEL1, so one file in the
  // target shows that the dashed values were read as values.
  const auto r = run_script(dir_, {game_.string(), target.string(), "--motif=-nothing,PANEL*", "--upscayl=-x",
                                   "--upscayl-bin=" + bin.string()});
  ASSERT_TRUE(r.ok) << testing::PrintToString(r.lines);
  EXPECT_EQ(files_under(target), (std::set<std::string>{"PANEL1.png"}));
  EXPECT_EQ(vxl_test::png_size(target / "PANEL1.png"), (std::pair<std::uint32_t, std::uint32_t>{1280, 800}));
}

// A target folder whose name is not UTF-8, under a UTF-8 locale that is not
// the C one (where Python's output refuses such names): the name is shown
// with U+FFFD for each invalid byte and the work is done.
TEST_F(HdScript, TargetNameThatIsNotUtf8) {
  const fs::path locales = dir_ / "locales";
  fs::create_directories(locales);
  // localedef builds the fr_FR UTF-8 locale inside the scratch folder, and LOCPATH in the child's
  // environment makes that folder the place where the locale is found.
  ASSERT_TRUE(vxl_test::run_ok({"localedef", "-i", "fr_FR", "-f", "UTF-8", (locales / "fr_FR.UTF-8").string()}));
  const std::vector<std::pair<std::string, std::string>> env = {{"LOCPATH", locales.string()},
                                                                {"LC_ALL", "fr_FR.UTF-8"}};
  const fs::path bin = vxl_test::install_upscayl(dir_ / "Upscayl", {"m1"});
  const fs::path pack = dir_ / "mods" / "pack\xff\xfe", target = pack / "hd";
  // The path the script is expected to print: the same path with each of the two invalid bytes
  // replaced.
  const std::string shown = (dir_ / "mods" / "pack\xEF\xBF\xBD\xEF\xBF\xBD" / "hd").string();
  struct Case {
    std::vector<std::string> options;
    std::string announce;  // the line naming the folder
  } cases[] = {
      {{"--motif=LOC01"}, "PCX -> PNG : 1 images -> " + shown},
      {{"--motif=LOC20", "--upscayl=m1", "--upscayl-bin=" + bin.string()}, "Upscayl (m1) : 1 images -> " + shown},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {game_.string(), target.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = run_script(dir_, args, env);
    EXPECT_TRUE(r.ok) << testing::PrintToString(r.lines);
    // Each case must print the line naming the folder for its own mode, plain conversion or
    // Upscayl, besides the shared completion line checked next.
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), c.announce), r.lines.end()) << testing::PrintToString(r.lines);
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "terminé / done : 1 image(s) -> " + shown), r.lines.end())
        << testing::PrintToString(r.lines);
  }
  // Both cases write into the same target, so it ends with one picture from each run.
  EXPECT_EQ(files_under(target), (std::set<std::string>{"LOC01.png", "LOC20.png"}));
}

TEST_F(HdScript, FailuresEndWithAnErrorStatus) {
  const fs::path bin = vxl_test::install_upscayl(dir_ / "Upscayl", {"m1"});
  const fs::path empty = dir_ / "empty";
  fs::create_directories(empty);
  struct Case {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"no pictures in the game folder", {empty.string(), (dir_ / "t1").string()}},
      {"missing game folder", {(dir_ / "nowhere").string(), (dir_ / "t2").string()}},
      {"the named Upscayl is missing",
       {game_.string(), (dir_ / "t3").string(), "--upscayl", "m1", "--upscayl-bin", (dir_ / "no-bin").string()}},
      {"a model Upscayl does not have",
       {game_.string(), (dir_ / "t4").string(), "--upscayl", "m2", "--upscayl-bin", bin.string()}},
  };
  for (const auto& c : cases) {
    const auto r = run_script(dir_, c.args);
    EXPECT_FALSE(r.ok) << c.what;
    // Each failure must both end with a failing status and print a line starting "erreur / error :
    // ", so a failed run always explains itself.
    EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [](const std::string& l) { return l.starts_with("erreur / error : "); }))
        << c.what << testing::PrintToString(r.lines);
  }
}

}  // namespace
