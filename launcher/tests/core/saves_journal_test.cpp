// Crafted and damaged recovery records in a saves folder: whatever the
// record says, listing the folder changes nothing outside it, loses no save,
// lists no foreign file as a save, and neither crashes nor hangs.
#include "saves_journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plat_record.h"
#include "saves.h"
#include "saves_fixtures.h"

namespace {

namespace fs = std::filesystem;
using vxl_test::save_bytes;
using vxl_test::write_bytes;
using vxl_test::write_text;

// What a tree holds, links not followed: each entry's type, link target or
// bytes, and modification time.
using Snapshot = std::map<std::string, std::string>;

std::string file_text(const fs::path& p) {
  const auto b = vxl_test::read_bytes(p);
  return b ? std::string(b->begin(), b->end()) : "<unreadable>";
}

void snap_into(Snapshot& s, const fs::path& root, const fs::path& p) {
  struct stat st {};
  const std::string key = p.lexically_relative(root).string();
  if (::lstat(p.c_str(), &st) != 0) {
    s[key] = "<gone>";
    return;
  }
  const std::string when = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  if (S_ISLNK(st.st_mode)) {
    s[key] = "link " + fs::read_symlink(p).string();
  } else if (S_ISREG(st.st_mode)) {
    s[key] = "file " + when + " " + file_text(p);
  } else if (S_ISDIR(st.st_mode)) {
    s[key] = "folder " + when;
    for (const auto& e : fs::directory_iterator(p)) snap_into(s, root, e.path());
  } else {
    s[key] = "other";
  }
}

Snapshot snapshot(const fs::path& root) {
  Snapshot s;
  snap_into(s, root, root);
  return s;
}

// A process id that no longer runs.
long dead_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int st = 0;
  ::waitpid(pid, &st, 0);
  return pid;
}

// A record as the program writes it (its checksum, if any, made right): a
// crafted record can be as well formed as a true one.
std::string sealed(const std::string& text) {
  return vxl::seal_record("vexwold saves change 2", text.substr(text.find('\n') + 1));
}

// Lists the folder in a child process, which a crash or a hang cannot take
// down with the test: the listed saves' names, one a line, or why none.
std::string list_in_child(const fs::path& saves) {
  const fs::path out = saves.parent_path() / "listed.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);  // a hang ends as a failure, not as a stuck test run
    const vxl::SaveFolderInfo info = vxl::scan_saves(saves);
    std::string names;
    for (const auto& e : info.saves) names += e.path.filename().string() + "\n";
    if (info.autosave) names += info.autosave->path.filename().string() + "\n";
    write_text(out, names);
    write_text(saves.parent_path() / "set aside.txt",
               info.record_set_aside ? info.record_set_aside->filename().string() : std::string());
    ::_exit(0);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (WIFSIGNALED(st)) return "<ended by signal " + std::to_string(WTERMSIG(st)) + ">";
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return "<failed>";
  return file_text(out);
}

struct Folders {
  fs::path base, data, saves, outside, documents;
  long dead = 0;
  long live = 0;
};

struct Case {
  const char* what;
  // Plants the record and whatever it needs in the saves folder.
  std::function<void(const Folders&)> plant;
};

void journal(const Folders& f, const std::string& body) {
  write_text(f.saves / ".saves-journal", sealed(body));
}

std::string dead_temp(const Folders& f, const std::string& of, int n = 0) {
  return "." + of + ".tmp-" + std::to_string(f.dead) + "-" + std::to_string(n);
}
std::string live_temp(const Folders& f, const std::string& of) {
  return "." + of + ".tmp-" + std::to_string(f.live) + "-0";
}

