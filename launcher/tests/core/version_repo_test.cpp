// The repository check against real git repositories made here: a bare
// origin with branch main, clones behind it, a git stand-in that records
// calls, and hostile build stamps.
#include "version_repo.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "copie_test_util.h"
#include "mods.h"
#include "scratch_files.h"
#include "version.h"

using namespace copie_test;

namespace {

// The fixture builds a scratch base holding a bare origin on main, an upstream clone that commits
// and pushes, and a project clone that check_repository inspects. The order matters: upstream must
// push its first commit before project is cloned, or project would have no HEAD. first is
// project's HEAD right after cloning, and the tests pass it as the launcher's build commit.
class Repo : public ::testing::Test {
 protected:
  void SetUp() override {
    base = vxl_test::current_test_dir("repo");
    // Nothing of the user's or the system's git configuration, and no
    // repository above the scratch folder.
    ::setenv("HOME", base.c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CEILING_DIRECTORIES", base.c_str(), 1);
    // With GIT_CONFIG_GLOBAL at /dev/null there is no user.name or user.email anywhere, so without
    // these variables the commits would fail.
    for (const char* v : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"}) ::setenv(v, "Tester", 1);
    for (const char* v : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"}) ::setenv(v, "t@example.invalid", 1);
    origin = base / "origin.git";
    upstream = base / "upstream";
    project = base / "project";
    // "-b main" fixes origin's branch as main whatever init.defaultBranch would give.
    ASSERT_EQ(git(base, {"init", "-q", "--bare", "-b", "main", origin.string()}), 0);
    ASSERT_EQ(git(base, {"clone", "-q", origin.string(), upstream.string()}), 0);
    // upstream is a clone of an empty origin, so this makes sure its first commit lands on main,
    // the branch pushed next.
    ASSERT_EQ(git(upstream, {"checkout", "-q", "-b", "main"}), 0);
    // The blanks around the number are there on purpose: the tests expect version "0.3.1" trimmed.
    write_file(upstream / "VERSION", " 0.3.1 \n");
    // One file each under launcher/src, recomp/src and runtime, so later commits have paths in
    // both path sets to touch.
    write_file(upstream / "launcher" / "src" / "a.cpp", "a");
    write_file(upstream / "recomp" / "src" / "x.cpp", "x");
    write_file(upstream / "runtime" / "cpu.h", "h");
    commit(upstream, "first");
    ASSERT_EQ(git(upstream, {"push", "-q", "origin", "main"}), 0);
    ASSERT_EQ(git(base, {"clone", "-q", origin.string(), project.string()}), 0);
    first = head(project);
  }
  void TearDown() override { fs::remove_all(base); }

  // Prepends "git -C dir" and returns run's exit status, 0 on success.
  int git(const fs::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"git", "-C", dir.string()});
    return run(args);
  }
  void commit(const fs::path& dir, const std::string& msg) {
    ASSERT_EQ(git(dir, {"add", "-A"}), 0);
    ASSERT_EQ(git(dir, {"commit", "-q", "-m", msg}), 0);
  }
  // Every call overwrites the same head.txt in base, then strips trailing CR and LF from the hash.
  std::string head(const fs::path& dir) {
    fs::path out = base / "head.txt";
    run({"git", "-C", dir.string(), "rev-parse", "HEAD"}, {}, out);
    std::string s = read_file(out);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  // Two upstream commits touching only the given files.
  void push_changes(const std::vector<std::string>& files) {
    // Each file gets a commit of its own and all are pushed at once, so upstream gains as many
    // commits as files: two files give behind 2. n keeps every written text distinct.
    int n = 0;
    for (const auto& f : files) {
      write_file(upstream / f, "changed " + std::to_string(++n));
      commit(upstream, "change " + f);
    }
    ASSERT_EQ(git(upstream, {"push", "-q", "origin", "main"}), 0);
  }

  fs::path base, origin, upstream, project;
  std::string first;
};

}  // namespace

TEST(RepoPaths, TouchesPaths) {
  struct Case {
    std::string list;
    bool launcher, engine;
  } cases[] = {
      {"recomp/src/x.cpp", false, true},
      {"runtime-notes.txt", false, false},
      {"runtime\r\n", false, true},
      {"  launcher/src/main.cpp  ", true, false},
      {"launcherx/a\nrecomp/srcx/b\nrecomp/tests/c", false, false},
      {"README.md\nassets/icon/a.png", false, true},
      {"", false, false},
  };
  // As the cases show, a list is matched line by line with blanks and CR trimmed, a prefix must
  // match a whole path component ("launcherx/a", "recomp/srcx/b" match nothing), recomp/tests is
  // not engine, README.md and assets count as engine, and an empty list touches nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(vxl::touches_paths(c.list, vxl::launcher_paths()), c.launcher) << c.list;
    EXPECT_EQ(vxl::touches_paths(c.list, vxl::engine_paths()), c.engine) << c.list;
  }
  for (std::string_view s : {"", "--output=x", "0123456789abcdef0123456789abcdef0123456", "HEAD~1",
                             "0123456789abcdef0123456789abcdef0123456g"})
    EXPECT_FALSE(vxl::is_commit_id(s)) << s;
  EXPECT_TRUE(vxl::is_commit_id("0123456789abcdef0123456789ABCDEF01234567"));
}

TEST_F(Repo, BehindWithEngineChangesOnly) {
  push_changes({"recomp/src/x.cpp", "recomp/src/y.cpp"});
  // Two engine-only commits ahead: behind 2 and engine_changed, while the launcher was built from
  // first, which is still HEAD.
  vxl::UpdateInfo info = vxl::check_repository(project, project / "build", true, first);
  EXPECT_EQ(info.version, "0.3.1");
  EXPECT_TRUE(info.is_git);
  EXPECT_EQ(info.branch, "main");
  // short_hash is compared as a prefix of its own length, so the test does not fix how long it is.
  EXPECT_EQ(info.short_hash, first.substr(0, info.short_hash.size()));
  EXPECT_FALSE(info.short_hash.empty());
  EXPECT_EQ(info.fetch_error, std::nullopt);
  EXPECT_EQ(info.behind, 2u);
  EXPECT_TRUE(info.engine_changed);
  EXPECT_FALSE(info.launcher_changed);
  EXPECT_FALSE(info.local_edits);
  EXPECT_FALSE(info.launcher_outdated);  // built from HEAD
  EXPECT_FALSE(info.game_outdated);      // no engine built
}

TEST_F(Repo, NotesFileAtTheRootTouchesNothing) {
  // A root file whose name only begins with "runtime" is in neither path set, though it still
  // counts as one commit behind.
  push_changes({"runtime-notes.txt"});
  vxl::UpdateInfo info = vxl::check_repository(project, project / "build", true, first);
  EXPECT_EQ(info.behind, 1u);
  EXPECT_FALSE(info.engine_changed);
  EXPECT_FALSE(info.launcher_changed);
}

TEST_F(Repo, FailingFetchKeepsTheLastOriginMain) {
  push_changes({"launcher/src/a.cpp"});
  // This fetch makes origin/main one commit ahead. The second push is never fetched, because
  // origin's URL then points at a folder that does not exist.
  ASSERT_EQ(git(project, {"fetch", "-q", "origin"}), 0);
  push_changes({"launcher/src/b.cpp"});
  ASSERT_EQ(git(project, {"remote", "set-url", "origin", (base / "gone.git").string()}), 0);
  vxl::UpdateInfo info = vxl::check_repository(project, project / "build", true, first);
  ASSERT_TRUE(info.fetch_error.has_value());
  EXPECT_FALSE(info.fetch_error->empty());
  EXPECT_EQ(info.fetch_error->find('\n'), std::string::npos);
  // behind is counted against the stale origin/main, so it is 1, not 2.
  EXPECT_EQ(info.behind, 1u);
  EXPECT_TRUE(info.launcher_changed);
  // Without fetching, no fetch error.
  EXPECT_EQ(vxl::check_repository(project, project / "build", false, first).fetch_error, std::nullopt);
}

TEST_F(Repo, NoOriginMainLocalEditsAndOutdatedBuilds) {
  // With no origin remote there is nothing to compare against: behind stays 0 and engine_changed
  // false.
  ASSERT_EQ(git(project, {"remote", "remove", "origin"}), 0);
  write_file(project / "recomp" / "src" / "x.cpp", "local change");
  commit(project, "local engine change");
  write_file(project / "launcher" / "src" / "a.cpp", "uncommitted");
  // An engine built from the first commit, before the engine change.
  fs::path build = project / "build";
  write_file(build / "pellam", "engine");
  // The stamp names first, while HEAD now has an engine commit after it, so the built game counts
  // as outdated.
  write_file(build / "commit.txt", first + "\n");
  vxl::UpdateInfo info = vxl::check_repository(project, build, false, first);
  EXPECT_EQ(info.behind, 0u);
  EXPECT_FALSE(info.engine_changed);
  EXPECT_TRUE(info.local_edits);
  EXPECT_TRUE(info.game_outdated);
  EXPECT_FALSE(info.launcher_outdated);  // the launcher's change is not committed

  // Once committed, HEAD moves past first, the launcher's build commit, and the tree is clean
  // again.
  commit(project, "launcher change");
  info = vxl::check_repository(project, build, false, first);
  EXPECT_TRUE(info.launcher_outdated);
  EXPECT_FALSE(info.local_edits);
  // An unknown build commit (built outside a checkout) says nothing.
  EXPECT_FALSE(vxl::check_repository(project, build, false, "").launcher_outdated);

  // Without the engine file the stamp is not looked at.
  fs::remove(build / "pellam");
  // game_outdated needs both the engine file and a stamp; without pellam the stamp is never read.
  EXPECT_FALSE(vxl::check_repository(project, build, false, first).game_outdated);
}

TEST_F(Repo, HostileStampNeverReachesGitAsAnOption) {
  fs::path build = project / "build";
  write_file(build / "pellam", "engine");
  // Each stamp starts with "-" or is a revision expression. None may reach git as an argument,
  // which the absence of x and y afterwards shows for the --output forms.
  for (std::string stamp : std::vector<std::string>{"--output=x", "--output=" + (base / "y").string(), "-p", "HEAD~1"}) {
    write_file(build / "commit.txt", stamp + "\n");
    EXPECT_FALSE(vxl::check_repository(project, build, false, first).game_outdated) << stamp;
  }
  EXPECT_FALSE(fs::exists(project / "x"));
  EXPECT_FALSE(fs::exists(base / "y"));
  bool changed = true;
  // A rejected range leaves changed false even though the caller set it true, so the output flag
  // never keeps a stale value.
  EXPECT_FALSE(vxl::changed_files(project, "--output=x", vxl::engine_paths(), &changed).ok);
  EXPECT_FALSE(changed);
}

TEST_F(Repo, BuildStampAndProjectVersion) {
  fs::path build = project / "build_de";
  fs::create_directories(build);
  // The stamp holds HEAD and the trimmed VERSION, each followed by a newline.
  vxl::write_build_stamp(project, build);
  EXPECT_EQ(read_file(build / "commit.txt"), first + "\n");
  EXPECT_EQ(read_file(build / "version.txt"), "0.3.1\n");

  // An empty VERSION is an empty project version: no version.txt.
  fs::remove(build / "version.txt");
  write_file(project / "VERSION", "  \n");
  EXPECT_EQ(vxl::project_version(project), "");
  vxl::write_build_stamp(project, build);
  EXPECT_FALSE(fs::exists(build / "version.txt"));

  // Without VERSION, git describe names the commit.
  fs::remove(project / "VERSION");
  // The result's own length is used as the prefix length, so only "some prefix of the hash" is
  // checked.
  EXPECT_EQ(vxl::project_version(project), first.substr(0, vxl::project_version(project).size()));
  EXPECT_FALSE(vxl::project_version(project).empty());

  auto r = vxl::git_output(project, {"rev-parse", "--verify", "-q", "no-such-ref"});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "git");  // quiet failure: no error text
  // An unknown subcommand makes git print an error, and that text reaches r.text.
  r = vxl::git_output(project, {"no-such-command"});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.text.find("no-such-command"), std::string::npos) << r.text;
}

