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
#include <string_view>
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

namespace {

// What a test puts at a name the writer is about to use.
enum class Planted { LinkOut, DanglingLink, Folder };

const char* planted_name(Planted p) {
  switch (p) {
    case Planted::LinkOut: return "a link to a file outside";
    case Planted::DanglingLink: return "a link to a free name outside";
    case Planted::Folder: return "an empty folder";
  }
  return "";
}

void plant(Planted what, const fs::path& at, const fs::path& outside) {
  switch (what) {
    case Planted::LinkOut: fs::create_symlink(outside / "victim", at); break;
    case Planted::DanglingLink: fs::create_symlink(outside / "nowhere", at); break;
    case Planted::Folder: fs::create_directory(at); break;
  }
}

// Whether `at` still holds what plant() put there, untouched.
bool still_planted(Planted what, const fs::path& at, const fs::path& outside) {
  std::error_code ec;
  const auto st = fs::symlink_status(at, ec);
  switch (what) {
    case Planted::LinkOut: return fs::is_symlink(st) && fs::read_symlink(at, ec) == outside / "victim";
    case Planted::DanglingLink: return fs::is_symlink(st) && fs::read_symlink(at, ec) == outside / "nowhere";
    case Planted::Folder: return fs::is_directory(st) && fs::is_empty(at, ec);
  }
  return false;
}

// The next `n` temporary names this process gives beside `target`, in order.
std::vector<fs::path> next_temporaries(const fs::path& target, int n) {
  const std::string now = vxr::temp_name_beside(target).filename().string();
  const std::size_t dash = now.rfind('-');
  const unsigned long count = std::stoul(now.substr(dash + 1));
  std::vector<fs::path> out;
  for (int i = 1; i <= n; ++i) out.push_back(target.parent_path() / (now.substr(0, dash + 1) + std::to_string(count + i)));
  return out;
}

}  // namespace

// Every name the writer writes (the target, its temporaries, a copy) may
// already hold a link or a folder that someone else put there. Nothing is
// ever written through a link (the file outside stays as it was and no file
// appears outside), and nothing the call did not make is removed: a link at
// the target gives way to the new file only for the writers that replace
// their target, a temporary's name already taken is passed over.
TEST(FileWrite, PlantedLinksAndFoldersAreNeverWrittenThroughNorRemoved) {
  const std::string bytes = "new bytes";
  const struct {
    const char* name;
    std::function<std::error_code(const fs::path& src, const fs::path& target)> write;
    bool replaces_link;  // a link at the target gives way to the new file
    std::errc at_link;   // else the error it gives
    std::errc at_folder;
    bool has_temporary;
  } writers[] = {
      {"write_whole", [&](const fs::path&, const fs::path& t) { return vxr::write_whole(t, bytes); }, true,
       std::errc(), std::errc::is_a_directory, true},
      {"copy_whole, replacing", [](const fs::path& s, const fs::path& t) { return vxr::copy_whole(s, t, true); },
       true, std::errc(), std::errc::is_a_directory, true},
      {"copy_whole, never replacing",
       [](const fs::path& s, const fs::path& t) { return vxr::copy_whole(s, t, false); }, false,
       std::errc::file_exists, std::errc::file_exists, true},
      {"copy_file_flushed", [](const fs::path& s, const fs::path& t) { return vxr::copy_file_flushed(s, t); },
       false, std::errc::file_exists, std::errc::file_exists, false},
      // Its temporary serves only to replace a link at the target.
      {"overwrite_file", [&](const fs::path&, const fs::path& t) { return vxr::overwrite_file(t, bytes, 0644); },
       true, std::errc(), std::errc::is_a_directory, true},
      {"create_new_file",
       [&](const fs::path&, const fs::path& t) { return vxr::create_new_file(t, bytes, vxr::Flush::Yes); }, false,
       std::errc::file_exists, std::errc::file_exists, false},
  };
  for (const auto& w : writers) {
    for (const bool at_temporaries : {false, true}) {
      if (at_temporaries && !w.has_temporary) continue;
      for (const Planted what : {Planted::LinkOut, Planted::DanglingLink, Planted::Folder}) {
        SCOPED_TRACE(std::string(w.name) + ": " + planted_name(what) + (at_temporaries ? " at its temporaries" : " at the target"));
        const fs::path root = vxl_test::scratch_dir("file_write", "planted");
        const fs::path outside = root / "outside", in = root / "in", target = in / "file";
        fs::create_directories(outside);
        fs::create_directories(in);
        write_text(outside / "victim", "theirs");
        write_text(root / "src", bytes);
        std::vector<fs::path> temporaries;
        if (at_temporaries) {
          temporaries = next_temporaries(target, 3);
          for (const auto& t : temporaries) plant(what, t, outside);
          if (std::string_view(w.name) == "overwrite_file") plant(Planted::LinkOut, target, outside);
        } else {
          plant(what, target, outside);
        }
        std::set<std::string> want = entries(in);

        const std::error_code ec = w.write(root / "src", target);

        const bool made = at_temporaries || (what != Planted::Folder && w.replaces_link);
        const std::errc want_error = made ? std::errc() : what == Planted::Folder ? w.at_folder : w.at_link;
        EXPECT_EQ(ec, expected(want_error)) << ec.message();
        EXPECT_EQ(entries(outside), std::set<std::string>{"victim"});
        EXPECT_EQ(vxl_test::slurp(outside / "victim"), "theirs");
        if (made) {
          EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
          EXPECT_EQ(vxl_test::slurp(target), bytes);
          want.insert("file");
        } else {
          EXPECT_TRUE(still_planted(what, target, outside));
        }
        for (const auto& t : temporaries) EXPECT_TRUE(still_planted(what, t, outside)) << t;
        EXPECT_EQ(entries(in), want);
      }
    }
  }
}
