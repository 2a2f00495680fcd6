// The shared writer (common/file_write): what the whole-file replacement,
// the copy into place and the one-step record creation leave behind when
// they cannot finish, and what a record's creation refuses.
#include "file_write.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "disk_faults.h"
#include "scratch_files.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// No error for std::errc(), else that error.
std::error_code expected(std::errc e) {
  return e == std::errc() ? std::error_code() : std::make_error_code(e);
}

void write_text(const fs::path& p, const std::string& text) {
  ASSERT_FALSE(vxr::overwrite_file(p, text, 0644)) << p;
}

// The three ways a file is put whole in place, each giving `bytes` to
// `target`; a copy takes them from the file `source`, written first.
struct Placer {
  const char* name;
  std::function<std::error_code(const fs::path& target, const std::string& bytes)> place;
};

std::vector<Placer> placers(const fs::path& source) {
  auto copy = [source](bool replace) {
    return [source, replace](const fs::path& target, const std::string&) {
      return vxr::copy_whole(source, target, replace);
    };
  };
  return {
      {"write_whole",
       [](const fs::path& target, const std::string& bytes) { return vxr::write_whole(target, bytes); }},
      {"copy_whole, replacing", copy(true)},
      {"copy_whole, never replacing", copy(false)},
  };
}

}  // namespace

// A failure before the rename leaves no temporary and the old file as it
// was, and says the system's own reason.
TEST(FileWrite, AFailedPlacementLeavesTheFolderAsItWas) {
  const fs::path sources = vxl_test::scratch_dir("file_write", "sources");
  const fs::path dir = vxl_test::scratch_dir("file_write", "failures");
  write_text(dir / "old.txt", "old");
  fs::create_directories(dir / "folder" / "inside");
  const auto before = entries(dir);
  const struct {
    const char* what;
    fs::path target;
    rlim_t size_limit;
    std::errc whole, copy_replacing, copy_new;
  } cases[] = {
      {"missing folder", dir / "missing" / "new.txt", RLIM_INFINITY, std::errc::no_such_file_or_directory,
       std::errc::no_such_file_or_directory, std::errc::no_such_file_or_directory},
      {"a folder at the name", dir / "folder", RLIM_INFINITY, std::errc::is_a_directory,
       std::errc::is_a_directory, std::errc::file_exists},
      {"an existing file, kept", dir / "old.txt", RLIM_INFINITY, std::errc(), std::errc(),
       std::errc::file_exists},
      {"no room", dir / "old.txt", 8, std::errc::file_too_large, std::errc::file_too_large,
       std::errc::file_too_large},
  };
  const auto all = placers(sources / "src");
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + ", " + all[i].name);
      const std::errc want = i == 0 ? c.whole : i == 1 ? c.copy_replacing : c.copy_new;
      const std::string bytes = want == std::errc() ? std::string("old") : std::string(100, 'n');
      write_text(sources / "src", bytes);
      std::error_code ec;
      {
        vxl_test::ScopedFileSizeLimit limit(c.size_limit);
        ec = all[i].place(c.target, bytes);
      }
      EXPECT_EQ(ec, expected(want)) << ec.message();
      EXPECT_EQ(entries(dir), before);
      EXPECT_EQ(vxl_test::slurp(dir / "old.txt"), "old");
      EXPECT_TRUE(fs::exists(dir / "folder" / "inside"));
    }
  }
}

// A disk mounted read-only refuses even the superuser: nothing is made and
// the file stays.
TEST(FileWrite, AReadOnlyDiskKeepsTheFile) {
  const fs::path sources = vxl_test::scratch_dir("file_write", "ro_sources");
  const fs::path dir = vxl_test::scratch_dir("file_write", "ro");
  vxl_test::ScopedTmpfs disk(dir / "disk", "size=64k");
  VXL_SKIP_UNLESS_MOUNTED(disk);
  write_text(disk.dir() / "kept.ini", "old");
  write_text(sources / "src", "new");
  ASSERT_EQ(::mount(nullptr, disk.dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  for (const auto& p : placers(sources / "src")) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.place(disk.dir() / "kept.ini", "new"), std::errc::read_only_file_system);
  }
  EXPECT_EQ(vxr::create_new_file(disk.dir() / "record", "new", vxr::Flush::Yes),
            std::errc::read_only_file_system);
  EXPECT_EQ(entries(disk.dir()), std::set<std::string>{"kept.ini"});
  EXPECT_EQ(vxl_test::slurp(disk.dir() / "kept.ini"), "old");
}

