// --prepare --game killed right before each of its file-changing calls in
// turn while it replaces a prepared copy of the game by another (the kill
// library preloaded into the launcher). Whatever the moment, the next --play
// runs a whole copy, and the next --prepare without --game ends ready on a
// whole copy, the old or the new one, with nothing left beside it.
#include <gtest/gtest.h>

#include <set>

#include "copie_test_util.h"
#include "scratch_files.h"

using namespace copie_test;

namespace {

// The kill library stays out of the build: its own calls would be counted
// and killed too.
const char* const kBuildScript = R"SH(# stand-in build
[ -n "$LD_PRELOAD" ] && exec env -u LD_PRELOAD sh "$0" "$@"
echo "building $1"
mkdir -p build && cp engine.sh build/pellam && chmod +x build/pellam
)SH";

// 5 when the copy it is given is one of the two whole, 9 when not.
const char* const kEngine = R"SH(#!/bin/sh
for whole in "$OLD_COPY" "$NEW_COPY"; do
  diff -r "$2" "$whole" >/dev/null 2>&1 && exit 5
done
exit 9
)SH";

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::string joined(const std::set<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

class PrepareKilled : public ::testing::Test {
 protected:
  void SetUp() override {
    base = vxl_test::current_test_dir("prepare_kill");
    project = base / "project";
    fs::create_directories(project / "runtime");
    write_file(project / "build_zig.sh", kBuildScript);
    write_file(project / "engine.sh", kEngine);
    write_file(project / "VERSION", "1.0\n");
    old_copy = VXR_FIXTURE_GAME;
    // The same game (recognised alike), other data: a file changed, two new.
    new_copy = base / "new copy";
    fs::copy(old_copy, new_copy, fs::copy_options::recursive);
    write_file(new_copy / "LISEZMOI.TXT", "patched\n");
    write_file(new_copy / "EXTRA" / "NOTES.TXT", std::string(5000, 'n'));
    write_file(new_copy / "ZZ.DAT", std::string(3000, 'z'));
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(base);
  }

  // The exit status, or -1 when a signal ended the launcher.
  int launcher(const std::vector<std::string>& args, const fs::path& out, std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {"env",
                                     "VXR_ROOT=" + project.string(),
                                     "CORVANE_DATA=",
                                     "GIT_CEILING_DIRECTORIES=" + base.string(),
                                     "OLD_COPY=" + old_copy.string(),
                                     "NEW_COPY=" + new_copy.string(),
                                     // The launcher may be built with AddressSanitizer.
                                     "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(VXR_LAUNCHER_FIXTURE);
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, {}, out);
  }
  std::vector<std::string> killed_at(long k, const fs::path& count_file = {}) {
    std::vector<std::string> env = {std::string("LD_PRELOAD=") + VXL_KILL_SHIM, "VXL_KILL_AT=" + std::to_string(k)};
    if (!count_file.empty()) env.push_back("VXL_KILL_COUNT_FILE=" + count_file.string());
    return env;
  }
  bool whole(const fs::path& cd) { return same_tree(cd, old_copy) || same_tree(cd, new_copy); }

  fs::path base, project, old_copy, new_copy;
};

}  // namespace

TEST_F(PrepareKilled, AtEachFileChangeTheNextRunsFindAWholeCopy) {
  const fs::path prepared = base / "prepared", data = base / "data", played = base / "played";
  const fs::path out = base / "out.txt";
  ASSERT_EQ(launcher({"--prepare", "--data", prepared.string(), "--game", old_copy.string()}, out), 0)
      << read_file(out);
  const std::set<std::string> prepared_names = names_in(prepared);

  // A whole run, counted.
  fs::copy(prepared, data, fs::copy_options::recursive);
  const fs::path count = base / "count.txt";
  ASSERT_EQ(launcher({"--prepare", "--data", data.string(), "--game", new_copy.string()}, out, killed_at(0, count)),
            0)
      << read_file(out);
  ASSERT_TRUE(same_tree(data / "cd", new_copy));
  const long points = std::stol(read_file(count));
  ASSERT_GT(points, 0);
  // Flushed now: the launchers started below are forks of this process.
  std::cout << "--prepare --game replacing a copy: " << points << " kill points" << std::endl;

  std::vector<std::string> faults;
  for (long k = 1; k <= points; ++k) {
    const std::string at = "killed before call " + std::to_string(k) + ": ";
    fs::remove_all(data);
    fs::remove_all(played);
    fs::copy(prepared, data, fs::copy_options::recursive);
    const int code = launcher({"--prepare", "--data", data.string(), "--game", new_copy.string()}, out, killed_at(k));
    if (code != -1) {
      faults.push_back(at + "not killed, exit " + std::to_string(code));
      continue;
    }
    fs::copy(data, played, fs::copy_options::recursive);

    const int play = launcher({"--play", "--data", played.string()}, out);
    if (play != 5) faults.push_back(at + "--play exit " + std::to_string(play) + " (5: a whole copy ran)");

    const int again = launcher({"--prepare", "--data", data.string()}, out);
    const std::string said = read_file(out);
    if (again != 0 || !(said.ends_with("progress 1.00 Ready to play\n") || said.ends_with("progress 1.00 Already built\n")))
      faults.push_back(at + "--prepare exit " + std::to_string(again) + ": " + said);
    if (!fs::is_directory(data / "cd") || !whole(data / "cd"))
      faults.push_back(at + "--prepare left a copy that is neither the old nor the new one");
    if (names_in(data) != prepared_names)
      faults.push_back(at + "--prepare left " + joined(names_in(data)) + " (expected " + joined(prepared_names) + ")");
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults over " << points << " kill points:\n"
                              << ::testing::PrintToString(faults);
}
