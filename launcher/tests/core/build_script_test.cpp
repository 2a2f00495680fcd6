// The project's build script and engine, end to end, in a temporary copy of
// the project root: the fixture game becomes build/pellam through the job
// runner, and the engine, started with the window's command line, prints
// what the fixture program prints and exits with its code. The reference is
// the fixture's own C source compiled for this machine, its DOS calls
// served by a signal handler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "jobs.h"
#include "plat_process.h"
#include "plat_system.h"
#include "plat_text.h"
#include "scratch_files.h"

namespace fs = std::filesystem;
using vxl_test::slurp;

#if defined(VXR_RECOMP_FIXTURE) && defined(VXR_FIXTURE_GAME)

namespace {

const fs::path kSource = VXR_SOURCE_DIR;
const fs::path kGame = VXR_FIXTURE_GAME;

struct Outcome {
  int code = -1;
  std::string err;  // standard error (the engine's game output)
};

// Runs a program in `cwd`, standard input and output on the null device.
Outcome run(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd) {
  vxl::Command c;
  c.program = program;
  c.args = args;
  c.cwd = cwd;
  c.in = c.out = vxl::Stdio::Null;
  c.err = vxl::Stdio::Pipe;
  auto started = vxl::spawn_process(c);
  Outcome r;
  if (auto* e = std::get_if<std::string>(&started)) {
    r.err = *e;
    return r;
  }
  auto& child = std::get<vxl::ChildProcess>(started);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(child.stderr_fd(), buf, sizeof buf)) > 0) r.err.append(buf, static_cast<std::size_t>(n));
  const auto st = child.wait();
  r.code = st && st->exited ? st->code : -1;
  return r;
}

// Runs the build script as the window does: one job command.
struct JobResult {
  bool ok = false;
  std::vector<std::string> lines;
};
JobResult run_build(const fs::path& root, const std::string& argument) {
  JobResult j;
  vxl::JobSink sink{[&](std::string l) { j.lines.push_back(std::move(l)); }, [](bool, bool) {}};
  vxl::JobControl control;
  j.ok = vxl::run_logged(control, sink, root, "sh build_zig.sh " + argument);
  return j;
}

// A project root of our own: the script and the runtime, nothing built.
fs::path make_root(const std::string& name) {
  const fs::path root = fs::path(VXR_TEST_TMP) / "build_script" / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy_file(kSource / "build_zig.sh", root / "build_zig.sh");
  fs::copy(kSource / "runtime", root / "runtime", fs::copy_options::recursive);
  return root;
}

// The fixture program compiled for this machine: `int 0x21` traps, and the
// handler serves it as the runtime does: AH=0x40 writes handles 1 and 2 to
// standard error (registers unchanged), AH=0x4C exits with AL.
fs::path build_reference(const fs::path& dir, const std::string& program) {
  const fs::path main_c = dir / "dos_host.c";
  std::ofstream(main_c) << R"(#define _GNU_SOURCE
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/ucontext.h>
#include <unistd.h>
void fixture_start(void);
static void on_fault(int sig, siginfo_t *info, void *ctx) {
  (void)sig; (void)info;
  greg_t *r = ((ucontext_t *)ctx)->uc_mcontext.gregs;
  const unsigned char *ip = (const unsigned char *)r[REG_RIP];
  if (ip[0] != 0xCD || ip[1] != 0x21) _exit(125);
  const uint32_t ax = (uint32_t)r[REG_RAX];
  if ((ax >> 8 & 0xFF) == 0x4C) _exit(ax & 0xFF);
  if ((ax >> 8 & 0xFF) != 0x40) _exit(124);
  const uint32_t h = (uint32_t)r[REG_RBX] & 0xFFFF, n = (uint32_t)r[REG_RCX];
  if (h == 1 || h == 2) (void)!write(2, (const void *)(uintptr_t)r[REG_RDX], n);
  r[REG_RIP] += 2;
}
int main(void) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = on_fault;
  sa.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &sa, 0);
  fixture_start();
  return 126;
}
)";
  const fs::path exe = dir / ("reference_" + program);
  const std::string src = (kSource / "fixtures" / "game" / (program + ".c")).string();
  vxl::Command cc;
  cc.program = "sh";
  cc.args = {"-c", "cc -O2 -fno-pic -ffreestanding -D_start=fixture_start -c " + vxl::shell_quote(src) + " -o " +
                  vxl::shell_quote((dir / (program + ".o")).string()) + " && cc -O2 -no-pie -o " +
                  vxl::shell_quote(exe.string()) + " " + vxl::shell_quote((dir / (program + ".o")).string()) + " " +
                  vxl::shell_quote(main_c.string())};
  const auto built = vxl::run_capture(cc);
  EXPECT_TRUE(built.has_value()) << "the reference of " << program << " did not build";
  return exe;
}

// The window's engine command line (--cd --exe --hd --root --saves, then
// the options).
std::vector<std::string> window_args(const fs::path& root, std::vector<std::string> options) {
  std::vector<std::string> args = {"--cd",   kGame.string(),       "--exe",   (kGame / "PELLAM.EXE").string(),
                                   "--hd",   kGame.string(),       "--root",  kGame.parent_path().string(),
                                   "--saves", (root / "saves").string()};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

class BuildScript : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VXR_RECOMP", VXR_RECOMP_FIXTURE, 1);
    unsetenv("VXR_ZIG");
  }
};

}  // namespace

