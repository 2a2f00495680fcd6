// The windowless modes' argument rules, exit statuses 2, prepared.txt and the
// progress line format.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "copie_test_util.h"
#include "recomp_modes.h"

using namespace copie_test;
using vxl::CliArgs;
using vxl::CliOutcome;

namespace {

std::string capture(const std::function<void(std::FILE*)>& fn) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  fn(f);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

}  // namespace

TEST(CliArgs, Rules) {
  struct Case {
    std::vector<std::string> argv;
    CliArgs want;
  } cases[] = {
      {{}, {}},
      {{"--prepare", "--data", "D", "--game", "G"}, {true, false, false, "D", "G", {}}},
      {{"--play", "--data=D", "-v", "--launcher", "x"}, {false, true, true, "D", std::nullopt, {"-v", "x"}}},
      // The value is the next argument whatever it looks like; a later one wins.
      {{"--data", "--play", "--data=E"}, {false, false, false, "E", std::nullopt, {}}},
      // "--game" last gives no game; an empty game is none; an empty data is kept.
      {{"--prepare", "--game"}, {true, false, false, std::nullopt, std::nullopt, {}}},
      {{"--game=", "--data="}, {false, false, false, "", std::nullopt, {}}},
      {{"--DATA", "-data", "--data-x"}, {false, false, false, std::nullopt, std::nullopt, {"--DATA", "-data", "--data-x"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(vxl::parse_cli_args(c.argv), c.want) << ::testing::PrintToString(c.argv);
}

TEST(CliMode, WindowUnlessAModeIsAsked) {
  ::setenv("CORVANE_DATA", "", 1);
  EXPECT_EQ(vxl::run_cli(vxl::parse_cli_args({"--launcher", "--data", "/nonexistent/x"})), CliOutcome::open_gui());
  EXPECT_EQ(vxl::run_cli(vxl::parse_cli_args({"whatever"})), CliOutcome::open_gui());
}

TEST(CliMode, StatusTwo) {
  fs::path root = scratch("cli_status_two");
  fs::path project = root / "project";
  fs::create_directories(project / "runtime");
  write_file(project / "build_zig.sh", "exit 0\n");
  write_file(root / "file", "x");
  struct Case {
    std::vector<std::string> argv;
    std::string corvane_data, vxr_root;
  } cases[] = {
      {{"--prepare"}, "", project.string()},
      {{"--play", "--data", ""}, (root / "env_data").string(), project.string()},  // empty --data never means "."
      {{"--play", "--data", (root / "file" / "sub").string()}, "", project.string()},
  };
  for (const auto& c : cases) {
    ::setenv("CORVANE_DATA", c.corvane_data.c_str(), 1);
    ::setenv("VXR_ROOT", c.vxr_root.c_str(), 1);
    EXPECT_EQ(vxl::run_cli(vxl::parse_cli_args(c.argv)), CliOutcome::exit(2)) << ::testing::PrintToString(c.argv);
  }
  EXPECT_FALSE(fs::exists(root / "env_data"));
  fs::remove_all(root);
}

TEST(CliMode, PlayLauncherSeedsTheWindowSettings) {
  fs::path root = scratch("cli_launcher");
  fs::path project = root / "project", data = root / "data";
  fs::create_directories(project / "runtime");
  write_file(project / "build_zig.sh", "exit 0\n");
  write_file(data / "cd" / "pellam.exe", "game");
  ::setenv("VXR_ROOT", project.c_str(), 1);
  ::setenv("CORVANE_DATA", "", 1);
  EXPECT_EQ(vxl::run_cli(vxl::parse_cli_args({"--play", "--launcher", "--data", data.string()})),
            CliOutcome::open_gui(true));
  EXPECT_STREQ(std::getenv("CORVANE_DATA"), data.c_str());
  EXPECT_EQ(read_file(data / "launcher.ini"), "game_path=" + (data / "cd").string() + "\n");

  // An existing file is left as it is; no game, no file.
  write_file(data / "launcher.ini", "lang=de\n");
  vxl::remember_game_path(data);
  EXPECT_EQ(read_file(data / "launcher.ini"), "lang=de\n");
  fs::remove_all(data / "cd");
  fs::remove(data / "launcher.ini");
  vxl::remember_game_path(data);
  EXPECT_FALSE(fs::exists(data / "launcher.ini"));
  fs::remove_all(root);
}

TEST(Prepared, ReadAndWrite) {
  vxl::PreparedInfo info{"0.3.1", "es", "/games/cd.iso|123|456"};
  EXPECT_EQ(vxl::format_prepared(info), "release=0.3.1\nlang=es\nsource=/games/cd.iso|123|456\n");
  EXPECT_EQ(vxl::parse_prepared(vxl::format_prepared(info)), info);
  EXPECT_EQ(vxl::parse_prepared("lang=fr\r\nnoise\nrelease= 1 \nlang=pl\nsource=a=b"),
            (vxl::PreparedInfo{" 1 ", "pl", "a=b"}));
  EXPECT_EQ(vxl::parse_prepared(""), vxl::PreparedInfo{});
}

// prepared.txt's line rules: lines end at a line feed, a carriage return is
// dropped before one only; keys and values are kept as they are, white
// space included; no comments nor sections (such lines are unknown keys or
// no keys); the first "=" splits; unknown keys are skipped; the last line
// of a key wins.
TEST(Prepared, LineRules) {
  const std::pair<std::string, vxl::PreparedInfo> cases[] = {
      {"\n\n \t\nrelease=1\n\n", {"1", "", ""}},
      // White space of any kind is part of the key or the value.
      {" release=1\nlang =fr\n\tsource=s", {}},
      {"release=\t1\v\nlang=fr\f\nsource=s ", {"\t1\v", "fr\f", "s "}},
      {"release=\xC2\xA0v1\xE3\x80\x80", {"\xC2\xA0v1\xE3\x80\x80", "", ""}},
      // No comments, no sections.
      {"#release=1\n;lang=fr\n[x]\nsource=s # t", {"", "", "s # t"}},
      {"[release=1]\n[lang]=fr", {}},
      // No "=", "=" inside a value, empty keys and values, unknown keys.
      {"release 1\n=1\nlang==fr=\nRELEASE=2\nversion=3", {"", "=fr=", ""}},
      {"release=1\nrelease=", {}},
      // A carriage return is dropped before a line feed only, once.
      {"release=1\r\nlang=fr\r\r\nsource=s\r", {"1", "fr\r", "s\r"}},
      {"release=1\rlang=fr", {"1\rlang=fr", "", ""}},
      // A byte order mark is part of the first key.
      {"\xEF\xBB\xBFrelease=1\nlang=fr", {"", "fr", ""}},
      // Bytes that are not text are kept.
      {"source=/caf\xE9|1|2", {"", "", "/caf\xE9|1|2"}},
  };
  for (const auto& [text, info] : cases) EXPECT_EQ(vxl::parse_prepared(text), info) << text;
}

TEST(Progress, LinesAndPercentSteps) {
  EXPECT_EQ(capture([](std::FILE* f) { vxl::print_progress(f, 0.35, "x"); }), "progress 0.35 x\n");
  EXPECT_EQ(capture([](std::FILE* f) { vxl::print_ready(f); }), "progress 1.00 Ready to play\n");
  // A file name cannot forge a line of its own.
  EXPECT_EQ(capture([](std::FILE* f) { vxl::print_progress(f, 0.5, "a\nprogress 1.00 Ready to play\r"); }),
            "progress 0.50 a progress 1.00 Ready to play \n");

  std::string out = capture([](std::FILE* f) {
    int last = -1;
    for (float fr : {0.0f, 0.001f, 0.009f, 0.5f, 0.505f, 1.0f, 1.7f, -3.0f}) vxl::prepare_copy_progress(last, "F", fr, f);
  });
  EXPECT_EQ(out,
            "progress 0.02 Copying the game's files from your copy (F)\n"
            "progress 0.16 Copying the game's files from your copy (F)\n"
            "progress 0.30 Copying the game's files from your copy (F)\n"
            "progress 0.02 Copying the game's files from your copy (F)\n");
}
