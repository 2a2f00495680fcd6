// The platform helpers with the real programs where the machine has them
// (sh, ldconfig, date, zip, python3, gio) and small stand-ins on PATH for the
// rest (zenity, kdialog, xdg-open, losetup, udisksctl, findmnt).
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fifo_probe.h"
#include "plat_file.h"
#include "plat_mount.h"
#include "plat_process.h"
#include "plat_program.h"
#include "plat_system.h"
#include "plat_text.h"
#include "plat_time.h"
#include "plat_trash.h"
#include "plat_zip.h"
#include "scratch_files.h"
#include "disk_faults.h"

namespace fs = std::filesystem;
using vxl_test::slurp;
using namespace std::chrono_literals;

namespace {

fs::path test_dir(const std::string& name) { return vxl_test::scratch_dir("plat_helpers", name); }

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// An executable shell script standing in for a program.
void stand_in(const fs::path& bin, const std::string& name, const std::string& body) {
  write_file(bin / name, "#!/bin/sh\n" + body + "\n");
  fs::permissions(bin / name, fs::perms::owner_all);
}

// Sets PATH for the life of the object.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) : old_(getenv("PATH") ? getenv("PATH") : "") {
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", old_.c_str(), 1); }
  static std::string prepend(const fs::path& dir) { return dir.string() + ":" + (getenv("PATH") ? getenv("PATH") : ""); }

 private:
  std::string old_;
};

// Each stand-in appends its name and arguments, one per line, to this file.
std::string record_calls(const fs::path& log) {
  return "{ printf '%s\\n' \"$(basename \"$0\")\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> '" +
         log.string() + "'";
}

vxl::Command sh(const std::string& script) {
  vxl::Command c;
  c.program = "sh";
  c.args = {"-c", script};
  return c;
}

}  // namespace

// The one reader of outside files: regular files only, read to their end
// (a system file claiming size 0 still gives its text), up to the cap.
TEST(OutsideFileReader, RegularFilesUpToTheCapElseAnError) {
  const fs::path dir = test_dir("reader");
  write_file(dir / "four", "abcd");
  fs::create_symlink("four", dir / "link");
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "device");
  struct Case {
    fs::path path;
    std::size_t cap;
    std::optional<std::string> content;
    std::error_code error;
  };
  const std::error_code none, not_regular = std::make_error_code(std::errc::not_supported);
  const Case cases[] = {
      {dir / "four", 4, "abcd", none},
      {dir / "four", 3, std::nullopt, std::make_error_code(std::errc::file_too_large)},
      {dir / "link", 4, "abcd", none},
      {dir / "folder", 4, std::nullopt, not_regular},
      {dir / "fifo", 4, std::nullopt, not_regular},
      {dir / "device", 4, std::nullopt, not_regular},
      {dir / "missing", 4, std::nullopt, std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string() + " cap " + std::to_string(c.cap));
    std::error_code ec;
    std::optional<std::vector<std::uint8_t>> bytes;
    EXPECT_FALSE(vxl_test::opens_fifo(dir / "fifo", [&] { bytes = vxl::read_file_bytes(c.path, c.cap, ec); }));
    EXPECT_EQ(bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt,
              c.content);
    EXPECT_EQ(ec, c.error);
    EXPECT_EQ(vxl::read_whole_file(c.path, c.cap), c.content);
  }

  const auto status = vxl::read_whole_file("/proc/self/status", vxl::kSmallFileCap);
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Pid:"), std::string::npos);
}