TEST_F(BuildScript, FixtureGameBecomesAWorkingEngine) {
  const fs::path root = make_root("full");
  const auto job = run_build(root, vxl::shell_quote(kGame.string()));
  ASSERT_TRUE(job.ok) << ::testing::PrintToString(job.lines);
  EXPECT_EQ(job.lines.back(), "Moteur prêt : build/pellam");
  const fs::path engine = root / "build" / "pellam";
  ASSERT_TRUE(fs::is_regular_file(engine));
  EXPECT_TRUE(fs::is_directory(root / "build" / "zig-cache-linux"));
  // The generated C stays in the version's build folder, where the window
  // looks for it before offering to compile again without translating.
  EXPECT_TRUE(fs::is_regular_file(root / "build" / "gen_pellam" / "pellam_fntable.c"));
  EXPECT_TRUE(fs::is_regular_file(root / "build" / "gen_intro" / "intro_fntable.c"));
  EXPECT_FALSE(fs::exists(root / "generated"));
  // The launcher's test for a save-loading engine.
  EXPECT_NE(slurp(engine).find(std::string("--charger\0", 10)), std::string::npos);

  const Outcome intro = run(build_reference(root, "intro").string(), {}, root);
  const Outcome game = run(build_reference(root, "pellam").string(), {}, root);
  ASSERT_FALSE(game.err.empty());
  ASSERT_EQ(intro.code, 0) << "the fixture's introduction should end normally";

  // The introduction runs first, then the game.
  const Outcome full = run(engine.string(), window_args(root, {"--son"}), root);
  EXPECT_EQ(full.err, intro.err + game.err);
  EXPECT_EQ(full.code, game.code);

  // Starting on a save skips the introduction; unknown arguments are
  // accepted.
  const Outcome resumed = run(engine.string(), window_args(root, {"--son", "--sans-intro", "--charger", "5", "--extra"}), root);
  EXPECT_EQ(resumed.err, game.err);
  EXPECT_EQ(resumed.code, game.code);

  // --play's form: --config and extra arguments after --son.
  const Outcome played = run(engine.string(),
                         window_args(root, {"--config", (root / "settings.ini").string(), "--son", "--sans-intro"}), root);
  EXPECT_EQ(played.err, game.err);

  // A save number that is not one is refused.
  const Outcome bad = run(engine.string(), window_args(root, {"--charger", "x5"}), root);
  EXPECT_EQ(bad.code, 2);
  EXPECT_TRUE(bad.err.starts_with("pellam : ")) << bad.err;

  // Compiling again from the generated C, without the game folder.
  fs::remove(engine);
  const auto nogen = run_build(root, "nogen fr");
  ASSERT_TRUE(nogen.ok) << ::testing::PrintToString(nogen.lines);
  EXPECT_EQ(run(engine.string(), window_args(root, {"--sans-intro"}), root).err, game.err);
}

TEST_F(BuildScript, ZigIsUsedWhenThere) {
  const fs::path root = make_root("zig");
  // A stand-in zig that notes its cache and hands the work to cc.
  const fs::path zig = root / "third_party" / "zig-linux" / "zig";
  fs::create_directories(zig.parent_path());
  std::ofstream(zig) << "#!/bin/sh\n[ \"$1\" = cc ] || exit 9\nshift\n"
                        "echo \"$ZIG_GLOBAL_CACHE_DIR\" > \"$(dirname \"$0\")/used\"\nexec cc \"$@\"\n";
  fs::permissions(zig, fs::perms::owner_all);
  // A game folder whose name needs quoting, with the executables' names in
  // lower case.
  const fs::path game = root / "Mon jeu l'été $HOME";
  fs::create_directories(game);
  fs::copy_file(kGame / "PELLAM.EXE", game / "pellam.exe");
  fs::copy_file(kGame / "INTRO.EXE", game / "Intro.Exe");
  const auto job = run_build(root, vxl::shell_quote(game.string()));
  ASSERT_TRUE(job.ok) << ::testing::PrintToString(job.lines);
  EXPECT_EQ(slurp(zig.parent_path() / "used"), (root / "build" / "zig-cache-linux").string() + "\n");
  ASSERT_TRUE(fs::is_regular_file(root / "build" / "pellam"));
  // The engine finds both executables in that folder too.
  const Outcome from_cd = run((root / "build" / "pellam").string(), {"--cd", game.string()}, root);
  const Outcome from_exe =
      run((root / "build" / "pellam").string(), window_args(root, {"--son"}), root);
  EXPECT_EQ(from_cd.err, from_exe.err);
  EXPECT_EQ(from_cd.code, from_exe.code);
  EXPECT_FALSE(from_cd.err.empty());
}

TEST_F(BuildScript, FailuresExitNonZero) {
  const fs::path root = make_root("fail");
  const fs::path empty = root / "empty game";
  fs::create_directories(empty);
  struct Case {
    std::string argument;
    const char* what;
  };
  for (const auto& c : std::vector<Case>{{vxl::shell_quote(empty.string()), "no PELLAM.EXE"},
                                         {vxl::shell_quote((root / "missing").string()), "no folder"},
                                         {"nogen de", "no generated C"},
                                         {"nogen xx", "unknown code"}}) {
    const auto job = run_build(root, c.argument);
    EXPECT_FALSE(job.ok) << c.what;
  }
  EXPECT_FALSE(fs::exists(root / "build_de" / "pellam"));

  // Without any recompiler the script says so.
  unsetenv("VXR_RECOMP");
  const auto job = run_build(root, vxl::shell_quote(kGame.string()));
  EXPECT_FALSE(job.ok);
}

#else

TEST(BuildScript, NeedsTheFixtureGame) { GTEST_SKIP() << "the fixture game and its recompiler are not part of this build"; }

#endif