TEST_F(Repo, ArchiveCopyRunsNoGit) {
  fs::path copy = base / "archive";
  write_file(copy / "VERSION", "0.3.1\n");
  write_file(copy / "build" / "pellam", "engine");
  write_file(copy / "build" / "commit.txt", first + "\n");
  fs::path bin = base / "bin";
  write_file(bin / "git", "#!/bin/sh\necho \"$@\" >> \"" + (base / "calls.txt").string() + "\"\nexit 1\n");
  // owner_all includes owner_exec, which lets the script run.
  fs::permissions(bin / "git", fs::perms::owner_all);
  std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  // The stand-in is the git that runs.
  vxl::git_output(copy, {"status"});
  ASSERT_TRUE(fs::exists(base / "calls.txt"));
  // calls.txt is removed after the probe, so its presence later can only come from
  // check_repository.
  fs::remove(base / "calls.txt");

  vxl::UpdateInfo info = vxl::check_repository(copy, copy / "build", true, first);
  ::setenv("PATH", path.c_str(), 1);
  vxl::UpdateInfo want;
  want.version = "0.3.1";
  // Apart from version, everything must equal a default UpdateInfo: is_git false, no fetch error,
  // nothing behind.
  EXPECT_EQ(info, want);
  EXPECT_FALSE(fs::exists(base / "calls.txt"));
}

