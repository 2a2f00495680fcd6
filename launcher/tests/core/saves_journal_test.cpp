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
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(p, ec))) return "<no file>";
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
  f.dead = vxl_test::dead_pid();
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

namespace {

// The index bytes as a record writes them.
std::string hex_of(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    s += two;
  }
  return s;
}

// A record sealed as the writer seals it, from its steps alone.
void sealed_record(const Folders& f, const std::string& steps) {
  write_text(f.saves / ".saves-journal", vxl::seal_record("vexwold saves change 2", steps + "end\n"));
}

const std::vector<std::uint8_t> kIndex = {2, 0, 0, 0, 2, 0, 0, 0, 1, 0};

// Sealed records of the program's own form that are none of its plans, or
// that do not fit the folder as found. The folder holds saves 1 and 2 and
// kIndex (make_folders); `listed` is what the listing must show.
struct FitCase {
  const char* what;
  std::function<void(const Folders&)> plant;
  const char* listed = "SAVEGM.01\nSAVEGM.02\n";
};

const std::vector<FitCase>& unfit_cases() {
  static const std::vector<FitCase> cases = {
      {"a rename onto slot 97, which the listing skips",
       [](const Folders& f) { sealed_record(f, "move SAVEGM.97\tSAVEGM.02\n"); }},
      {"a rename onto the automatic save",
       [](const Folders& f) { sealed_record(f, "move SAVEGM.99\tSAVEGM.02\n"); }},
      {"a save back to a dead process's temporary, without an index line",
       [](const Folders& f) { sealed_record(f, "move " + dead_temp(f, "SAVEGM.02") + "\tSAVEGM.02\n"); }},
      {"the index back to a dead temporary",
       [](const Folders& f) { sealed_record(f, "move " + dead_temp(f, "NOFILES.DTA", 5) + "\tNOFILES.DTA\n"); }},
      {"an index line alone that rewrites it to one byte",
       [](const Folders& f) { sealed_record(f, "index 00 " + hex_of(kIndex) + "\n"); }},
      {"an index line alone that deletes it",
       [](const Folders& f) { sealed_record(f, "index - " + hex_of(kIndex) + "\n"); }},
      {"a restore step and an import step on the same save",
       [](const Folders& f) {
         const std::string out = dead_temp(f, "avant-restauration");
         fs::create_directory(f.saves / out);
         write_text(f.saves / dead_temp(f, "SAVEGM.02", 1), "the hidden copy");
         sealed_record(f, "move SAVEGM.02\t" + dead_temp(f, "SAVEGM.02", 1) + "\nmove " + out +
                              "/SAVEGM.02\tSAVEGM.02\n");
       }},
      {"an import into slot 2 while slots 1 to 3 are there",
       [](const Folders& f) {
         write_bytes(f.saves / "SAVEGM.03", save_bytes(3, 33));
         const std::vector<std::uint8_t> before = {3, 0, 0, 0, 3, 0, 0, 0, 1, 0};
         const auto after = vxl::nofiles_after_import(before, 2);
         write_bytes(f.saves / "NOFILES.DTA", after);
         sealed_record(f, "move " + dead_temp(f, "SAVEGM.02") + "\tSAVEGM.02\nindex " + hex_of(before) + " " +
                              hex_of(after) + "\n");
       },
       "SAVEGM.01\nSAVEGM.02\nSAVEGM.03\n"},
      {"a restore that moves only some saves back",
       [](const Folders& f) {
         const std::string out = dead_temp(f, "avant-restauration"), in = dead_temp(f, "restauration", 1);
         fs::create_directory(f.saves / out);
         fs::create_directory(f.saves / in);
         sealed_record(f, "move SAVEGM.01\t" + out + "/SAVEGM.01\nmove " + in + "/SAVEGM.02\tSAVEGM.02\n");
       }},
      {"a folder at a deleted save's temporary",
       [](const Folders& f) {
         // A delete of slot 3 as the writer records it, cut after its first
         // step: only the thing at the temporary's name is not a save.
         fs::create_directories(f.saves / dead_temp(f, "SAVEGM.03") / "inside");
         const auto after = vxl::nofiles_after_delete(kIndex, {1, 2, 3}, 3);
         sealed_record(f, "move SAVEGM.03\t" + dead_temp(f, "SAVEGM.03") + "\nindex " + hex_of(kIndex) + " " +
                              hex_of(after) + "\n");
       }},
      {"a link to a file outside at a deleted save's temporary",
       [](const Folders& f) {
         fs::create_symlink(f.documents / "a.txt", f.saves / dead_temp(f, "SAVEGM.03"));
         const auto after = vxl::nofiles_after_delete(kIndex, {1, 2, 3}, 3);
         sealed_record(f, "move SAVEGM.03\t" + dead_temp(f, "SAVEGM.03") + "\nindex " + hex_of(kIndex) + " " +
                              hex_of(after) + "\n");
       }},
      {"a restore whose hidden folders are missing",
       [](const Folders& f) {
         const std::string out = dead_temp(f, "avant-restauration"), in = dead_temp(f, "restauration", 1);
         std::string steps;
         for (const char* n : {"SAVEGM.01", "SAVEGM.02", "NOFILES.DTA"})
           steps += "move " + std::string(n) + "\t" + out + "/" + n + "\n";
         for (const char* n : {"SAVEGM.01", "SAVEGM.02", "NOFILES.DTA"})
           steps += "move " + in + "/" + n + "\t" + n + "\n";
         sealed_record(f, steps);
       }},
      {"a rename of a later save two slots down",
       [](const Folders& f) {
         write_bytes(f.saves / "SAVEGM.05", save_bytes(5, 55));
         write_text(f.saves / dead_temp(f, "SAVEGM.03"), "not a save of the player's");
         // Delete 3 of 1, 2, 3, 5: 5 becomes 3, never 4.
         const auto after = vxl::nofiles_after_delete(kIndex, {1, 2, 3, 5}, 3);
         sealed_record(f, "move SAVEGM.03\t" + dead_temp(f, "SAVEGM.03") + "\nmove SAVEGM.05\tSAVEGM.04\nindex " +
                              hex_of(kIndex) + " " + hex_of(after) + "\n");
       },
       "SAVEGM.01\nSAVEGM.02\nSAVEGM.05\n"},
  };
  return cases;
}