// A copy carries the source's permissions and date; a whole write keeps
// the target's own permissions, and a new file gets the usual ones.
TEST(FileWrite, PermissionsAndDatesCarryOver) {
  const fs::path dir = vxl_test::scratch_dir("file_write", "modes");
  const fs::perms mine = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  write_text(dir / "src", "save");
  fs::permissions(dir / "src", mine);
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(30 * 24);
  fs::last_write_time(dir / "src", when);
  ASSERT_FALSE(vxr::copy_whole(dir / "src", dir / "copy", false));
  EXPECT_EQ(vxl_test::slurp(dir / "copy"), "save");
  EXPECT_EQ(fs::status(dir / "copy").permissions(), mine);
  EXPECT_EQ(fs::last_write_time(dir / "copy"), when);

  write_text(dir / "ini", "old");
  fs::permissions(dir / "ini", mine);
  ASSERT_FALSE(vxr::write_whole(dir / "ini", "new"));
  EXPECT_EQ(vxl_test::slurp(dir / "ini"), "new");
  EXPECT_EQ(fs::status(dir / "ini").permissions(), mine);

  const mode_t mask = ::umask(022);
  ASSERT_FALSE(vxr::write_whole(dir / "fresh", "new"));
  ASSERT_FALSE(vxr::create_new_file(dir / "record", "new", vxr::Flush::No));
  ::umask(mask);
  for (const char* name : {"fresh", "record"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::status(dir / name).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                        fs::perms::group_read | fs::perms::others_read);
  }
  EXPECT_EQ(entries(dir), (std::set<std::string>{"copy", "fresh", "ini", "record", "src"}));
}

// A record is created only at a free name, never through a link: whatever
// holds the name stays as it was, and a record cut short is removed.
TEST(FileWrite, ARecordTakesOnlyAFreeName) {
  const fs::path dir = vxl_test::scratch_dir("file_write", "records");
  write_text(dir / "elsewhere", "theirs");
  const struct {
    const char* what;
    std::function<void(const fs::path&)> put;
    rlim_t size_limit;
    std::errc want;
  } cases[] = {
      {"free", [](const fs::path&) {}, RLIM_INFINITY, std::errc()},
      {"a file", [](const fs::path& p) { write_text(p, "theirs"); }, RLIM_INFINITY, std::errc::file_exists},
      {"a link to a file", [&](const fs::path& p) { fs::create_symlink(dir / "elsewhere", p); },
       RLIM_INFINITY, std::errc::file_exists},
      {"a dangling link", [&](const fs::path& p) { fs::create_symlink(dir / "nowhere", p); }, RLIM_INFINITY,
       std::errc::file_exists},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, RLIM_INFINITY, std::errc::file_exists},
      {"no room", [](const fs::path&) {}, 8, std::errc::file_too_large},
  };
  for (const auto flush : {vxr::Flush::No, vxr::Flush::Yes}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (flush == vxr::Flush::Yes ? ", flushed" : ""));
      const fs::path record = dir / "record";
      c.put(record);
      const std::set<std::string> before = entries(dir);
      std::error_code ec;
      {
        vxl_test::ScopedFileSizeLimit limit(c.size_limit);
        ec = vxr::create_new_file(record, std::string(100, 'r'), flush);
      }
      EXPECT_EQ(ec, expected(c.want)) << ec.message();
      if (c.want == std::errc()) {
        EXPECT_EQ(vxl_test::slurp(record), std::string(100, 'r'));
      } else {
        EXPECT_EQ(entries(dir), before);
        if (fs::is_regular_file(fs::symlink_status(record))) {
          EXPECT_EQ(vxl_test::slurp(record), "theirs");
        }
      }
      EXPECT_EQ(vxl_test::slurp(dir / "elsewhere"), "theirs");
      EXPECT_FALSE(fs::exists(dir / "nowhere"));
      fs::remove_all(record);
    }
  }
}

// The temporaries' names are read back by the same rule that makes them.
TEST(FileWrite, TemporaryNamesTellTheirMaker) {
  const fs::path tmp = vxr::temp_name_beside(fs::path("folder") / "settings.ini");
  EXPECT_EQ(tmp.parent_path(), "folder");
  const std::string name = tmp.filename().string();
  EXPECT_EQ(vxr::temp_owner(name), static_cast<long>(::getpid()));
  EXPECT_EQ(vxr::temp_owner(name, "settings.ini"), static_cast<long>(::getpid()));
  EXPECT_EQ(vxr::temp_owner(name, "launcher.ini"), std::nullopt);
  EXPECT_NE(vxr::temp_name_beside("settings.ini"), vxr::temp_name_beside("settings.ini"));
  for (const char* other :
       {"settings.ini", ".settings.ini", ".settings.ini.tmp-", ".settings.ini.tmp-12",
        ".settings.ini.tmp-12-", ".settings.ini.tmp-x-1", "settings.ini.tmp-12-1", "..tmp-12-1"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(vxr::temp_owner(other), std::nullopt);
  }
}
