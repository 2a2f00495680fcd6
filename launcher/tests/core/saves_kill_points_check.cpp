// Kills each action on the player's files (delete, import, restore, backup,
// the writes of settings.ini and launcher.ini) right before each of its
// file-changing calls in turn, then reads the folder as the window does: the
// saves list and NOFILES.DTA are the state before or the state after, every
// listed backup is whole, nothing hidden stays, and the same action run
// again does exactly one more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "saves.h"
#include "saves_fixtures.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace vxl;
using namespace vxl_test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fsyncs cost milliseconds on a disk and hundreds of runs make them add up:
// a memory file system keeps the test quick where there is one.
fs::path scratch(const std::string& name) { return memory_scratch("vxl_kill_points", name); }

struct Outcome {
  bool killed = false;
  int exit_code = -1;
};

// Runs the worker with the kill library: killed right before its `kill_at`-th
// file-changing call (0: never); `count_file` receives the number of calls
// of a run that ends.
Outcome run_worker(const std::vector<std::string>& args, long kill_at, const fs::path& count_file = {},
                   const std::vector<std::string>& extra_env = {}, const fs::path& trace_file = {}) {
  std::vector<std::string> env;
  std::string asan = "verify_asan_link_order=0";
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.starts_with("ASAN_OPTIONS=")) {
      asan = v.substr(13) + ":" + asan;
      continue;
    }
    if (v.starts_with("LD_PRELOAD=") || v.starts_with("VXL_KILL_")) continue;
    env.push_back(v);
  }
  env.push_back("ASAN_OPTIONS=" + asan);
  env.push_back(std::string("LD_PRELOAD=") + KILL_SHIM);
  env.push_back("VXL_KILL_AT=" + std::to_string(kill_at));
  if (!count_file.empty()) env.push_back("VXL_KILL_COUNT_FILE=" + count_file.string());
  if (!trace_file.empty()) env.push_back("VXL_KILL_TRACE=" + trace_file.string());
  for (const auto& e : extra_env) env.push_back(e);

  std::vector<std::string> argv_text = {SAVES_KILL_WORKER};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Outcome out;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start the worker: " << std::strerror(spawned);
    return out;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) out.exit_code = WEXITSTATUS(status);
  return out;
}

// The number of file-changing calls of a whole run of the action.
long count_kill_points(const std::vector<std::string>& args, const fs::path& count_file,
                       const std::vector<std::string>& extra_env = {}) {
  fs::remove(count_file);
  const Outcome o = run_worker(args, 0, count_file, extra_env);
  EXPECT_EQ(o.exit_code, 0) << "the action failed unkilled";
  std::ifstream in(count_file);
  long n = 0;
  in >> n;
  EXPECT_GT(n, 0) << "the kill library counted nothing";
  return n;
}

std::string hex(const std::optional<Bytes>& b) {
  if (!b) return "none";
  std::string s;
  char buf[4];
  for (auto c : *b) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    s += buf;
  }
  return s;
}

// What the window shows of a saves folder: the listed saves by slot with
// their content, the automatic save and the index.
struct View {
  std::vector<std::pair<std::uint32_t, Bytes>> saves;
  std::optional<Bytes> autosave;
  std::optional<Bytes> index;
  std::size_t backups = 0;
  bool operator==(const View& o) const {
    return saves == o.saves && autosave == o.autosave && index == o.index;
  }
};

// The saves of the fixtures: each tag's content is its own.
Bytes tagged_save(std::uint32_t tag) { return save_bytes(tag, tag * 10); }

// "slot=#tag" for each listed save ("?" for a content no fixture wrote).
std::string describe(const View& v) {
  std::ostringstream s;
  s << "saves";
  for (const auto& [slot, bytes] : v.saves) {
    std::string tag = "?";
    for (std::uint32_t t : {1, 2, 3, 4, 5, 6, 7, 8, 99, 500})
      if (bytes == tagged_save(t)) tag = "#" + std::to_string(t);
    s << " " << slot << "=" << tag;
  }
  s << " | index " << hex(v.index) << " | autosave " << (v.autosave ? "yes" : "no");
  return s.str();
}