TEST(RunCapture, OutputErrorAndFailure) {
  struct Case {
    const char* script;
    std::optional<std::string> answer;
  };
  const std::vector<Case> cases = {
      {"printf '  out\\n\\n'; echo err >&2", "out"},
      {"echo '  only error  ' >&2", "only error"},
      {"true", ""},
      {"echo out; exit 1", std::nullopt},
      {"kill -9 $$", std::nullopt},
      {"printf 'a\\377'", "a\xEF\xBF\xBD"},
      // More output than a pipe holds on both streams at once.
      {"head -c 300000 /dev/zero | tr '\\0' x; head -c 300000 /dev/zero | tr '\\0' y >&2", std::string(300000, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(vxl::run_capture(sh(c.script)), c.answer) << c.script;
  vxl::Command missing;
  missing.program = "vxr-no-such-program";
  EXPECT_EQ(vxl::run_capture(missing), std::nullopt);
}

TEST(InPath, SkipsEmptyEntriesAndNeedsARegularFile) {
  const fs::path dir = test_dir("inpath");
  write_file(dir / "a" / "vxrtool", "not even executable");
  fs::create_directories(dir / "b" / "vxrdir");
  fs::create_symlink(dir / "a" / "vxrtool", dir / "b" / "vxrlink");
  {
    ScopedPath p("::" + (dir / "b").string() + "::" + (dir / "a").string() + ":");
    EXPECT_TRUE(vxl::in_path("vxrtool"));
    EXPECT_TRUE(vxl::in_path("vxrlink"));
    EXPECT_FALSE(vxl::in_path("vxrdir"));
    EXPECT_FALSE(vxl::in_path("vxrmissing"));
  }
  {
    ScopedPath p("");
    unsetenv("PATH");
    EXPECT_FALSE(vxl::in_path("sh"));
  }
}

TEST(PickPathDialog, ZenityThenKdialogThenNothing) {
  const fs::path dir = test_dir("picker");
  const fs::path log = dir / "calls.txt";
  const fs::path zen = dir / "zen", kde = dir / "kde", empty = dir / "empty";
  fs::create_directories(empty);
  stand_in(zen, "zenity", record_calls(log) + "\necho \"$VXR_ANSWER\"; exit \"${VXR_STATUS:-0}\"");
  stand_in(kde, "kdialog", record_calls(log) + "\necho \"$VXR_ANSWER\"");
  setenv("HOME", "/home/player", 1);
  setenv("VXR_ANSWER", "/media/cd/game.iso", 1);

  struct Case {
    std::string path;
    bool pick_file;
    std::optional<std::string> answer;
    std::string calls;
  };
  const std::vector<Case> cases = {
      {zen.string() + ":" + kde.string(), true, "/media/cd/game.iso",
       "zenity\n[--file-selection]\n[--title]\n[Image ISO]\n[--file-filter]\n[ISO | *.iso *.ISO]\n"
       "[--file-filter]\n[* | *]\n"},
      {zen.string(), false, "/media/cd/game.iso", "zenity\n[--file-selection]\n[--title]\n[Image ISO]\n[--directory]\n"},
      {kde.string(), true, "/media/cd/game.iso",
       "kdialog\n[--title]\n[Image ISO]\n[--getopenfilename]\n[/home/player/]\n[*.iso *.ISO]\n"},
      {kde.string(), false, "/media/cd/game.iso",
       "kdialog\n[--title]\n[Image ISO]\n[--getexistingdirectory]\n[/home/player/]\n"},
      {empty.string(), true, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    fs::remove(log);
    ScopedPath p(c.path + ":/bin:/usr/bin");
    EXPECT_EQ(vxl::pick_path_dialog(c.pick_file, "Image ISO"), c.answer) << c.path;
    EXPECT_EQ(fs::exists(log) ? slurp(log) : "", c.calls) << c.path;
  }

  // The answer comes byte for byte: a name that is no text (Latin-1 from an
  // older system) is the caller's to refuse, never converted into the name
  // of another folder. Only white space that is text is trimmed: Latin-1
  // "À" and a no-break space at the end are no blanks.
  {
    ScopedPath p(zen.string() + ":/bin:/usr/bin");
    for (const std::string answer : {"/media/Pellam caf\xe9", "/media/CD \xc0\xa0"}) {
      setenv("VXR_ANSWER", answer.c_str(), 1);
      EXPECT_EQ(vxl::pick_path_dialog(false, "t"), answer);
    }
  }

  // Cancelled (non-zero) or an empty answer: nothing picked.
  ScopedPath p(zen.string() + ":/bin:/usr/bin");
  setenv("VXR_STATUS", "1", 1);
  EXPECT_EQ(vxl::pick_path_dialog(false, "t"), std::nullopt);
  setenv("VXR_STATUS", "0", 1);
  setenv("VXR_ANSWER", "", 1);
  EXPECT_EQ(vxl::pick_path_dialog(false, "t"), std::nullopt);
}

TEST(LibInstallCommand, FirstPackageManagerFound) {
  const fs::path dir = test_dir("libinstall");
  for (const char* pm : {"apt-get", "dnf", "zypper", "pacman"}) write_file(dir / pm / pm, "");
  struct Case {
    std::vector<const char*> present;
    std::optional<std::string> command;
  };
  const std::vector<Case> cases = {
      {{"pacman", "dnf", "apt-get"}, "apt-get update && apt-get install -y libsdl2-2.0-0 libgl1"},
      {{"pacman", "dnf"}, "dnf install -y 'libSDL2-2.0.so.0()(64bit)' 'libGL.so.1()(64bit)'"},
      {{"pacman", "zypper"}, "zypper --non-interactive install 'libSDL2-2.0.so.0()(64bit)' 'libGL.so.1()(64bit)'"},
      {{"pacman"}, "pacman -S --needed --noconfirm sdl2 libglvnd"},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string path = (dir / "none").string();
    for (const char* pm : c.present) path += ":" + (dir / pm).string();
    ScopedPath p(path);
    EXPECT_EQ(vxl::lib_install_command(), c.command) << path;
  }
}

TEST(ManagedInstall, OnlyTheValueOne) {
  for (auto [value, managed] : std::vector<std::pair<const char*, bool>>{{"1", true}, {"0", false}, {"true", false}, {"", false}}) {
    setenv("CORVANE", value, 1);
    EXPECT_EQ(vxl::is_managed_install(), managed) << value;
  }
  unsetenv("CORVANE");
  EXPECT_FALSE(vxl::is_managed_install());
}

TEST(HasLibrary, StandardFoldersThenLdconfig) {
  EXPECT_TRUE(vxl::has_library("libc.so.6"));
  EXPECT_FALSE(vxl::has_library("libvxr-not-here.so.1"));
  // A library that only ldconfig knows about.
  const fs::path bin = test_dir("ldconfig");
  stand_in(bin, "ldconfig",
           "echo '2 libs found in cache'; echo '\tlibvxrfake.so.3 (libc6,x86-64) => /opt/vxr/libvxrfake.so.3'");
  ScopedPath p(ScopedPath::prepend(bin));
  EXPECT_TRUE(vxl::has_library("libvxrfake.so.3"));
  EXPECT_FALSE(vxl::has_library("libvxr-not-here.so.1"));
}

namespace {

std::set<std::string> zip_names(const fs::path& zip) {
  const auto listing = vxl::run_capture(sh(
      "python3 -c 'import sys, zipfile; print(\"\\n\".join(zipfile.ZipFile(sys.argv[1]).namelist()))' " +
      vxl::shell_quote(zip.string())));
  std::set<std::string> names;
  if (!listing) return names;
  std::istringstream in(*listing);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) names.insert(l);
  return names;
}

}  // namespace

TEST(ZipDir, WithZipAndWithThePythonFallback) {
  const fs::path dir = test_dir("zip");
  const fs::path src = dir / "report";
  write_file(src / "a.txt", "alpha");
  write_file(src / "-dash.txt", "dash");
  write_file(src / "sub" / "b.txt", "beta");

  // A stale archive is replaced, not added to.
  write_file(dir / "out.zip", "stale");
  ASSERT_EQ(vxl::zip_dir(src, dir / "out.zip"), std::nullopt);
  const auto with_zip = zip_names(dir / "out.zip");
  EXPECT_TRUE(with_zip.count("a.txt") && with_zip.count("-dash.txt") && with_zip.count("sub/b.txt"))
      << ::testing::PrintToString(with_zip);

  // zip present but failing: python3's zipfile takes over.
  const fs::path bin = dir / "bin";
  stand_in(bin, "zip", "exit 12");
  {
    ScopedPath p(ScopedPath::prepend(bin));
    ASSERT_EQ(vxl::zip_dir(src, dir / "py.zip"), std::nullopt);
  }
  const auto with_py = zip_names(dir / "py.zip");
  EXPECT_TRUE(with_py.count("a.txt") && with_py.count("-dash.txt") && with_py.count("sub/b.txt"))
      << ::testing::PrintToString(with_py);

  // Neither works: false, and no archive.
  stand_in(bin, "python3", "exit 1");
  ScopedPath p(ScopedPath::prepend(bin));
  const auto failed = vxl::zip_dir(src, dir / "none.zip");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->reason.rfind("zip : ", 0), 0u) << failed->reason;  // why each program failed
  EXPECT_NE(failed->reason.find(" · python3 : code 1"), std::string::npos) << failed->reason;
  EXPECT_FALSE(fs::exists(dir / "none.zip"));
}

// The zip programs' complaints hold the system's English (zip's own text,
// Python's "[Errno N]"): a reason the table knows reads in the player's
// language; another complaint is shown as the program wrote it. zip names
// the system's reason on a line of its own and ends with its summary, as
// the real one does; every line is read.
TEST(ZipDir, TheProgramsComplaintsOfAKnownReasonReadInThePlayersLanguage) {
  const fs::path dir = test_dir("zipwhy");
  const fs::path src = dir / "report";
  write_file(src / "a.txt", "alpha");
  const fs::path bin = dir / "bin";
  // What the real zip writes on a full disk.
  const std::vector<std::string> full = {"zip I/O error: No space left on device",
                                         "zip error: Output file write failure (write error on zip file)"};
  const struct {
    std::vector<std::string> zip_says;
    const char* python_says;
    std::uint8_t lang;
    const char* said;
  } cases[] = {
      {full,
       "OSError: [Errno 28] No space left on device",
       2,
       "zip: kein Speicherplatz mehr auf dem Datenträger · python3: kein Speicherplatz mehr auf dem "
       "Datenträger"},
      {full,
       "OSError: [Errno 28] No space left on device",
       4,
       "zip: brak miejsca na dysku · python3: brak miejsca na dysku"},
      {full,
       "OSError: [Errno 28] No space left on device",
       0,
       "zip : plus de place sur le disque · python3 : plus de place sur le disque"},
      {{"zip I/O error: Permission denied", "zip error: Could not create output file (none.zip)"},
       "PermissionError: [Errno 13] Permission denied: 'none.zip'",
       2,
       "zip: Zugriff verweigert · python3: Zugriff verweigert"},
      {{"zip I/O error: Read-only file system", "zip error: Could not create output file (none.zip)"},
       "OSError: [Errno 30] Read-only file system: 'none.zip'",
       2,
       "zip: schreibgeschützter Datenträger · python3: schreibgeschützter Datenträger"},
      // No reason of the table on any line: the last line as written.
      {{"zip warning: name not matched: x", "zip error: Nothing to do!"},
       "OSError: [Errno 71] Protocol error",
       2,
       "zip: zip error: Nothing to do! · python3: OSError: [Errno 71] Protocol error"},
  };
  for (const auto& c : cases) {
    std::string zip_script;
    for (const std::string& line : c.zip_says) zip_script += "echo '" + line + "' >&2; ";
    stand_in(bin, "zip", zip_script + "exit 15");
    stand_in(bin, "python3", std::string("echo 'Traceback (most recent call last):' >&2; echo \"") + c.python_says +
                                 "\" >&2; exit 1");
    ScopedPath p(ScopedPath::prepend(bin));
    const auto failed = vxl::zip_dir(src, dir / "none.zip");
    ASSERT_TRUE(failed) << c.said;
    EXPECT_EQ(failed->said.words(c.lang), c.said);
    // The log keeps the programs' own words.
    EXPECT_NE(failed->reason.find(c.python_says), std::string::npos) << failed->reason;
    for (const std::string& line : c.zip_says)
      EXPECT_NE(std::find(failed->output.begin(), failed->output.end(), "zip : " + line), failed->output.end()) << line;
  }
}

// A real zip, and Python after it, on a real disk too small for the
// archive: the reason each gives reads in German and in Polish.
TEST(ZipDir, ARealFullDiskIsToldInThePlayersLanguage) {
  if (!vxl::in_path("zip") || !vxl::in_path("python3")) GTEST_SKIP() << "zip or python3 is not installed";
  const fs::path dir = test_dir("zipfull");
  const fs::path src = dir / "report";
  // Random bytes do not shrink: the archive needs more than the disk holds.
  std::string noise(256 * 1024, '\0');
  std::uint32_t x = 12345;
  for (char& ch : noise) ch = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  write_file(src / "SAVEGM.98", noise);
  vxl_test::ScopedTmpfs disk(dir / "disk", "size=64k");
  VXL_SKIP_UNLESS_MOUNTED(disk);
  const auto failed = vxl::zip_dir(src, disk.dir() / "report.zip");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->said.words(2),
            "zip: kein Speicherplatz mehr auf dem Datenträger · python3: kein Speicherplatz mehr auf dem Datenträger");
  EXPECT_EQ(failed->said.words(4), "zip: brak miejsca na dysku · python3: brak miejsca na dysku");
  // zip's own lines, as the log keeps them.
  EXPECT_NE(std::find(failed->output.begin(), failed->output.end(), "zip : zip I/O error: No space left on device"),
            failed->output.end())
      << ::testing::PrintToString(failed->output);
}

TEST(ZipDir, RelativeArchivePathIsTheCallersFolder) {
  const fs::path dir = test_dir("ziprel");
  write_file(dir / "src" / "a.txt", "alpha");
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  const bool ok = !vxl::zip_dir("src", "rel.zip");
  fs::current_path(old);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(fs::is_regular_file(dir / "rel.zip"));
  EXPECT_FALSE(fs::exists(dir / "src" / "rel.zip"));
}

namespace {

// Our children that are zombies (ended, never waited for).
// This process's children: all of them, and those that ended but were not
// reaped yet.
struct Children {
  int all = 0;
  int zombies = 0;
};

Children children() {
  Children n;
  DIR* d = ::opendir("/proc");
  if (!d) return n;
  while (dirent* e = ::readdir(d)) {
    const std::string stat = slurp(fs::path("/proc") / e->d_name / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    long ppid;
    rest >> state >> ppid;
    if (ppid != ::getpid()) continue;
    ++n.all;
    if (state == 'Z') ++n.zombies;
  }
  ::closedir(d);
  return n;
}

}  // namespace

TEST(OpenPath, StartsXdgOpenAndReapsIt) {
  const fs::path dir = test_dir("open");
  const fs::path log = dir / "calls.txt";
  stand_in(dir / "bin", "xdg-open", record_calls(log));
  ScopedPath p(ScopedPath::prepend(dir / "bin"));
  vxl::open_path("https://example.org/a b?x='1'");
  // The stand-in creates its log before it writes it, and a child still
  // running is no zombie: wait for the whole text, then for the child to be
  // gone altogether (each test runs in a process of its own).
  const std::string expected = "xdg-open\n[https://example.org/a b?x='1']\n";
  for (int i = 0; i < 2000 && slurp(log) != expected; ++i) std::this_thread::sleep_for(10ms);
  Children left = children();
  for (int i = 0; i < 2000 && left.all != 0; ++i, left = children()) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(slurp(log), expected);
  EXPECT_EQ(left.zombies, 0);
  EXPECT_EQ(left.all, 0);

  // No xdg-open at all: nothing happens, nothing fails.
  ScopedPath none((dir / "nothing").string());
  vxl::open_path("/tmp");
}

TEST(Trash, HandMadeLayoutPicksAFreeNameAndEncodesThePath) {
  const fs::path dir = test_dir("trash");
  const fs::path trash = dir / "Trash";
  write_file(trash / "files" / "a b%.txt", "old");
  write_file(trash / "files" / "a b%.txt.1", "older");
  const fs::path item = dir / "docs" / "a b%.txt";
  write_file(item, "new");

  ASSERT_EQ(vxl::trash_by_hand(item, {trash, std::nullopt}), std::nullopt);
  EXPECT_FALSE(fs::exists(item));
  EXPECT_EQ(slurp(trash / "files" / "a b%.txt.2"), "new");
  const std::string info = slurp(trash / "info" / "a b%.txt.2.trashinfo");
  const std::string head = "[Trash Info]\nPath=" + vxl::trash_path_encode(fs::canonical(dir).string()) +
                           "/docs/a%20b%25.txt\nDeletionDate=";
  ASSERT_TRUE(info.starts_with(head)) << info;
  const std::string date = info.substr(head.size());
  // yyyy-mm-ddThh:mm:ss and a line feed.
  EXPECT_EQ(date.size(), 20u) << date;
  EXPECT_EQ(date[10], 'T');
  EXPECT_EQ(date.back(), '\n');

  // A name whose info record alone exists is taken too; folders move whole.
  write_file(trash / "info" / "folder.trashinfo", "x");
  write_file(dir / "folder" / "inner.txt", "in");
  ASSERT_EQ(vxl::trash_by_hand(dir / "folder/", {trash, std::nullopt}), std::nullopt);
  EXPECT_EQ(slurp(trash / "files" / "folder.1" / "inner.txt"), "in");

  // Paths without a last component are refused.
  EXPECT_NE(vxl::trash_by_hand(dir / "docs" / "..", {trash, std::nullopt}), std::nullopt);
  EXPECT_TRUE(fs::exists(dir / "docs"));
}

// A link is an item of its own: the link itself goes to the trash, its
// record gives the link's path, and what it points at (when anything) stays.
// A link left at the path is no success, even a dangling one.
TEST(Trash, ALinkIsTrashedItselfNeverWhatItPointsAt) {
  const fs::path dir = test_dir("trash_links");
  const fs::path trash = dir / "Trash";
  write_file(dir / "target.txt", "kept");
  for (const char* points_at : {"target.txt", "nowhere"}) {
    SCOPED_TRACE(points_at);
    const std::string name = std::string("link to ") + points_at;
    const fs::path link = dir / "docs" / name;
    fs::create_directories(link.parent_path());
    fs::create_symlink(dir / points_at, link);

    ASSERT_EQ(vxl::trash_by_hand(link, {trash, std::nullopt}), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    std::error_code ec;
    EXPECT_EQ(fs::read_symlink(trash / "files" / name, ec), dir / points_at) << ec.message();
    const std::string info = slurp(trash / "info" / (name + ".trashinfo"));
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" +
                                 vxl::trash_path_encode((fs::canonical(dir) / "docs" / name).string()) +
                                 "\nDeletionDate="))
        << info;
  }
  EXPECT_EQ(slurp(dir / "target.txt"), "kept");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "nowhere")));
}

