// Every C file the recompiler writes for the fixture executables compiles
// cleanly against the runtime's cpu.h and links with the runtime; the
// fixture game, linked with a small host, runs to its exit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "recomp.h"

// Passed to posix_spawnp so that cc and the built program inherit this process's environment, PATH
// included.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Holds cpu.h and the runtime's C sources, used both as an include folder and as link inputs.
const fs::path kRuntime = fs::path(VXR_SOURCE_DIR) / "runtime";

// Holds the exit status and the merged stdout/stderr text of one child run.
struct Outcome {
  int status = -1;  // exit status, -1 when it did not start or ended by a signal
  std::string output;
};

// Runs argv (no shell) with standard output and error into `log`.
Outcome run(const std::vector<std::string>& argv, const fs::path& log) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // stderr becomes a copy of the log descriptor, so compiler errors and program output interleave
  // in one file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // stdin is /dev/null, so a child that reads input sees end of file instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  Outcome out;
  // The p variant searches PATH, which is needed because the compiler is given as a bare "cc".
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err == 0) {
    int wstatus = 0;
    // Retries the wait when a signal interrupts it. Otherwise the status would stay 0 and look
    // like a clean exit.
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus)) out.status = WEXITSTATUS(wstatus);
  }
  std::ifstream in(log, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  out.output = text.str();
  return out;
}

