// Every file the launcher writes whole is replaced at once: a reader meeting
// a write sees the old file or the new one, and a write that cannot finish
// (a full disk) leaves the old file as it was, with no temporary beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mods.h"
#include "plat_file.h"
#include "plat_text.h"
#include "saves_fixtures.h"
#include "scratch_files.h"
#include "settings.h"
#include "settings_game.h"
#include "disk_faults.h"
#include "version_repo.h"

namespace {

namespace fs = std::filesystem;

// One writer: the file it writes under a root, how it writes a value there
// and how that value reads back (empty when the file reads as missing or
// broken). Values are single-line texts.
struct Writer {
  const char* file;
  std::function<void(const fs::path& root, const std::string& value)> write;
  std::function<std::string(const fs::path& root)> read;
};

// launcher.ini is found through CORVANE_DATA. It is set once for the test's
// root and left so: a writer thread and a reader that each set it and put it
// back would undo each other's, and a write would land in another folder.
void data_folder_at(const fs::path& root) {
  const char* now = std::getenv("CORVANE_DATA");
  if (!now || root.string() != now) ::setenv("CORVANE_DATA", root.c_str(), 1);
}

std::vector<Writer> writers() {
  return {
      {"settings.ini",
       [](const fs::path& root, const std::string& value) {
         const fs::path file = root / "settings.ini";
         const vxl::GameSettings before = vxl::load_game_settings_from(file, false);
         vxl::GameSettings now = before;
         now.dir = value;
         vxl::save_game_settings_to(file, now, before);
       },
       [](const fs::path& root) { return vxl::load_game_settings_from(root / "settings.ini", false).dir; }},
      {"launcher.ini",
       [](const fs::path& root, const std::string& value) {
         data_folder_at(root);
         vxl::LauncherSettings s;
         s.game_path = value;
         vxl::save_settings(s);
       },
       [](const fs::path& root) {
         data_folder_at(root);
         return vxl::load_settings().game_path;
       }},
      {"pack/mod.ini",
       [](const fs::path& root, const std::string& value) { vxl::write_composite_pack_ini(root / "pack", value, "fr"); },
       [](const fs::path& root) {
         const std::string head = "Agrandi ×4 avec Upscayl, un modèle par partie : ";
         const std::string description = vxl::read_mod(root / "pack").description;
         return description.starts_with(head) ? description.substr(head.size()) : std::string();
       }},
      {"build/version.txt",
       [](const fs::path& root, const std::string& value) {
         // The project beside the root, so that a full disk is the build
         // folder's alone.
         const fs::path project = root.parent_path() / (root.filename().string() + "-project");
         fs::create_directories(project);
         vxl_test::write_text(project / "VERSION", value);
         // No git repository: only version.txt is written.
         vxl_test::ScopedEnv git("GIT_DIR", (project / "no-git").string());
         fs::create_directories(root / "build");
         vxl::write_build_stamp(project, root / "build");
       },
       [](const fs::path& root) {
         return std::string(vxl::trim_ws(vxl_test::slurp(root / "build" / "version.txt")));
       }},
  };
}

// The entries of a folder, by name.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// A value as a failure message shows it: long runs of one letter counted.
std::string shown(const std::string& v) {
  if (v.size() > 40 && v.find_first_not_of(v[0]) == std::string::npos)
    return std::to_string(v.size()) + " x '" + v[0] + "'";
  return v.substr(0, 60);
}

void each_writer(const std::function<void(const Writer&)>& check) {
  for (const auto& w : writers()) {
    SCOPED_TRACE(w.file);
    check(w);
  }
}

}  // namespace

