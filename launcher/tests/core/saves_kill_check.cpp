// Kills a save action (delete with renumbering, import) at random moments
// and checks that every save is still whole, under its old or its new name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "saves.h"
#include "saves_fixtures.h"

namespace fs = std::filesystem;
using namespace vxl;
using namespace vxl_test;

namespace {

// Each fixture save is 128 KiB, so the delete test's 43 saves make about 5.4 MiB to rename or
// copy, which gives the random kill times room to land inside the action.
constexpr std::size_t kSaveSize = 128 * 1024;

// Builds a save's content from its tag alone: the seed is derived from the tag, and each byte is
// bits 16 to 23 of the next step of a linear congruential generator, so the same tag and size
// always give the same bytes.
std::vector<std::uint8_t> big_save(std::uint32_t tag, std::size_t size = kSaveSize) {
  std::vector<std::uint8_t> b(size);
  std::uint32_t x = tag * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<std::uint8_t>(x >> 16);
  }
  return b;
}

// What the test waits for before it kills the worker.
struct KillPlan {
  // The delay is used only when `after_delete_of` is empty; otherwise the kill waits on folder
  // events instead.
  std::chrono::microseconds delay{0};  // after the worker says it starts
  std::optional<std::string> after_delete_of;  // then, after this file is removed or set aside …
  int renames = 0;                             // … and this many saves are renamed into the folder
};

// A plan that only waits; `unkilled_run` passes 60 s so that the worker's own output or end comes
// first.
KillPlan kill_after(std::chrono::microseconds delay) {
  KillPlan plan;
  plan.delay = delay;
  return plan;
}

// `pid` is the child and `out` the read end of the pipe that carries its standard output; -1 in
// both means the pipe could not be made.
struct Worker {
  pid_t pid = -1;
  int out = -1;
};