std::string lower(std::string s) {
  // Casting to unsigned char keeps tolower defined for bytes above 0x7f.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A host that loads the image file the test writes (per object: base, size,
// bytes), runs the entry function and prints how the run ended.
std::string host_source(const std::string& module) {
  // The generated header names its stack and entry macros with the upper-case module name, e.g.
  // "intro" gives INTRO_STACK and INTRO_ENTRY.
  const std::string up = upper(module);
  // The host reads (base, size) pairs of native 32-bit words, each followed by size bytes,
  // matching what the game test writes. It allocates at least one byte so an empty object still
  // gets a buffer. It returns 2 on any load failure and 0 once it has printed the "outcome" line.
  return "#include <stdio.h>\n"
         "#include <stdlib.h>\n"
         "#include \"cpu.h\"\n"
         "#include \"rt_host.h\"\n"
         "#include \"recomp_" + module + ".h\"\n"
         "static void sink(void *user, int handle, const char *data, size_t size) {\n"
         "    (void)user; (void)handle; fwrite(data, 1, size, stdout);\n"
         "}\n"
         "int main(int argc, char **argv) {\n"
         "    if (argc != 3) return 2;\n"
         "    FILE *f = fopen(argv[1], \"rb\");\n"
         "    if (!f || rt_init((uint32_t)strtoul(argv[2], 0, 0)) != 0) return 2;\n"
         "    uint32_t head[2];\n"
         "    while (fread(head, 4, 2, f) == 2) {\n"
         "        uint8_t *bytes = malloc(head[1] ? head[1] : 1);\n"
         "        if (!bytes || fread(bytes, 1, head[1], f) != head[1] || rt_load(head[0], bytes, head[1]) != 0) return 2;\n"
         "        free(bytes);\n"
         "    }\n"
         "    fclose(f);\n"
         "    rt_add_fn_table(" + module + "_fn_table, " + module + "_fn_count);\n"
         "    rt_set_output(sink, 0);\n"
         "    rt_set_stack(" + up + "_STACK);\n"
         "    rt_set_poll_budget(100000000u);\n"
         "    RtOutcome o = rt_call(" + up + "_ENTRY, 0xfffffff0u);\n"
         "    printf(\"\\noutcome %d %d 0x%x %s\\n\", (int)o.stop, o.exit_code, (unsigned)o.address, o.message);\n"
         "    return 0;\n"
         "}\n";
}

class TranslateCompile : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process, emptied first so leftovers from an earlier run cannot be taken as
    // output.
    work_ = fs::path(VXR_TEST_TMP) / ("translate_compile_" + std::to_string(getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override { fs::remove_all(work_); }

  // Recompiles `exe` into its own folder and compiles every C file there;
  // returns the folder and the objects.
  std::vector<fs::path> recompile_and_compile(const fs::path& exe, const std::string& module, fs::path& out) {
    auto rc = vxr::create_recompiler(exe);
    EXPECT_TRUE(rc) << exe << ": " << rc.error();
    if (!rc) return {};
    // Shares the compile step with tests that build their image in memory; exe is only a label for
    // messages.
    return recompile_and_compile(*rc, exe.string(), module, out);
  }

  std::vector<fs::path> recompile_and_compile(vxr::Recompiler& rc, const std::string& exe, const std::string& module,
                                              fs::path& out) {
    // out is set before recompiling so the caller knows the folder even when this returns no
    // objects.
    out = work_ / module;
    const auto summary = vxr::run_recompile(rc, kRuntime, out, module, "F", "fr");
    EXPECT_TRUE(summary) << exe << ": " << summary.error();
    if (!summary) return {};
    std::vector<fs::path> sources;
    for (const auto& e : fs::directory_iterator(out)) {
      if (e.path().extension() == ".c") sources.push_back(e.path());
    }
    // Sorting makes the compile order, and so the order of failure messages, the same on every
    // run.
    std::sort(sources.begin(), sources.end());
    EXPECT_GE(sources.size(), 2u) << exe;  // at least one numbered file and the table
    std::vector<fs::path> objects;
    for (const fs::path& c : sources) {
      fs::path o = c;
      o.replace_extension(".o");
      // -Werror turns any warning in generated code into a failure. Unused labels are exempt
      // because the generated functions can hold labels with no jump to them. Each compile
      // overwrites cc.log, whose text is read back before the next one.
      const Outcome r = run({"cc", "-std=c11", "-Wall", "-Werror", "-Wno-unused-label", "-I", kRuntime.string(), "-I",
                         out.string(), "-c", c.string(), "-o", o.string()},
                        work_ / "cc.log");
      EXPECT_EQ(r.status, 0) << c << "\n" << r.output;
      // The object is listed even when its compile failed; that failure is already recorded and
      // callers stop on HasFailure.
      objects.push_back(o);
    }
    return objects;
  }

  // Links the objects with the runtime and the host; returns the program.
  fs::path link(const std::string& module, const fs::path& out, const std::vector<fs::path>& objects) {
    const fs::path host = out / "host.c";
    std::ofstream(host) << host_source(module);
    const fs::path program = out / "program";
    std::vector<std::string> argv{"cc", "-std=c11", "-I", kRuntime.string(), "-I", out.string(), host.string()};
    for (const fs::path& o : objects) argv.push_back(o.string());
    // Every runtime C file is compiled into the program along with the host and the generated
    // objects.
    for (const auto& e : fs::directory_iterator(kRuntime)) {
      if (e.path().extension() == ".c") argv.push_back(e.path().string());
    }
    argv.insert(argv.end(), {"-lm", "-o", program.string()});
    const Outcome r = run(argv, work_ / "link.log");
    EXPECT_EQ(r.status, 0) << module << "\n" << r.output;
    return program;
  }

  fs::path work_;
};

TEST_F(TranslateCompile, EveryFixtureExecutableCompilesAndLinks) {
  std::vector<fs::path> exes;
  for (const auto& e : fs::directory_iterator(VXR_FIXTURE_CASES_DIR)) {
    if (e.path().extension() == ".EXE") exes.push_back(e.path());
  }
  std::sort(exes.begin(), exes.end());
  ASSERT_FALSE(exes.empty());
  for (const fs::path& exe : exes) {
    SCOPED_TRACE(exe.string());
    const std::string module = lower(exe.stem().string());
    fs::path out;
    const auto objects = recompile_and_compile(exe, module, out);
    // HasFailure covers the whole test, so after the first broken executable the loop stops
    // instead of linking with missing objects.
    if (HasFailure()) return;
    link(module, out, objects);
  }
}

// The x87 alias encodings that capstone decodes with two or three operands
// compile as their ordinary forms, and nothing is left untranslated.
TEST_F(TranslateCompile, X87AliasEncodingsCompile) {
  std::vector<std::uint8_t> code;
  for (std::uint8_t i = 0; i < 8; ++i) {
    const std::uint8_t pairs[][2] = {{0xdd, 0xc8}, {0xdf, 0xc8}, {0xdc, 0xd0}, {0xdc, 0xd8},
                                     {0xde, 0xd0}, {0xdf, 0xd0}, {0xdf, 0xd8}};
    for (const auto& p : pairs) code.insert(code.end(), {p[0], static_cast<std::uint8_t>(p[1] + i)});
  }
  code.push_back(0xc3);
  vxr::LeImage image;
  vxr::LeObject object;
  object.data = code;
  object.base = 0x10000;
  object.size = static_cast<std::uint32_t>(code.size());
  object.flags = 0x4;
  image.objects.push_back(std::move(object));
  image.entry = 0x10000;
  auto rc = vxr::create_recompiler(std::move(image));
  ASSERT_TRUE(rc) << rc.error();
  fs::path out;
  const auto objects = recompile_and_compile(*rc, "x87 aliases", "aliases", out);
  ASSERT_FALSE(objects.empty());
  std::ifstream report(out / "rapport.txt");
  std::ostringstream text;
  text << report.rdbuf();
  EXPECT_NE(text.str().find("instructions non traduites : 0\n"), std::string::npos) << text.str();
}

TEST_F(TranslateCompile, FixtureGameRunsToItsExit) {
  struct Game {
    const char* file;
    int exit_code;
  };
  // Each fixture game is paired with the exit code its run must end with.
  for (const Game& g : {Game{"PELLAM.EXE", 7}, Game{"INTRO.EXE", 0}}) {
    SCOPED_TRACE(g.file);
    const fs::path exe = fs::path(VXR_FIXTURE_GAME_DIR) / g.file;
    const std::string module = lower(exe.stem().string());
    fs::path out;
    const auto objects = recompile_and_compile(exe, module, out);
    if (HasFailure()) return;
    const fs::path program = link(module, out, objects);
    if (HasFailure()) return;

    // The image is loaded again to dump its objects' bytes for the host, which has no LE reader of
    // its own.
    auto image = vxr::load_le(exe);
    ASSERT_TRUE(image) << image.error();
    const fs::path image_file = out / "image.bin";
    std::uint64_t end = 0;
    {
      std::ofstream f(image_file, std::ios::binary);
      for (const vxr::LeObject& o : image->objects) {
        // The header layout and byte order must match the host's fread of two uint32_t values.
        const std::uint32_t head[2] = {o.base, static_cast<std::uint32_t>(o.data.size())};
        f.write(reinterpret_cast<const char*>(head), sizeof head);
        f.write(reinterpret_cast<const char*>(o.data.data()), static_cast<std::streamsize>(o.data.size()));
        // The object end is computed in 64 bits so that base plus size cannot wrap near 4 GiB.
        end = std::max<std::uint64_t>(end, std::uint64_t{o.base} + o.data.size());
      }
    }
    // The initial stack pointer can lie above every object's data, so memory must reach it too.
    end = std::max<std::uint64_t>(end, image->initial_esp);
    // The end is rounded up to a 64 KiB multiple, then 64 KiB more is added. For example, 0x21234
    // rounds to 0x30000 and gives 0x40000.
    const std::uint64_t mem_size = ((end + 0xffff) & ~std::uint64_t{0xffff}) + 0x10000;
    const Outcome r = run({program.string(), image_file.string(), std::to_string(mem_size)}, out / "run.log");
    ASSERT_EQ(r.status, 0) << r.output;
    // RT_EXITED with the game's own exit code.
    EXPECT_NE(r.output.find("\noutcome 1 " + std::to_string(g.exit_code) + " "), std::string::npos) << r.output;
  }
}

}  // namespace