const std::vector<Case>& crafted_cases() {
  static const std::vector<Case> cases = {
      {"absolute names",
       [](const Folders& f) {
         journal(f, "vexwold saves change 1\nmove " + (f.outside / "renamed").string() + "\t" +
                        (f.outside / "keep").string() + "\nend\n");
       }},
      {"an absolute name brought in as a save",
       [](const Folders& f) {
         journal(f,
                 "vexwold saves change 1\nmove SAVEGM.05\t" + (f.documents / "a.txt").string() + "\nend\n");
       }},
      {"../ moves the saves folder away",
       [](const Folders& f) {
         journal(f, "vexwold saves change 1\nmove ../../outside/gone\t../saves\nend\n");
       }},
      {"../ renames a file outside",
       [](const Folders& f) {
         journal(f, "vexwold saves change 1\nmove ../../outside/new\t../../Documents/a.txt\nend\n");
       }},
      {"an absolute name cut to a dead temporary's",
       [](const Folders& f) {
         journal(f, "vexwold saves change 1\nmove " + dead_temp(f, "x") + "\t" + f.documents.string() +
                        "\nend\n");
       }},
      {"../ to a dead temporary",
       [](const Folders& f) {
         journal(f, "vexwold saves change 1\nmove " + dead_temp(f, "y") + "\t../../Documents/sub\nend\n");
       }},
      {"a symlinked subfolder",
       [](const Folders& f) {
         fs::create_directory_symlink(f.documents, f.saves / "link");
         journal(f, "vexwold saves change 1\nmove link/moved.txt\tlink/a.txt\nend\n");
       }},
      {"a symlinked hidden folder of the program's pattern",
       [](const Folders& f) {
         const std::string hidden = live_temp(f, "restauration");
         fs::create_directory_symlink(f.documents, f.saves / hidden);
         journal(f, "vexwold saves change 1\nmove " + hidden + "/SAVEGM.01\tSAVEGM.01\nmove SAVEGM.01\t" +
                        hidden + "/a.txt\nend\n");
       }},
      {"a journal that is a symlink",
       [](const Folders& f) {
         write_text(f.outside / "plan.txt",
                    sealed("vexwold saves change 1\nmove SAVEGM.07\tSAVEGM.02\nmove ../../outside/new\t"
                           "../../Documents/a.txt\nend\n"));
         fs::create_symlink(f.outside / "plan.txt", f.saves / ".saves-journal");
       }},
      {"a backups symlink",
       [](const Folders& f) {
         const fs::path theirs = f.outside / "their backups";
         fs::create_directories(theirs / dead_temp(f, "kept", 1));
         write_text(theirs / dead_temp(f, "SAVEGM.01"), "theirs");
         write_text(theirs / dead_temp(f, "kept", 1) / "SAVEGM.01", "theirs too");
         fs::create_directory_symlink(theirs, f.saves / "backups");
       }},
      {"a dead temporary that is a symlink",
       [](const Folders& f) {
         fs::create_directory_symlink(f.documents, f.saves / dead_temp(f, "SAVEGM.03"));
         fs::create_symlink(f.documents / "a.txt", f.saves / dead_temp(f, "SAVEGM.04"));
       }},
      {"a journal with one byte changed",
       [](const Folders& f) {
         // An import's record: the new save back to its temporary, which the
         // sweep then removes. One byte turns the slot into that of a save
         // that was there before.
         std::string text = sealed("vexwold saves change 1\nmove " + dead_temp(f, "SAVEGM.03") +
                                   "\tSAVEGM.03\nindex 03000000030000000100 03000000030000000100\nend\n");
         text[text.find("\tSAVEGM.03") + 9] = '1';
         write_text(f.saves / ".saves-journal", text);
       }},
      {"a journal that is a folder",
       [](const Folders& f) { fs::create_directories(f.saves / ".saves-journal" / "inside"); }},
      {"a journal that is a FIFO",
       [](const Folders& f) { ::mkfifo((f.saves / ".saves-journal").c_str(), 0644); }},
      {"a name holding a line break or a carriage return",
       [](const Folders& f) { journal(f, "vexwold saves change 1\nmove SAVEGM.09\r\tSAVEGM.02\nend\n"); }},
      {"an empty name",
       [](const Folders& f) { journal(f, "vexwold saves change 1\nmove \tSAVEGM.02\nend\n"); }},
  };
  return cases;
}