// The names and kinds of the saves folder's entries, the record and what
// was set aside left out.
std::map<std::string, std::string> entries_of(const fs::path& saves) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(saves)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".saves-journal")) continue;
    out[name] = e.is_symlink() ? "link" : e.is_directory() ? "folder" : "file";
  }
  return out;
}

}  // namespace

// A sealed record is no proof of the program's hand: one that is none of
// its plans, or whose plan does not fit the folder as found, changes
// nothing, and is set aside and told.
TEST(SavesJournal, SealedRecordsThatDoNotFitChangeNothing) {
  int failed = 0;
  for (const FitCase& c : unfit_cases()) {
    std::string name = c.what;
    for (char& ch : name)
      if (ch == ' ' || ch == '/' || ch == '.' || ch == '\'' || ch == ',') ch = '_';
    const Folders f = make_folders("unfit_" + name);
    c.plant(f);
    const Snapshot outside = snapshot(f.outside), documents = snapshot(f.documents);
    const auto saves = saves_of(f.saves);
    const auto entries = entries_of(f.saves);

    const std::string listed = list_in_child(f.saves);
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(f.saves))
      if (e.path().filename().string().starts_with(".saves-journal.damaged-")) aside.push_back(e.path().filename());

    const bool ok = listed == c.listed && saves_of(f.saves) == saves && entries_of(f.saves) == entries &&
                    snapshot(f.outside) == outside && snapshot(f.documents) == documents && aside.size() == 1 &&
                    file_text(f.data / "set aside.txt") == aside[0];
    if (!ok) ++failed;
    EXPECT_EQ(listed, c.listed) << c.what;
    EXPECT_EQ(saves_of(f.saves), saves) << c.what;
    EXPECT_EQ(entries_of(f.saves), entries) << c.what;
    EXPECT_EQ(snapshot(f.outside), outside) << c.what;
    EXPECT_EQ(snapshot(f.documents), documents) << c.what;
    EXPECT_EQ(aside.size(), 1u) << c.what;
    EXPECT_EQ(file_text(f.data / "set aside.txt"), aside.empty() ? "-" : aside[0]) << c.what;
  }
  std::cout << failed << " of " << unfit_cases().size() << " records that do not fit did harm or went untold"
            << std::endl;
}

// Only regular files are saves: a folder or a link at a save's name is not
// listed.
TEST(SavesJournal, OnlyRegularFilesAreListed) {
  const Folders f = make_folders("only_regular");
  fs::create_directory(f.saves / "SAVEGM.03");
  fs::create_symlink(f.documents / "a.txt", f.saves / "SAVEGM.04");
  fs::create_symlink(f.documents / "a.txt", f.saves / "SAVEGM.99");
  EXPECT_EQ(list_in_child(f.saves), "SAVEGM.01\nSAVEGM.02\n");
}

// Every action that meets a damaged record first sets it aside and says
// where, as a listing does; and the backup of a delete is never written
// through a `backups` that is a link.
TEST(SavesJournal, ActionsTellARecordTheySetAside) {
  struct Action {
    const char* what;
    std::function<std::optional<fs::path>(const Folders&)> run;
  };
  const std::vector<Action> actions = {
      {"backup", [](const Folders& f) { return vxl::backup_saves(f.saves, "").record_set_aside; }},
      {"delete", [](const Folders& f) { return vxl::delete_save(f.saves, 2).record_set_aside; }},
      {"import",
       [](const Folders& f) {
         write_bytes(f.outside / "other.sav", save_bytes(9, 99));
         return vxl::import_save(f.saves, f.outside / "other.sav").record_set_aside;
       }},
      {"restore",
       [](const Folders& f) {
         fs::create_directories(f.outside / "backup");
         write_bytes(f.outside / "backup" / "SAVEGM.01", save_bytes(7, 77));
         return vxl::restore_backup(f.saves, f.outside / "backup").record_set_aside;
       }},
  };
  for (const Action& a : actions) {
    const Folders f = make_folders(std::string("action_") + a.what);
    write_text(f.saves / ".saves-journal", "damaged");
    const auto told = a.run(f);
    ASSERT_TRUE(told.has_value()) << a.what;
    EXPECT_EQ(file_text(*told), "damaged") << a.what;
    EXPECT_TRUE(told->filename().string().starts_with(".saves-journal.damaged-")) << a.what;
  }
}

TEST(SavesJournal, NoBackupThroughALink) {
  const Folders f = make_folders("backups_link");
  const fs::path theirs = f.outside / "their backups";
  fs::create_directories(theirs);
  fs::create_directory_symlink(theirs, f.saves / "backups");
  const Snapshot before = snapshot(f.outside);
  const auto saves = saves_of(f.saves);
  EXPECT_TRUE(vxl::file_failed(vxl::delete_save(f.saves, 2)));
  EXPECT_TRUE(vxl::file_failed(vxl::backup_saves(f.saves, "")));
  EXPECT_EQ(snapshot(f.outside), before);
  EXPECT_EQ(saves_of(f.saves), saves);
}