Worker start_worker(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  // In the child, dup2 puts the pipe on fd 1 without close-on-exec, so the worker's stdout
  // survives execv while both original pipe ends close at exec.
  if (pid == 0) {
    ::dup2(fds[1], 1);
    std::vector<char*> argv;
    std::string prog = SAVES_KILL_WORKER;
    argv.push_back(prog.data());
    // execv needs non-const `char*`, hence the local copies of the program path and the arguments.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  return Worker{pid, fds[0]};
}

// Runs the worker, kills it by plan (unless it ends first) and reports
// whether it was killed.
bool run_and_kill(const std::vector<std::string>& args, const fs::path& watch, const KillPlan& plan,
                  std::chrono::microseconds* took = nullptr) {
  // The watch is set before the worker starts so that no delete or rename in the folder is missed;
  // non-blocking, so a read with nothing queued returns -1 and the event loop below is skipped.
  const int ino = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ::inotify_add_watch(ino, watch.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
  Worker w = start_worker(args);
  char c = 0;
  // Blocks until the worker's first byte, its sign that the action starts; `started`, and so
  // `took`, count from here.
  EXPECT_EQ(::read(w.out, &c, 1), 1);
  const auto started = std::chrono::steady_clock::now();
  bool kill_now = false;
  if (plan.after_delete_of) {
    bool seen_delete = false;
    int renames = 0;
    while (!kill_now) {
      int status = 0;
      // The worker ended by itself before the awaited events: it is reaped here and no kill is
      // reported.
      if (::waitpid(w.pid, &status, WNOHANG) == w.pid) {
        ::close(w.out);
        ::close(ino);
        return false;
      }
      // A 1 ms poll bounds each pass, so the loop keeps rechecking whether the worker has exited.
      pollfd p{ino, POLLIN, 0};
      ::poll(&p, 1, 1);
      alignas(inotify_event) char buf[4096];
      const ssize_t n = ::read(ino, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
        const std::string name = ev->len ? ev->name : "";
        // Moving the named file out counts like deleting it, since the action may set it aside
        // rather than unlink it.
        if ((ev->mask & (IN_DELETE | IN_MOVED_FROM)) && name == *plan.after_delete_of) seen_delete = true;
        // Renames count only after the delete and only for names that parse as save slots, so
        // temporaries do not count; with `renames` 0 the kill follows the delete event at once.
        if ((ev->mask & IN_MOVED_TO) && seen_delete && parse_save_slot(name)) ++renames;
        // Each record is the fixed header plus `len` bytes of name padding, so this steps to the
        // next record.
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
      if (seen_delete && renames >= plan.renames) kill_now = true;
    }
  } else {
    // The worker's "D" (or its end) ends the wait early.
    const timespec ts{static_cast<time_t>(plan.delay.count() / 1000000),
                      static_cast<long>(plan.delay.count() % 1000000) * 1000};
    pollfd p{w.out, POLLIN, 0};
    // ppoll returns 0 only on timeout; output from the worker or its exit makes the pipe readable
    // first, and then there is no kill.
    kill_now = ::ppoll(&p, 1, &ts, nullptr) == 0;
  }
  if (kill_now) ::kill(w.pid, SIGKILL);
  // Taken before the blocking waitpid, so `took` ends at the kill or at the worker's output or
  // exit.
  const auto ended = std::chrono::steady_clock::now();
  int status = 0;
  ::waitpid(w.pid, &status, 0);
  if (took) *took = std::chrono::duration_cast<std::chrono::microseconds>(ended - started);
  ::close(w.out);
  ::close(ino);
  // Only a run that was not killed must exit with status 0.
  if (!kill_now) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker failed";
  }
  // A worker that was meant to be killed but exited first reports false here.
  return WIFSIGNALED(status);
}

// Caches each tag's content so that repeated checks compare against it without rebuilding it.
class SaveFiles {
 public:
  const std::vector<std::uint8_t>& of(std::uint32_t tag) {
    auto it = cache_.find(tag);
    if (it == cache_.end()) it = cache_.emplace(tag, big_save(tag)).first;
    return it->second;
  }
  // The tag whose content the file holds whole, if any.
  std::optional<std::uint32_t> identify(const std::vector<std::uint8_t>& bytes, const std::set<std::uint32_t>& tags) {
    for (auto t : tags) {
      const auto& want = of(t);
      // The first tag whose size and first 64 bytes match decides: a file that starts like that
      // tag but differs later is reported as damaged, and no other tag is tried.
      if (bytes.size() == want.size() && std::equal(bytes.begin(), bytes.begin() + 64, want.begin()))
        return bytes == want ? std::optional<std::uint32_t>(t) : std::nullopt;
    }
    return std::nullopt;
  }

 private:
  std::map<std::uint32_t, std::vector<std::uint8_t>> cache_;
};

// The 10 index bytes hold `high` at offset 0, `cur` at offset 4 and 1 at offset 8, with zeros
// elsewhere.
std::vector<std::uint8_t> index_of(std::uint8_t high, std::uint8_t cur) { return {high, 0, 0, 0, cur, 0, 0, 0, 1, 0}; }

// Every save file of every backup holds whole the save it is named after.
// A hidden folder is a backup still being made (or one cut short, which the
// next reader removes): never listed, so no backup yet.
void expect_backups_whole(const fs::path& dir, SaveFiles& files, const std::vector<std::uint8_t>& index) {
  std::error_code ec;
  // With the error code, a missing backups folder yields no entries instead of throwing.
  for (const auto& b : fs::directory_iterator(dir / "backups", ec)) {
    if (b.path().filename().string().starts_with('.')) continue;
    for (const auto& f : fs::directory_iterator(b.path())) {
      const std::string name = f.path().filename().string();
      if (!is_save_file(f.path())) continue;
      const auto bytes = read_bytes(f.path());
      if (name == "NOFILES.DTA") {
        EXPECT_EQ(bytes, index) << f.path();
      } else {
        // Backups are made from the folder before renumbering, so each file must match the fixture
        // save of the slot in its name.
        EXPECT_TRUE(bytes == files.of(*parse_save_slot(name))) << "damaged backup " << f.path();
      }
    }
  }
}

// The run nobody kills, on a fresh fixture: the check holds after it and it
// counts as `finished`. Its duration, in `took`, scales the random kill times.
void unkilled_run(const std::vector<std::string>& args, const fs::path& dir,
                  const std::function<void()>& make_fixture, const std::function<void()>& check,
                  std::map<std::string, int>& outcomes, const std::string& finished,
                  std::chrono::microseconds& took) {
  make_fixture();
  EXPECT_FALSE(run_and_kill(args, dir, kill_after(std::chrono::seconds(60)), &took));
  ASSERT_NO_FATAL_FAILURE(check());
  // The map is fresh here, so exactly one count under `finished` means this run was classified as
  // complete.
  ASSERT_EQ(outcomes[finished], 1) << "the unkilled run did not finish";
}

}  // namespace

TEST(SavesKilled, DeleteLeavesEverySaveWholeUnderOldOrNewName) {
  const fs::path dir = fresh_dir("kill_delete");
  // Slots 1 to 50 without the multiples of 7: 43 saves with gaps at 7, 14, …, 49.
  std::vector<std::uint32_t> slots;
  for (std::uint32_t s = 1; s <= 50; ++s)
    if (s % 7 != 0) slots.push_back(s);
  const std::uint32_t deleted = 2;
  const std::set<std::uint32_t> tags(slots.begin(), slots.end());
  std::map<std::uint32_t, std::uint32_t> new_slot;
  for (std::uint32_t s : slots) new_slot[s] = s;
  // Saves after the deleted slot close up both its hole and the gaps: 3→2, 4→3, 5→4, 6→5, 8→6 and
  // so on, ending with `next` at 43; slots up to 2 keep their numbers.
  std::uint32_t next = deleted;
  for (std::uint32_t s : slots)
    if (s > deleted) new_slot[s] = next++;
  // The old index has both fields at 50; the new one has both at 42, the last renumbered slot.
  const auto old_index = index_of(static_cast<std::uint8_t>(slots.back()), static_cast<std::uint8_t>(slots.back()));
  const auto new_index = index_of(static_cast<std::uint8_t>(next - 1), static_cast<std::uint8_t>(next - 1));

  SaveFiles files;
  auto make_fixture = [&] {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (std::uint32_t s : slots) write_bytes(dir / save_file_name(s), files.of(s));
    write_bytes(dir / "NOFILES.DTA", old_index);
  };
  const std::vector<std::string> args = {"delete", dir.string(), std::to_string(deleted)};

  std::map<std::string, int> outcomes;
  auto check = [&] {
    std::map<std::uint32_t, std::vector<std::string>> where;
    for (const auto& f : fs::directory_iterator(dir)) {
      const std::string name = f.path().filename().string();
      if (name == "NOFILES.DTA") {
        const auto idx = read_bytes(f.path());
        EXPECT_TRUE(idx == old_index || idx == new_index) << "index damaged";
        continue;
      }
      if (!parse_save_slot(name)) continue;
      const auto tag = files.identify(*read_bytes(f.path()), tags);
      // A failed ASSERT leaves only the lambda; the caller's ASSERT_NO_FATAL_FAILURE then stops
      // the test.
      ASSERT_TRUE(tag.has_value()) << "truncated or foreign save " << name;
      where[*tag].push_back(name);
    }
    int moved = 0, waiting = 0;
    for (std::uint32_t s : slots) {
      const auto& names = where[s];
      // The deleted save may remain only under its own name, when the kill came before its
      // removal.
      if (s == deleted) {
        EXPECT_LE(names.size(), 1u);
        if (!names.empty()) {
          EXPECT_EQ(names[0], save_file_name(s));
        }
        continue;
      }
      ASSERT_EQ(names.size(), 1u) << "save " << s << " lost or doubled";
      const bool at_old = names[0] == save_file_name(s);
      const bool at_new = names[0] == save_file_name(new_slot[s]);
      EXPECT_TRUE(at_old || at_new) << "save " << s << " at " << names[0];
      // `at_old` and `at_new` cannot both hold once the slot changes, so each moving save is
      // counted once, as either moved or waiting.
      if (new_slot[s] != s) (at_new && !at_old ? moved : waiting)++;
    }
    expect_backups_whole(dir, files, old_index);
    const bool victim_gone = where[deleted].empty();
    // `victim_gone` with no save waiting means the renumbering is complete; with none moved, only
    // the removal happened.
    outcomes[!victim_gone ? "before removal" : waiting == 0 ? "renumbered" : moved == 0 ? "removed, none moved"
                                                                                    : "partly renumbered"]++;
  };

  // A full run first: its duration scales the random kill times.
  std::chrono::microseconds took{};
  ASSERT_NO_FATAL_FAILURE(unkilled_run(args, dir, make_fixture, check, outcomes, "renumbered", took));

  std::mt19937 rng(12345);
  // 41: the saves after slot 2, each of which moves.
  const int renames = static_cast<int>(slots.size()) - 2;
  // Even iterations kill after a random time; odd ones kill after the delete plus a random number
  // of renames.
  for (int i = 0; i < 20; ++i) {
    make_fixture();
    KillPlan plan;
    if (i % 2 == 0) {
      plan.delay = std::chrono::microseconds(std::uniform_int_distribution<long>(0, took.count())(rng));
    } else {
      plan.after_delete_of = save_file_name(deleted);
      plan.renames = std::uniform_int_distribution<int>(0, renames)(rng);
    }
    // Whether or not the kill landed, the folder must pass the same check.
    run_and_kill(args, dir, plan);
    ASSERT_NO_FATAL_FAILURE(check()) << "iteration " << i;
  }
  for (const auto& [what, n] : outcomes) std::printf("delete killed: %-22s %d\n", what.c_str(), n);
}

TEST(SavesKilled, ImportLeavesTheNewSaveWholeOrAbsent) {
  const fs::path root = fresh_dir("kill_import");
  const fs::path dir = root / "saves";
  const fs::path src = root / "incoming.sav";
  SaveFiles files;
  // An 8 MiB import gives the copy time to be cut short at random.
  const auto big = big_save(1000, 8 * 1024 * 1024);
  write_bytes(src, big);
  const auto old_index = index_of(5, 3);
  const auto new_index = index_of(6, 6);
  auto make_fixture = [&] {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (std::uint32_t s = 1; s <= 5; ++s) write_bytes(dir / save_file_name(s), files.of(s));
    write_bytes(dir / "NOFILES.DTA", old_index);
  };
  std::map<std::string, int> outcomes;
  auto check = [&] {
    for (std::uint32_t s = 1; s <= 5; ++s)
      EXPECT_TRUE(read_bytes(dir / save_file_name(s)) == files.of(s)) << "save " << s << " damaged";
    const auto idx = read_bytes(dir / "NOFILES.DTA");
    EXPECT_TRUE(idx == old_index || idx == new_index) << "index damaged";
    // The import is expected at SAVEGM.06, the slot after the five fixture saves.
    const auto imported = read_bytes(dir / "SAVEGM.06");
    if (imported) {
      EXPECT_TRUE(*imported == big) << "truncated import";
    }
    std::set<std::string> names;
    for (const auto& f : fs::directory_iterator(dir))
      if (parse_save_slot(f.path().filename().string())) names.insert(f.path().filename().string());
    // A placed import is the only extra save; no partial copy may show under another slot name.
    EXPECT_EQ(names.size(), imported ? 6u : 5u);
    // "placed, index old" is a kill that fell between placing the save and writing the new index.
    outcomes[!imported ? "not placed" : idx == new_index ? "done" : "placed, index old"]++;
  };
  const std::vector<std::string> args = {"import", dir.string(), src.string()};

  std::chrono::microseconds took{};
  ASSERT_NO_FATAL_FAILURE(unkilled_run(args, dir, make_fixture, check, outcomes, "done", took));

  std::mt19937 rng(777);
  for (int i = 0; i < 12; ++i) {
    make_fixture();
    // Import kills are by time only, uniform between 0 and the unkilled run's duration.
    run_and_kill(args, dir, kill_after(std::chrono::microseconds(std::uniform_int_distribution<long>(0, took.count())(rng))));
    ASSERT_NO_FATAL_FAILURE(check()) << "iteration " << i;
  }
  for (const auto& [what, n] : outcomes) std::printf("import killed: %-22s %d\n", what.c_str(), n);
}