Folders make_folders(const std::string& name) {
  Folders f;
  f.base = vxl_test::fresh_dir("journal_crafted/" + name);
  f.data = f.base / "data";
  f.saves = f.data / "saves";
  f.outside = f.base / "outside";
  f.documents = f.base / "Documents";
  fs::create_directories(f.saves);
  write_bytes(f.saves / "SAVEGM.01", save_bytes(1, 11));
  write_bytes(f.saves / "SAVEGM.02", save_bytes(2, 22));
  write_bytes(f.saves / "NOFILES.DTA", {2, 0, 0, 0, 2, 0, 0, 0, 1, 0});
  fs::create_directories(f.outside);
  write_text(f.outside / "keep", "keep me");
  fs::create_directories(f.documents / "sub");
  write_text(f.documents / "a.txt", "the player's letter");
  write_text(f.documents / "sub" / "b.txt", "the player's notes");
  f.dead = dead_pid();
  f.live = static_cast<long>(::getpid());
  return f;
}

// The saves as the player has them: each SAVEGM / NOFILES.DTA file's bytes.
std::map<std::string, std::string> saves_of(const fs::path& saves) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(saves, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("SAVEGM.") && name != "NOFILES.DTA") continue;
    const std::string bytes = file_text(e.path());
    out[name] =
        std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
  }
  return out;
}

TEST(SavesJournal, CraftedRecordsDoNoHarm) {
  int failed = 0;
  for (const Case& c : crafted_cases()) {
    std::string name = c.what;
    for (char& ch : name)
      if (ch == ' ' || ch == '/' || ch == '.') ch = '_';
    const Folders f = make_folders(name);
    c.plant(f);
    const Snapshot outside = snapshot(f.outside), documents = snapshot(f.documents);
    const auto saves = saves_of(f.saves);

    struct stat st {};
    const bool record = ::lstat((f.saves / ".saves-journal").c_str(), &st) == 0;
    const std::string listed = list_in_child(f.saves);

    const bool ok = listed == "SAVEGM.01\nSAVEGM.02\n" && snapshot(f.outside) == outside &&
                    snapshot(f.documents) == documents && saves_of(f.saves) == saves;
    EXPECT_EQ(listed, "SAVEGM.01\nSAVEGM.02\n") << c.what;
    EXPECT_EQ(snapshot(f.outside), outside) << c.what;
    EXPECT_EQ(snapshot(f.documents), documents) << c.what;
    EXPECT_EQ(saves_of(f.saves), saves) << c.what;
    if (!ok) ++failed;
    // The record is set aside under a name that says so, and the listing
    // tells where; a folder without one tells nothing.
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(f.saves))
      if (e.path().filename().string().starts_with(".saves-journal.damaged-"))
        aside.push_back(e.path().filename());
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.saves / ".saves-journal"))) << c.what;
    EXPECT_EQ(aside.size(), record ? 1u : 0u) << c.what;
    EXPECT_EQ(file_text(f.data / "set aside.txt"), record && !aside.empty() ? aside[0] : "") << c.what;
  }
  std::cout << failed << " of " << crafted_cases().size() << " crafted records did harm" << std::endl;
}

}  // namespace

// Damaged records found one after the other, within the same second, are
// all kept; a folder with one set aside is not swept meanwhile (what a
// killed action left may be what that record would have brought back).
TEST(SavesJournal, RecordsSetAsideNeverReplaceOneAnother) {
  const Folders f = make_folders("set_aside_twice");
  const std::string temp = dead_temp(f, "SAVEGM.03");
  write_text(f.saves / temp, "left by a killed import");
  for (int i = 0; i < 3; ++i) {
    write_text(f.saves / ".saves-journal", "damaged " + std::to_string(i));
    const auto aside = vxl::recover_saves_folder(f.saves);
    ASSERT_TRUE(aside) << i;
    EXPECT_EQ(file_text(*aside), "damaged " + std::to_string(i));
  }
  int kept = 0;
  for (const auto& e : fs::directory_iterator(f.saves))
    kept += e.path().filename().string().starts_with(".saves-journal.damaged-");
  EXPECT_EQ(kept, 3);
  EXPECT_TRUE(fs::exists(f.saves / temp));
  EXPECT_EQ(vxl::scan_saves(f.saves).saves.size(), 2u);
}
