// --prepare --game killed right before each of its file-changing calls in
// turn while it replaces a prepared copy of the game by another (the kill
// library preloaded into the launcher). Whatever the moment, the next --play
// runs a whole copy, and the next --prepare without --game ends ready on a
// whole copy, the old or the new one, with nothing left beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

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

std::string joined(const std::set<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : " ") + n;
  return s;
}

// Starts a program with its output into a file and waits for it: the exit
// status, or -1 when a signal ended it. Spawned, not forked, so that the
// test's threads may each start programs.
int spawn_wait(const std::vector<std::string>& argv, const fs::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -2;
  int st = 0;
  if (::waitpid(pid, &st, 0) < 0) return -2;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class PrepareKilled : public ::testing::Test {
 protected:
  void SetUp() override {
    base = vxl_test::current_test_dir("prepare_kill");
    project = base / "project";
    write_stand_in_project(project, kBuildScript, kEngine, "1.0\n");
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

  int launcher(const fs::path& root, const std::vector<std::string>& args, const fs::path& out,
               std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {"env", "VXR_ROOT=" + root.string(),
                                     "CORVANE_DATA=", "GIT_CEILING_DIRECTORIES=" + base.string(),
                                     "OLD_COPY=" + old_copy.string(), "NEW_COPY=" + new_copy.string(),
                                     // The launcher may be built with AddressSanitizer.
                                     "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(VXR_LAUNCHER_FIXTURE);
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn_wait(argv, out);
  }
  static std::vector<std::string> killed_at(long k, const fs::path& count_file = {}) {
    std::vector<std::string> env = {std::string("LD_PRELOAD=") + VXL_KILL_SHIM,
                                    "VXL_KILL_AT=" + std::to_string(k)};
    if (!count_file.empty()) env.push_back("VXL_KILL_COUNT_FILE=" + count_file.string());
    return env;
  }
  bool whole(const fs::path& cd, const fs::path& out) {
    for (const fs::path& copy : {old_copy, new_copy})
      if (spawn_wait({"diff", "-r", cd.string(), copy.string()}, out) == 0) return true;
    return false;
  }

  // Kills the replacing --prepare at call `k` in a copy of `prepared`, then
  // runs --play on one copy of what is left and --prepare on another. What
  // went wrong, if anything.
  std::vector<std::string> kill_then_run(long k, const fs::path& root, const fs::path& prepared,
                                         const std::set<std::string>& prepared_names, const fs::path& work) {
    std::vector<std::string> faults;
    const std::string at = "killed before call " + std::to_string(k) + ": ";
    const fs::path data = work / "data", played = work / "played", out = work / "out.txt";
    fs::remove_all(data);
    fs::remove_all(played);
    fs::copy(prepared, data, fs::copy_options::recursive);
    const int code = launcher(root, {"--prepare", "--data", data.string(), "--game", new_copy.string()}, out,
                              killed_at(k));
    if (code != -1) return {at + "not killed, exit " + std::to_string(code)};
    fs::copy(data, played, fs::copy_options::recursive);

    const int play = launcher(root, {"--play", "--data", played.string()}, out);
    if (play != 5) faults.push_back(at + "--play exit " + std::to_string(play) + " (5: a whole copy ran)");

    const int again = launcher(root, {"--prepare", "--data", data.string()}, out);
    const std::string said = read_file(out);
    if (again != 0 ||
        !(said.ends_with("progress 1.00 Ready to play\n") || said.ends_with("progress 1.00 Already built\n")))
      faults.push_back(at + "--prepare exit " + std::to_string(again) + ": " + said);
    if (!fs::is_directory(data / "cd") || !whole(data / "cd", out))
      faults.push_back(at + "--prepare left a copy that is neither the old nor the new one");
    if (names_in(data) != prepared_names)
      faults.push_back(at + "--prepare left " + joined(names_in(data)) + " (expected " +
                       joined(prepared_names) + ")");
    return faults;
  }

  fs::path base, project, old_copy, new_copy;
};

}  // namespace

TEST_F(PrepareKilled, AtEachFileChangeTheNextRunsFindAWholeCopy) {
  const fs::path prepared = base / "prepared", out = base / "out.txt";
  ASSERT_EQ(launcher(project, {"--prepare", "--data", prepared.string(), "--game", old_copy.string()}, out),
            0)
      << read_file(out);
  const std::set<std::string> prepared_names = names_in(prepared);

  // A whole run, counted.
  const fs::path data = base / "data", count = base / "count.txt";
  fs::copy(prepared, data, fs::copy_options::recursive);
  ASSERT_EQ(launcher(project, {"--prepare", "--data", data.string(), "--game", new_copy.string()}, out,
                     killed_at(0, count)),
            0)
      << read_file(out);
  ASSERT_TRUE(same_tree(data / "cd", new_copy));
  const long points = std::stol(read_file(count));
  ASSERT_GT(points, 0);
  std::cout << "--prepare --game replacing a copy: " << points << " kill points" << std::endl;

  // A few kill points at a time, each worker with its own project (the
  // stand-in build rewrites the engine) and folders.
  constexpr int kWorkers = 4;
  std::atomic<long> next{1};
  std::mutex lock;
  std::vector<std::string> faults;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    const fs::path work = base / ("worker" + std::to_string(w)), root = work / "project";
    fs::create_directories(work);
    fs::copy(project, root, fs::copy_options::recursive);
    workers.emplace_back([&, work, root] {
      for (long k = next++; k <= points; k = next++) {
        auto found = kill_then_run(k, root, prepared, prepared_names, work);
        const std::lock_guard<std::mutex> hold(lock);
        faults.insert(faults.end(), found.begin(), found.end());
      }
    });
  }
  for (auto& t : workers) t.join();
  std::sort(faults.begin(), faults.end());
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults over " << points << " kill points:\n"
                              << ::testing::PrintToString(faults);
}