View read_as_window(const fs::path& dir) {
  const SaveFolderInfo info = scan_saves(dir);
  View v;
  for (const auto& e : info.saves) v.saves.emplace_back(e.slot, read_bytes(e.path).value_or(Bytes{}));
  if (info.autosave) v.autosave = read_bytes(info.autosave->path);
  v.index = read_save_index(dir);
  v.backups = info.backups.size();
  return v;
}

// The save files of a folder by name, with their bytes.
std::map<std::string, Bytes> save_files(const fs::path& dir) {
  std::map<std::string, Bytes> out;
  for (const auto& f : save_files_in(dir)) out[f.filename().string()] = read_bytes(f).value_or(Bytes{});
  return out;
}

// Hidden entries (temporaries, folders set aside, records) anywhere in the
// saves folder, its backups folder and each backup.
std::vector<std::string> hidden_entries(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().filename().string().starts_with('.')) found.push_back(fs::relative(it->path(), dir).string());
  }
  return found;
}

std::string joined(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

// One action on a saves folder and the states it goes between.
struct SavesCase {
  std::string action;
  fs::path dir;
  std::vector<std::string> args;
  // The same action in this process: the run again after a kill.
  std::function<bool()> run_here;
  std::function<void()> make_fixture;
  // Backups that the fixture holds, by name, with their files.
  std::map<std::string, std::map<std::string, Bytes>> fixture_backups;
};

void run_saves_case(const SavesCase& c) {
  const fs::path counter = c.dir.parent_path() / (c.action + ".count");
  // The states: before, after one run, after two runs.
  c.make_fixture();
  const View before = read_as_window(c.dir);
  const auto before_files = save_files(c.dir);
  const long points = count_kill_points(c.args, counter);
  const View after = read_as_window(c.dir);
  ASSERT_TRUE(c.run_here());
  const View after_twice = read_as_window(c.dir);
  const bool adds_backup = c.action == "backup";
  std::printf("%s: %ld kill points\n", c.action.c_str(), points);

  std::map<std::string, int> seen;
  for (long k = 1; k <= points; ++k) {
    SCOPED_TRACE(c.action + " killed before file-changing call " + std::to_string(k) + " of " +
                 std::to_string(points));
    c.make_fixture();
    const Outcome o = run_worker(c.args, k);
    ASSERT_TRUE(o.killed) << "the worker was not killed";

    const View now = read_as_window(c.dir);
    const bool is_before = now == before;
    const bool is_after = now == after;
    EXPECT_TRUE(is_before || is_after) << "a third state: " << describe(now) << "\n   before: "
                                       << describe(before)
                                       << "\n   after:  " << describe(after);
    if (adds_backup) {
      EXPECT_TRUE(now.backups == before.backups || now.backups == before.backups + 1) << now.backups;
    }
    seen[is_before ? "before" : is_after ? "after" : "third"]++;

    // Every listed backup is whole: one of the fixture's, or one made by the
    // action of all the save files as they were before it.
    for (const auto& b : scan_saves(c.dir).backups) {
      const auto files = save_files(b.path);
      auto known = c.fixture_backups.find(b.name);
      if (known != c.fixture_backups.end()) {
        EXPECT_TRUE(files == known->second) << "the backup " << b.name << " changed";
      } else {
        EXPECT_TRUE(files == before_files) << "the backup " << b.name << " is not whole (" << files.size()
                                           << " of " << before_files.size() << " files, or damaged)";
      }
    }
    const auto hidden = hidden_entries(c.dir);
    EXPECT_TRUE(hidden.empty()) << "left hidden: " << joined(hidden);

    // The same action again does exactly one more.
    EXPECT_TRUE(c.run_here()) << "the action run again failed";
    const View then = read_as_window(c.dir);
    const View& want = is_before ? after : after_twice;
    EXPECT_TRUE(then == want) << "run again: " << describe(then)
                              << "\n   expected:  " << describe(want);
    if (adds_backup) {
      EXPECT_EQ(then.backups, now.backups + 1);
    }
    const auto hidden_then = hidden_entries(c.dir);
    EXPECT_TRUE(hidden_then.empty()) << "left hidden after the run again: " << joined(hidden_then);
    if (::testing::Test::HasFailure()) break;
  }
  for (const auto& [state, n] : seen) std::printf("  %s killed, then read: %s %d\n", c.action.c_str(), state.c_str(), n);
}

void write_saves(const fs::path& dir, const std::vector<std::uint32_t>& slots, const Bytes& index) {
  fs::create_directories(dir);
  for (std::uint32_t s : slots) write_bytes(dir / save_file_name(s), tagged_save(s));
  write_bytes(dir / "NOFILES.DTA", index);
}

Bytes index_of(std::uint8_t high, std::uint8_t current) { return {high, 0, 0, 0, current, 0, 0, 0, 1, 0}; }

void reset(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
}

// The actions' fixtures, each in a folder of its own under `root`.
SavesCase delete_case(const fs::path& root) {
  SavesCase c;
  c.action = "delete";
  const fs::path dir = c.dir = root / "saves";
  // A gap after the deleted slot, the current save deleted, an automatic save.
  c.make_fixture = [dir] {
    reset(dir);
    write_saves(dir, {1, 2, 3, 4, 6, 99}, index_of(6, 3));
  };
  c.args = {"delete", dir.string(), "3"};
  c.run_here = [dir] { return !file_failed(delete_save(dir, 3)); };
  return c;
}

SavesCase import_case(const fs::path& root) {
  SavesCase c;
  c.action = "import";
  const fs::path dir = c.dir = root / "saves";
  const fs::path incoming = root / "incoming.sav";
  write_bytes(incoming, tagged_save(500));
  c.make_fixture = [dir] {
    reset(dir);
    write_saves(dir, {1, 2, 5}, index_of(5, 2));
  };
  c.args = {"import", dir.string(), incoming.string()};
  c.run_here = [dir, incoming] { return !file_failed(import_save(dir, incoming)); };
  return c;
}

SavesCase restore_case(const fs::path& root) {
  SavesCase c;
  c.action = "restore";
  const fs::path dir = c.dir = root / "saves";
  const fs::path source = dir / "backups" / "2026-01-02_03-04-05";
  c.make_fixture = [dir, source] {
    reset(dir);
    write_saves(dir, {1, 2, 3}, index_of(3, 1));
    write_saves(source, {1, 4, 7, 8}, index_of(8, 7));
    // A file of the backup that is no save is not restored.
    write_text(source / "notes.txt", "x");
  };
  c.make_fixture();
  c.fixture_backups[source.filename().string()] = save_files(source);
  c.args = {"restore", dir.string(), source.string()};
  c.run_here = [dir, source] { return !file_failed(restore_backup(dir, source)); };
  return c;
}

SavesCase backup_case(const fs::path& root) {
  SavesCase c;
  c.action = "backup";
  const fs::path dir = c.dir = root / "saves";
  c.make_fixture = [dir] {
    reset(dir);
    write_saves(dir, {1, 2, 3, 99}, index_of(3, 2));
  };
  c.args = {"backup", dir.string()};
  c.run_here = [dir] { return !file_failed(backup_saves(dir, "")); };
  return c;
}

}  // namespace