// What the launcher, its jobs and the set-up make in a project tree while
// they run, made here by the launcher's own functions, leaves a
// maintainer's `git status` clean under the project's .gitignore.
TEST_F(Repo, RunTimeFoldersOfTheProjectTreeAreIgnored) {
  // The project's real .gitignore is committed, so the file itself is not reported as untracked.
  fs::copy_file(fs::path(VXR_SOURCE_DIR) / ".gitignore", project / ".gitignore");
  commit(project, "ignore list");

  // Every name below comes from the launcher's own functions, so a change in their folder names is
  // caught here.
  const fs::path mods = vxl::mods_dir(project, "");
  const auto hd = vxl::create_mod(mods, "Mon mod", "fr");
  ASSERT_TRUE(std::holds_alternative<fs::path>(hd)) << std::get<vxl::SystemWhy>(hd).text;
  write_file(std::get<fs::path>(hd) / "LOC01.png", "png");
  write_file(mods / vxl::export_dir_name("de") / "LOC01.png", "png");
  vxl::write_upscayl_pack_ini(mods / vxl::upscayl_pack_dir_name("realesrgan-x4plus", "pl"),
                              "realesrgan-x4plus", "pl");
  for (const auto v : {vxl::GameVersion::fr, vxl::GameVersion::de}) {
    write_file(vxl::saves_dir_name(project, v) / "SAVEGM.1", "save");
    write_file(vxl::saves_dir_name(project, v) / "backups" / "2024-01-01_10-00" / "SAVEGM.1", "save");
    write_file(vxl::build_dir_name(project, v) / "pellam", "engine");
  }
  write_file(project / "build" / "zig-cache-linux" / "h" / "x", "cache");
  // zig, as scripts/install_zig leaves it (its private folder when a run
  // was cut short), and as a link to an install elsewhere.
  write_file(project / "third_party" / ".zig-linux.Ab12Cd" / "package" / "zig", "zig");
  fs::create_directories(base / "zig-elsewhere");
  // git lists a symlink as one entry and does not follow it, so the ignore list has to match the
  // link itself.
  fs::create_directory_symlink(base / "zig-elsewhere", project / "third_party" / "zig-linux");

  const fs::path status = base / "status.txt";
  // --untracked-files=all lists each untracked file rather than its folder, so empty output means
  // every file made above is ignored.
  ASSERT_EQ(
      run({"git", "-C", project.string(), "status", "--porcelain", "--untracked-files=all"}, {}, status), 0);
  EXPECT_EQ(read_file(status), "");
}