TEST(WholeFiles, AReaderSeesTheOldFileOrTheNewOneNeverAHalf) {
  each_writer([](const Writer& w) {
    const fs::path root = vxl_test::scratch_dir("whole_files", "reader");
    const std::string one(3000, 'a'), two(3000, 'b');
    w.write(root, one);
    ASSERT_EQ(shown(w.read(root)), shown(one));
    const fs::path folder = (root / w.file).parent_path();
    const auto first_entries = entries(folder);

    std::atomic<bool> done{false};
    std::thread writer([&] {
      for (int i = 0; i < 61; ++i) w.write(root, i % 2 ? two : one);
      done = true;
    });
    int reads = 0, torn = 0;
    std::string first_torn;
    while (!done) {
      const std::string got = w.read(root);
      ++reads;
      if (got != one && got != two && torn++ == 0) first_torn = shown(got);
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads; the first: \"" << first_torn << "\"";
    EXPECT_EQ(entries(folder), first_entries);
    EXPECT_EQ(shown(w.read(root)), shown(one));
  });
}

TEST(WholeFiles, AFullDiskKeepsTheOldFileAndLeavesNoTemporary) {
  each_writer([](const Writer& w) {
    const fs::path dir = vxl_test::scratch_dir("whole_files", "full");
    vxl_test::ScopedTmpfs disk(dir / "disk", "size=256k");
    VXL_SKIP_UNLESS_MOUNTED(disk);
    const fs::path root = disk.dir();
    w.write(root, "old");
    ASSERT_EQ(shown(w.read(root)), "old");
    const fs::path folder = (root / w.file).parent_path();
    const auto before = entries(folder);
    vxl_test::fill_up(root / "filler");

    // More than the page the old file frees.
    w.write(root, std::string(20000, 'n'));
    EXPECT_EQ(shown(w.read(root)), "old");
    auto after = entries(folder);
    after.erase("filler");
    EXPECT_EQ(after, before);
  });
}

// The helper itself: what it says when it cannot replace the file, and that
// it never leaves its temporary or a changed target behind then.
TEST(ReplaceFile, FailuresLeaveTheFolderAsItWas) {
  const fs::path dir = vxl_test::scratch_dir("whole_files", "failures");
  vxl_test::write_text(dir / "old.txt", "old");
  fs::create_directories(dir / "folder" / "inside");
  const auto before = entries(dir);
  const struct {
    const char* what;
    fs::path target;
    std::errc error;
    rlim_t size_limit;
  } cases[] = {
      {"missing folder", dir / "missing" / "new.txt", std::errc::no_such_file_or_directory, RLIM_INFINITY},
      {"a folder at the name", dir / "folder", std::errc::is_a_directory, RLIM_INFINITY},
      {"no room", dir / "old.txt", std::errc::file_too_large, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    {
      vxl_test::ScopedFileSizeLimit limit(c.size_limit);
      ec = vxl::replace_file(c.target, std::string(100, 'n'));
    }
    EXPECT_EQ(ec, std::make_error_code(c.error)) << ec.message();
    EXPECT_EQ(entries(dir), before);
    EXPECT_EQ(vxl_test::slurp(dir / "old.txt"), "old");
    EXPECT_TRUE(fs::exists(dir / "folder" / "inside"));
  }
}

TEST(ReplaceFile, KeepsThePlayersPermissions) {
  const fs::path dir = vxl_test::scratch_dir("whole_files", "mode");
  vxl_test::write_text(dir / "mine.ini", "old");
  fs::permissions(dir / "mine.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_FALSE(vxl::replace_file(dir / "mine.ini", std::string_view("new")));
  EXPECT_EQ(vxl_test::slurp(dir / "mine.ini"), "new");
  EXPECT_EQ(fs::status(dir / "mine.ini").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Threads of one process writing the same file at once: each write has a
// temporary of its own, so every one of them lands whole.
TEST(ReplaceFile, ThreadsOfOneProcessEachWriteWhole) {
  const fs::path dir = vxl_test::scratch_dir("whole_files", "threads");
  const fs::path target = dir / "shared.txt";
  constexpr int kThreads = 6, kWrites = 40;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      const std::string mine(5000, static_cast<char>('a' + t));
      for (int i = 0; i < kWrites; ++i)
        if (vxl::replace_file(target, mine)) ++failures;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  const std::string last = vxl_test::slurp(target);
  EXPECT_EQ(last.size(), 5000u);
  EXPECT_EQ(last.find_first_not_of(last.front()), std::string::npos) << shown(last);
  EXPECT_EQ(entries(dir), std::set<std::string>{"shared.txt"});
}