TEST(Trash, EncodesWhatIsNotUnreserved) {
  EXPECT_EQ(vxl::trash_path_encode("/home/u/Mes jeux/été #1/a_b-c.~d"),
            "/home/u/Mes%20jeux/%C3%A9t%C3%A9%20%231/a_b-c.~d");
}

TEST(Trash, GioWhenItWorksElseByHand) {
  const fs::path dir = test_dir("gio");
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  // The real gio, when the machine has it.
  if (vxl::in_path("gio")) {
    write_file(dir / "one.txt", "1");
    EXPECT_EQ(vxl::move_to_trash(dir / "one.txt"), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "one.txt"));
    EXPECT_EQ(slurp(dir / "data" / "Trash" / "files" / "one.txt"), "1");
  }
  // gio failing: the same result by hand, under XDG_DATA_HOME.
  stand_in(dir / "bin", "gio", "exit 2");
  ScopedPath p(ScopedPath::prepend(dir / "bin"));
  write_file(dir / "two.txt", "2");
  EXPECT_EQ(vxl::move_to_trash(dir / "two.txt"), std::nullopt);
  EXPECT_EQ(slurp(dir / "data" / "Trash" / "files" / "two.txt"), "2");
  EXPECT_TRUE(fs::exists(dir / "data" / "Trash" / "info" / "two.txt.trashinfo"));
  // Nothing there to trash: nothing is left there, which is no failure.
  EXPECT_EQ(vxl::move_to_trash(dir / "two.txt"), std::nullopt);
  // Without XDG_DATA_HOME the trash is under HOME.
  setenv("XDG_DATA_HOME", "", 1);
  setenv("HOME", (dir / "home").c_str(), 1);
  EXPECT_EQ(vxl::trash_dir(), dir / "home" / ".local" / "share" / "Trash");
}