TEST(KilledAtEachCall, DeleteEndsBeforeOrAfterAndAgainDeletesOne) { run_saves_case(delete_case(scratch("delete"))); }

TEST(KilledAtEachCall, ImportEndsBeforeOrAfterAndAgainImportsOne) { run_saves_case(import_case(scratch("import"))); }

TEST(KilledAtEachCall, RestoreEndsBeforeOrAfter) { run_saves_case(restore_case(scratch("restore"))); }

TEST(KilledAtEachCall, BackupIsListedWholeOrNotAtAll) { run_saves_case(backup_case(scratch("backup"))); }

// A settings file killed while written is the old one or the new one; the
// next write leaves no temporary of the killed one.
void run_settings_case(const std::string& action, const fs::path& file, const std::string& old_text,
                       const std::vector<std::string>& args, const std::vector<std::string>& env) {
  const fs::path folder = file.parent_path();
  auto fixture = [&] {
    reset(folder);
    write_text(file, old_text);
  };
  fixture();
  const long points = count_kill_points(args, folder.parent_path() / (action + ".count"), env);
  const auto new_text = read_bytes(file);
  ASSERT_TRUE(new_text && *new_text != Bytes(old_text.begin(), old_text.end()));
  std::printf("%s: %ld kill points\n", action.c_str(), points);
  for (long k = 1; k <= points; ++k) {
    SCOPED_TRACE(action + " killed before file-changing call " + std::to_string(k) + " of " + std::to_string(points));
    fixture();
    ASSERT_TRUE(run_worker(args, k, {}, env).killed);
    const auto now = read_bytes(file);
    EXPECT_TRUE(now == Bytes(old_text.begin(), old_text.end()) || now == new_text) << "neither old nor new";
    EXPECT_EQ(run_worker(args, 0, {}, env).exit_code, 0);
    EXPECT_EQ(read_bytes(file), new_text);
    const auto hidden = hidden_entries(folder);
    EXPECT_TRUE(hidden.empty()) << "left by the killed writer: " << joined(hidden);
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(KilledAtEachCall, SettingsFilesAreOldOrNewAndTheNextWriteLeavesNoTemporary) {
  const fs::path root = scratch("settings");
  const fs::path game_ini = root / "game" / "settings.ini";
  run_settings_case("settings.ini", game_ini, "[display]\nfullscreen=false\n# the player's note\n",
                    {"settings", game_ini.string()}, {});
  const fs::path data = root / "data";
  run_settings_case("launcher.ini", data / "launcher.ini", "lang=fr\ngame_path=/somewhere\n", {"launcher"},
                    {"CORVANE_DATA=" + data.string()});
}

namespace {

// Whether a path under `root` is out of sight: a component of it hidden.
bool hidden_under(const fs::path& root, const std::string& path) {
  for (const auto& part : fs::path(path).lexically_relative(root))
    if (part.string().starts_with('.')) return true;
  return false;
}

bool under(const std::string& path, const std::string& folder) {
  return path == folder || path.starts_with(folder + "/");
}

// Reads the trace of a whole run of an action: every file it writes is
// flushed before a rename makes it visible, and every folder that a rename
// showed it in is flushed before the action removes anything (the only other
// copy of a save may be what goes) and before the run ends.
void expect_flushed_in_order(const fs::path& trace, const fs::path& root) {
  std::ifstream in(trace);
  std::set<std::string> written, flushed, unsynced_folders;
  std::string line;
  int placements = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string number, call;
    fields >> number >> call;
    std::string what;
    std::getline(fields >> std::ws, what);
    if (call == "open" || call == "openat" || call == "write") {
      written.insert(what);
    } else if (call == "fsync" || call == "fdatasync") {
      flushed.insert(what);
      unsynced_folders.erase(what);
    } else if (call.starts_with("rename")) {
      const std::size_t arrow = what.find(" -> ");
      ASSERT_NE(arrow, std::string::npos) << line;
      const std::string from = what.substr(0, arrow), to = what.substr(arrow + 4);
      // What was written or flushed under the old name carries over.
      for (auto* names : {&written, &flushed}) {
        std::set<std::string> moved;
        for (const auto& n : *names) moved.insert(under(n, from) ? to + n.substr(from.size()) : n);
        *names = std::move(moved);
      }
      if (hidden_under(root, to)) continue;
      ++placements;
      for (const auto& n : written) {
        if (under(n, to)) {
          EXPECT_TRUE(flushed.count(n)) << "shown before it is on the disk: " << n << "\n  at " << line;
        }
      }
      unsynced_folders.insert(fs::path(to).parent_path().string());
    } else if (call == "unlink" || call == "unlinkat" || call == "remove" || call == "rmdir") {
      for (const auto& f : unsynced_folders) ADD_FAILURE() << "removes before the folder " << f << " is flushed: " << line;
      unsynced_folders.clear();
    }
  }
  EXPECT_GT(placements, 0) << "the trace shows no file placed";
  for (const auto& f : unsynced_folders) ADD_FAILURE() << "the folder " << f << " is never flushed";
}

}  // namespace

TEST(Flushed, EveryFilePlacedIsOnTheDiskBeforeItShowsAndBeforeAnythingGoes) {
  for (auto make : {delete_case, import_case, restore_case, backup_case}) {
    const fs::path root = fs::canonical(scratch("flush"));
    const SavesCase c = make(root);
    SCOPED_TRACE(c.action);
    c.make_fixture();
    const fs::path trace = root / "trace.txt";
    ASSERT_EQ(run_worker(c.args, 0, {}, {}, trace).exit_code, 0);
    expect_flushed_in_order(trace, root);
  }
}