namespace {

// Whether the item went to a trash.
bool trashed(const fs::path& p) { return !vxl::move_to_trash(p); }

// Every .trashinfo record under `dir`.
std::vector<fs::path> trash_records(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".trashinfo") out.push_back(it->path());
  return out;
}

}  // namespace

// A data folder on another file system than the home trash, gio refusing:
// the item goes to the trash of its own file system (its top folder's
// .Trash/<uid> when an administrator made a sound .Trash, else .Trash-<uid>),
// with its record; the home trash is left alone.
TEST(Trash, OtherFileSystemUsesItsOwnTrash) {
  const std::string uid = std::to_string(::getuid());
  const struct {
    const char* what;
    std::function<void(const fs::path& disk)> prepare;
    const char* trash;  // relative to the file system's top
  } cases[] = {
      {"none yet", [](const fs::path&) {}, ".Trash-"},
      {"sticky .Trash",
       [](const fs::path& disk) {
         fs::create_directory(disk / ".Trash");
         ::chmod((disk / ".Trash").c_str(), 01777);
       },
       ".Trash/"},
      {".Trash without the sticky bit",
       [](const fs::path& disk) {
         fs::create_directory(disk / ".Trash");
         ::chmod((disk / ".Trash").c_str(), 0777);
       },
       ".Trash-"},
      {".Trash a link to a sticky folder",
       [](const fs::path& disk) {
         fs::create_directory(disk / "sticky");
         ::chmod((disk / "sticky").c_str(), 01777);
         fs::create_directory_symlink("sticky", disk / ".Trash");
       },
       ".Trash-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = test_dir("other_fs");
    vxl_test::ScopedTmpfs disk(dir / "disk", "size=1m,mode=0755");
    VXL_SKIP_UNLESS_MOUNTED(disk);
    vxl_test::ScopedEnv data("XDG_DATA_HOME", (dir / "home" / "data").string());
    stand_in(dir / "bin", "gio", "exit 2");
    ScopedPath p(ScopedPath::prepend(dir / "bin"));
    c.prepare(disk.dir());
    write_file(disk.dir() / "rapports" / "r 1" / "rapport.txt", "crash");

    ASSERT_TRUE(trashed(disk.dir() / "rapports" / "r 1"));
    EXPECT_FALSE(fs::exists(disk.dir() / "rapports" / "r 1"));
    const fs::path trash = disk.dir() / (c.trash + uid);
    EXPECT_EQ(slurp(trash / "files" / "r 1" / "rapport.txt"), "crash");
    // The path is written from the top of the file system, as that
    // trash's convention asks, so it still restores once mounted elsewhere.
    EXPECT_TRUE(slurp(trash / "info" / "r 1.trashinfo").starts_with("[Trash Info]\nPath=rapports/r%201\nDeletionDate="))
        << slurp(trash / "info" / "r 1.trashinfo");
    struct stat st {};
    ASSERT_EQ(::lstat(trash.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(trash_records(dir / "home").empty());
  }
}

// When no trash can take the item (its file system has no room for one, or
// its .Trash-<uid> is not the user's own folder), it stays where it was and
// no record is left behind in any trash, however often it is tried.
TEST(Trash, NoTrashForTheItemLeavesNoRecord) {
  const struct {
    const char* what;
    const char* options;
    std::function<void(const fs::path& disk)> prepare;
    const char* why;
  } cases[] = {
      {"no room for a trash", "nr_inodes=2", [](const fs::path&) {}, "No space left on device"},
      {".Trash-<uid> a link",
       "size=1m",
       [](const fs::path& disk) {
         fs::create_directory(disk / "elsewhere");
         fs::create_directory_symlink("elsewhere", disk / (".Trash-" + std::to_string(::getuid())));
       },
       "not a folder of one's own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = test_dir("no_trash");
    vxl_test::ScopedTmpfs disk(dir / "disk", c.options);
    VXL_SKIP_UNLESS_MOUNTED(disk);
    vxl_test::ScopedEnv data("XDG_DATA_HOME", (dir / "home" / "data").string());
    stand_in(dir / "bin", "gio", "exit 2");
    ScopedPath p(ScopedPath::prepend(dir / "bin"));
    c.prepare(disk.dir());
    write_file(disk.dir() / "save.sav", "mine");

    for (int attempt = 0; attempt < 3; ++attempt) {
      // The reason names the trash that refused the item.
      const auto why = vxl::move_to_trash(disk.dir() / "save.sav");
      ASSERT_TRUE(why);
      EXPECT_NE(why->text.find((disk.dir() / (".Trash-" + std::to_string(::getuid()))).string()), std::string::npos) << why->text;
      EXPECT_NE(why->text.find(c.why), std::string::npos) << why->text;
    }
    EXPECT_EQ(slurp(disk.dir() / "save.sav"), "mine");
    EXPECT_TRUE(trash_records(dir / "home").empty());
    EXPECT_TRUE(trash_records(disk.dir()).empty());
    EXPECT_TRUE(!fs::exists(disk.dir() / "elsewhere") || fs::is_empty(disk.dir() / "elsewhere"));
  }
}

// A move the system refuses (here: the item is a mount point, on the home
// trash's file system) takes its record back out of the trash.
TEST(Trash, AMoveThatFailsTakesItsRecordBack) {
  const fs::path dir = test_dir("refused");
  vxl_test::ScopedTmpfs mounted(dir / "mounted", "size=64k");
  VXL_SKIP_UNLESS_MOUNTED(mounted);
  vxl_test::ScopedEnv data("XDG_DATA_HOME", (dir / "home" / "data").string());
  stand_in(dir / "bin", "gio", "exit 2");
  ScopedPath p(ScopedPath::prepend(dir / "bin"));

  const auto why = vxl::move_to_trash(mounted.dir());
  ASSERT_TRUE(why);
  EXPECT_NE(why->text.find((dir / "home" / "data" / "Trash").string()), std::string::npos) << why->text;
  EXPECT_TRUE(fs::is_directory(dir / "home" / "data" / "Trash" / "info"));
  EXPECT_TRUE(trash_records(dir / "home").empty());
}

namespace {

// Stand-ins for losetup, udisksctl and findmnt, driven by environment values.
// The stand-ins in a fresh folder `name`, first in PATH while the object
// lives; losetup answers `losetup` and findmnt `findmnt`.
struct MountTools {
  fs::path dir, log;
  ScopedPath path;
  MountTools(const std::string& name, const char* losetup, const char* findmnt)
      : dir(test_dir(name)), log(dir / "calls.txt"), path(ScopedPath::prepend(dir / "bin")) {
    setenv("VXR_LOSETUP", losetup, 1);
    setenv("VXR_FINDMNT", findmnt, 1);
    const std::string rec = record_calls(log);
    stand_in(dir / "bin", "losetup", rec + "\nprintf '%s' \"$VXR_LOSETUP\"");
    stand_in(dir / "bin", "findmnt", rec + "\n[ -n \"$VXR_FINDMNT\" ] || exit 1; printf '%s' \"$VXR_FINDMNT\"");
    stand_in(dir / "bin", "udisksctl",
             rec + "\ncase \"$1\" in loop-setup) a=\"$VXR_LOOP\";; *) a=\"$VXR_MOUNT\";; esac\n"
                   "[ \"$a\" = FAIL ] && exit 1; printf '%s' \"$a\"");
  }
  std::string calls() const { return fs::exists(log) ? slurp(log) : ""; }
};

}  // namespace

TEST(MountIso, ExistingLoopAndMountAreReusedWithoutUdisks) {
  MountTools tools("mount1", "/dev/loop7: [2049]:1234 (/x/game.iso)\r\n/dev/loop8: other\n",
                   "/media/u/VEXWOLD\r\n/other\n");
  const fs::path& dir = tools.dir;
  write_file(dir / "game.iso", "iso");
  fs::create_symlink(dir / "game.iso", dir / "link.iso");
  const auto r = vxl::mount_iso(dir / "." / "link.iso");
  ASSERT_TRUE(std::holds_alternative<fs::path>(r));
  EXPECT_EQ(std::get<fs::path>(r), "/media/u/VEXWOLD");
  const std::string abs = fs::canonical(dir / "game.iso").string();
  EXPECT_EQ(tools.calls(), "losetup\n[-j]\n[" + abs + "]\nfindmnt\n[-n]\n[-o]\n[TARGET]\n[--source]\n[/dev/loop7]\n");
}

TEST(MountIso, SetUpAndMountThroughUdisks) {
  MountTools tools("mount2", "", "");
  setenv("VXR_LOOP", "Mapped file /x/missing.iso as /dev/loop3.", 1);
  setenv("VXR_MOUNT", "Mounted /dev/loop3 at /media/u/VEXWOLD CD.", 1);
  // A path that cannot be made canonical is passed as given.
  const auto r = vxl::mount_iso("/x/missing.iso");
  ASSERT_TRUE(std::holds_alternative<fs::path>(r));
  EXPECT_EQ(std::get<fs::path>(r), "/media/u/VEXWOLD CD");
  EXPECT_NE(tools.calls().find("udisksctl\n[loop-setup]\n[-r]\n[-f]\n[/x/missing.iso]\n"), std::string::npos);
  EXPECT_NE(tools.calls().find("udisksctl\n[mount]\n[-b]\n[/dev/loop3]\n"), std::string::npos);
}

TEST(MountIso, Failures) {
  MountTools tools("mount3", "", "");
  struct Case {
    const char* loop;
    const char* mount;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"FAIL", "", "udisksctl loop-setup : échec / failed (décompressez l'image / extract the image)"},
      {"Mapped file as /dev", "", "udisksctl : périphérique inconnu / unknown device"},
      {"Mapped as /dev/loop1", "FAIL", "udisksctl mount : échec / failed"},
      {"Mapped as /dev/loop1", "Error: not authorized", "Error: not authorized"},
  };
  for (const auto& c : cases) {
    setenv("VXR_LOOP", c.loop, 1);
    setenv("VXR_MOUNT", c.mount, 1);
    const auto r = vxl::mount_iso("/x/game.iso");
    ASSERT_TRUE(std::holds_alternative<vxl::MountError>(r)) << c.loop;
    EXPECT_EQ(std::get<vxl::MountError>(r).text, c.error);
  }
}

TEST(MountIso, AnswerParsing) {
  EXPECT_EQ(vxl::loop_device_from_losetup("/dev/loop0: []: (/a.iso)"), "/dev/loop0");
  EXPECT_EQ(vxl::loop_device_from_losetup("/dev: short"), std::nullopt);
  EXPECT_EQ(vxl::loop_device_from_losetup(""), std::nullopt);
  EXPECT_EQ(vxl::loop_device_from_udisks("Mapped file /a.iso as /dev/loop12..."), "/dev/loop12");
  EXPECT_EQ(vxl::loop_device_from_udisks("/dev"), std::nullopt);
  // The piece after the first " at ", up to a second one.
  EXPECT_EQ(std::get<fs::path>(vxl::mount_folder_from_udisks("Mounted /dev/loop1 at /media/at home at x.")),
            "/media/at home");
}

TEST(LocalTime, OffsetFromDateAndFormats) {
  struct Case {
    const char* answer;
    std::int32_t offset;
  };
  for (const auto& c : std::vector<Case>{{"+0200", -120}, {"-0530", 330}, {"+0000", 0}, {"", 0},
                                         {"0200", 0}, {"+02", -120}, {"+0x30", -30}, {"-05ab", 300}})
    EXPECT_EQ(vxl::parse_utc_offset(c.answer), c.offset) << c.answer;

  struct Format {
    std::int64_t t;
    std::int32_t offset;
    std::string short_form, long_form;
  };
  const std::vector<Format> formats = {
      {0, -120, "01/01/1970 02:00", "1970-01-01_02-00-00"},
      {0, 300, "31/12/1969 19:00", "1969-12-31_19-00-00"},
      {-50, 0, "01/01/1970 00:00", "1970-01-01_00-00-00"},
      {951782399, 0, "28/02/2000 23:59", "2000-02-28_23-59-59"},
      {951782400, 0, "29/02/2000 00:00", "2000-02-29_00-00-00"},
      {4107542400, -60, "01/03/2100 01:00", "2100-03-01_01-00-00"},
  };
  for (const auto& f : formats) {
    EXPECT_EQ(vxl::format_time_with_offset(f.t, false, f.offset), f.short_form) << f.t;
    EXPECT_EQ(vxl::format_time_with_offset(f.t, true, f.offset), f.long_form) << f.t;
  }

  // The real `date`, in a zone two hours ahead of UTC.
  setenv("TZ", "VXR-2", 1);
  EXPECT_EQ(vxl::utc_offset_minutes(), -120);
  EXPECT_EQ(vxl::format_local_time(0, false), "01/01/1970 02:00");
  EXPECT_EQ(vxl::format_local_time(0, true), "1970-01-01_02-00-00");
}

TEST(ProgramPath, ReadBeforeMain) {
  ASSERT_TRUE(vxl::program_path().has_value());
  EXPECT_EQ(vxl::program_path()->filename(), "launcher_plat_helpers_test");
}

// A lock held elsewhere is waited for only as long as asked; the caller is
// told once that it waits, and learns that it holds nothing.
TEST(FolderLockLimit, HeldElsewhereIsBusyAfterTheLimitFreeIsTakenAtOnce) {
  const auto dir = vxl_test::current_test_dir("plat");
  int told = 0;
  {
    const vxl::FolderLock holder(dir);
    const auto start = std::chrono::steady_clock::now();
    const vxl::FolderLock waiter(dir, std::chrono::milliseconds(150), [&] { ++told; });
    EXPECT_TRUE(waiter.busy());
    EXPECT_EQ(told, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    const vxl::FolderLock no_wait(dir, std::chrono::milliseconds(0));
    EXPECT_TRUE(no_wait.busy());
  }
  told = 0;
  {
    const vxl::FolderLock free_now(dir, std::chrono::milliseconds(0), [&] { ++told; });
    EXPECT_FALSE(free_now.busy());
    EXPECT_EQ(told, 0);
    // Held now: another waiter gives up.
    const vxl::FolderLock other(dir, std::chrono::milliseconds(0));
    EXPECT_TRUE(other.busy());
  }
  // A folder that cannot be opened gives no lock, as before, and is not busy.
  const vxl::FolderLock missing(dir / "missing", std::chrono::milliseconds(0));
  EXPECT_FALSE(missing.busy());
}
