// Crafted and damaged records of an unfinished swap of the game's copy
// (cd.swap beside cd.tmp): --play and --prepare never put anything but the
// whole copy the record was made for in the place of cd, never touch a file
// outside the data folder, and go on with the old copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "copie_swap.h"
#include "copie_test_util.h"
#include "plat_record.h"
#include "recomp_modes.h"
#include "scratch_files.h"

using namespace copie_test;

namespace {

std::string digest_of(const std::string& data) {
  std::vector<std::uint8_t> v(data.begin(), data.end());
  return vxr::digest_text(vxr::md5(v));
}

const char* const kBuildScript = R"SH(# stand-in build
mkdir -p build && cp engine.sh build/pellam && chmod +x build/pellam
)SH";

// 5 when it runs on a copy that is the whole old one, 9 otherwise.
const char* const kEngine = R"SH(#!/bin/sh
[ -d "$2" ] && [ ! -L "$2" ] && diff -r "$2" "$OLD_COPY" >/dev/null 2>&1 && exit 5
exit 9
)SH";

// A tree's entries, links not followed: type, link target or bytes, time.
void snap_into(std::map<std::string, std::string>& s, const fs::path& root, const fs::path& p) {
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
    s[key] = "file " + when + " " + read_file(p);
  } else if (S_ISDIR(st.st_mode)) {
    s[key] = "folder " + when;
    for (const auto& e : fs::directory_iterator(p)) snap_into(s, root, e.path());
  } else {
    s[key] = "other";
  }
}
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> s;
  snap_into(s, root, root);
  return s;
}

bool is_real_folder(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class SwapRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    base = vxl_test::current_test_dir("swap_records");
    ::setenv("GIT_CEILING_DIRECTORIES", base.c_str(), 1);
    project = base / "project";
    write_stand_in_project(project, kBuildScript, kEngine, "1.0\n");
    game = base / "game";
    make_game(game);
    ::setenv("OLD_COPY", game.c_str(), 1);
    outside = base / "outside";
    newer = outside / "newer";
    fs::create_directories(outside);
    fs::copy(game, newer, fs::copy_options::recursive);
    write_file(newer / "DATA" / "NEW.DAT", std::string(4000, 'n'));
    prepared = base / "prepared";
    table.pellam = {{{"fr", digest_of(read_file(game / "PELLAM.EXE"))},
                     {"en", std::string(32, '1')},
                     {"es", std::string(32, '5')},
                     {"pl", std::string(32, '2')},
                     {"de", std::string(32, '3')}}};
    table.intro_other = digest_of(read_file(game / "INTRO.EXE"));
    table.intro_de = std::string(32, '4');
    ASSERT_EQ(prepare(prepared, game).code, 0);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(base);
  }

  struct Run {
    int code;
    std::string out;
  };
  Run prepare(const fs::path& data, const std::optional<fs::path>& g) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    const int code = vxl::prepare_game(project, data, g, f, table);
    std::fclose(f);
    Run r{code, std::string(buf, len)};
    std::free(buf);
    return r;
  }
  Run play(const fs::path& data) {
    const fs::path err_file = base / "stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int to = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(to, 2);
    ::close(to);
    const int code = vxl::play_game(project, data, {}, table);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return Run{code, read_file(err_file)};
  }

  // A fresh copy of the prepared data folder for one mode's run, with what
  // the case plants in it.
  fs::path planted_copy(bool by_play, const std::function<void(const fs::path&)>& plant) {
    const fs::path data = base / (by_play ? "played" : "prepared again");
    fs::remove_all(data);
    fs::copy(prepared, data, fs::copy_options::recursive);
    plant(data);
    return data;
  }

  fs::path base, project, game, outside, newer, prepared;
  vxr::KnownDigests table;
};

// A record as the program writes it for the copy `made_for`.
void plant_record(const fs::path& data, const fs::path& made_for) {
  write_file(data / "cd.swap", *vxl::copy_list_text(made_for));
}

}  // namespace

TEST_F(SwapRecords, ACraftedSwapRecordKeepsTheOldCopy) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& data)> plant;
  };
  const fs::path newer_copy = newer, out_dir = outside;
  const std::vector<Case> cases = {
      {"cd.tmp a file",
       [&](const fs::path& data) {
         write_file(data / "cd.tmp", "not a copy");
         plant_record(data, newer_copy);
       }},
      {"cd.tmp a FIFO",
       [&](const fs::path& data) {
         ::mkfifo((data / "cd.tmp").c_str(), 0644);
         plant_record(data, newer_copy);
       }},
      {"cd.tmp a symlink to a whole copy elsewhere",
       [&](const fs::path& data) {
         fs::create_directory_symlink(newer_copy, data / "cd.tmp");
         plant_record(data, newer_copy);
       }},
      {"cd.tmp half a copy",
       [&](const fs::path& data) {
         write_file(data / "cd.tmp" / "PELLAM.EXE", read_file(newer_copy / "PELLAM.EXE"));
         write_file(data / "cd.tmp" / "INTRO.EXE", read_file(newer_copy / "INTRO.EXE"));
         plant_record(data, newer_copy);
       }},
      {"cd.tmp whole but another copy than the record's",
       [&](const fs::path& data) {
         fs::copy(newer_copy, data / "cd.tmp", fs::copy_options::recursive);
         write_file(data / "cd.tmp" / "DATA" / "NEW.DAT", "shorter");
         plant_record(data, newer_copy);
       }},
      {"cd.swap a folder", [&](const fs::path& data) { fs::create_directories(data / "cd.swap" / "x"); }},
      {"cd.swap a symlink",
       [&](const fs::path& data) {
         write_file(out_dir / "record", "");
         fs::create_symlink(out_dir / "record", data / "cd.swap");
         fs::copy(newer_copy, data / "cd.tmp", fs::copy_options::recursive);
       }},
  };
  int failed = 0;
  for (const Case& c : cases) {
    bool ok = true;
    for (const bool by_play : {true, false}) {
      const fs::path data = base / (by_play ? "played" : "prepared again");
      fs::remove_all(data);
      fs::copy(prepared, data, fs::copy_options::recursive);
      c.plant(data);
      const auto before = snapshot(outside);
      const std::string what = std::string(c.what) + (by_play ? " (--play)" : " (--prepare)");
      const Run r = by_play ? play(data) : prepare(data, std::nullopt);
      const bool whole = is_real_folder(data / "cd") && same_tree(data / "cd", game);
      const bool ran =
          by_play ? r.code == 5 : r.code == 0 && r.out.ends_with("progress 1.00 Already built\n");
      const bool untouched = snapshot(outside) == before;
      EXPECT_TRUE(whole) << what;
      EXPECT_TRUE(ran) << what << ": exit " << r.code << "\n" << r.out;
      EXPECT_TRUE(untouched) << what;
      ok = ok && whole && ran && untouched;
      // Said once, naming the record; set aside where the player can see it.
      EXPECT_NE(r.out.find((data / "cd.swap").string() + " does not describe"), std::string::npos)
          << what << r.out;
      EXPECT_FALSE(fs::exists(fs::symlink_status(data / "cd.swap"))) << what;
      EXPECT_EQ(prepare(data, std::nullopt).out,
                "progress 0.00 Checking your copy of the game\n"
                "progress 1.00 Already built\n")
          << what;
    }
    if (!ok) ++failed;
  }
  std::cout << failed << " of " << cases.size() << " crafted swap records did harm" << std::endl;
}

// A copy with a file gone from the list made when it was copied is not
// ready: --prepare names the file and asks for the CD again, --play refuses
// it as not set up; given the CD again, the copy is made whole.
TEST_F(SwapRecords, ACopyWithAFileGoneIsNotReady) {
  ASSERT_TRUE(fs::is_regular_file(prepared / "cd.list"));
  const fs::path gone = prepared / "cd" / "DATA" / "SUB" / "TEXT.TXT";
  fs::remove(gone);
  Run r = prepare(prepared, std::nullopt);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(
      r.out.ends_with("wrong-input game The copy of the game is not whole: " + gone.string() +
                      " is missing or damaged. Pick your CD image (.iso), a .zip of the CD, or the CD's "
                      "folder again.\n"))
      << r.out;
  r = play(prepared);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "The copy of the game is not whole: " + gone.string() +
                       " is missing or damaged. Press Set Up in Corvane to copy the CD again.\n");
  // Given the same copy again, it is not "Already built": it is copied anew.
  r = prepare(prepared, game);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(r.out.ends_with("progress 1.00 Ready to play\n")) << r.out;
  EXPECT_TRUE(same_tree(prepared / "cd", game));
  EXPECT_EQ(play(prepared).code, 5);
  // A file cut to another size is no whole copy either.
  write_file(prepared / "cd" / "INTRO.EXE", read_file(game / "INTRO.EXE") + "x");
  EXPECT_EQ(play(prepared).code, 3);
}

namespace {

// A list in the program's own form, sealed with the checksum its writer
// computes.
std::string sealed_list(const std::string& body) { return vxl::seal_record("vexwold copy list 1", body); }

bool holds_set_aside(const fs::path& data, const std::string& name) {
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().filename().string().starts_with(name + ".damaged-")) return true;
  return false;
}

}  // namespace

// A list of the program's form that names only a part of a copy, or nothing,
// or not the game's PELLAM.EXE: a swap on it never puts a part of a copy in
// the place of the whole one, and a copy is never called whole by it.
TEST_F(SwapRecords, AListNamingPartOfACopyIsDamaged) {
  const std::string exe = "file 70000 PELLAM.EXE\n", intro = "file 5000 INTRO.EXE\n";
  const fs::path g = game;
  struct Case {
    const char* what;
    bool swap;  // a record of a swap to finish, else the list of the copy in use
    std::function<void(const fs::path& data)> plant;
  };
  const std::vector<Case> cases = {
      {"swap: a list naming one data file, cd.tmp holding it", true,
       [&](const fs::path& data) {
         write_file(data / "cd.tmp" / "DATA" / "SCENE1.PCX", read_file(g / "DATA" / "SCENE1.PCX"));
         write_file(data / "cd.swap", sealed_list("folder DATA\nfile 130000 DATA/SCENE1.PCX\n"));
       }},
      {"swap: a list naming PELLAM.EXE alone, cd.tmp holding more", true,
       [&](const fs::path& data) {
         write_file(data / "cd.tmp" / "PELLAM.EXE", read_file(g / "PELLAM.EXE"));
         write_file(data / "cd.tmp" / "INTRO.EXE", read_file(g / "INTRO.EXE"));
         write_file(data / "cd.swap", sealed_list(exe));
       }},
      {"swap: an empty list, cd.tmp an empty folder", true,
       [&](const fs::path& data) {
         fs::create_directories(data / "cd.tmp");
         write_file(data / "cd.swap", sealed_list(""));
       }},
      {"swap: an empty list, the copies already swapped", true,
       [&](const fs::path& data) { write_file(data / "cd.swap", sealed_list("")); }},
      {"list: empty, a file gone from the copy", false,
       [&](const fs::path& data) {
         write_file(data / "cd.list", sealed_list(""));
         fs::remove(data / "cd" / "DATA" / "SUB" / "TEXT.TXT");
       }},
      {"list: naming the two programs alone, a file gone from the copy", false,
       [&](const fs::path& data) {
         write_file(data / "cd.list", sealed_list(intro + exe));
         fs::remove(data / "cd" / "DATA" / "SUB" / "TEXT.TXT");
       }},
      {"list: all but PELLAM.EXE, PELLAM.EXE gone from the copy", false,
       [&](const fs::path& data) {
         const std::string text = *vxl::copy_list_text(g);
         std::string body = text.substr(text.find('\n') + 1);
         body.erase(body.find(exe), exe.size());
         write_file(data / "cd.list", sealed_list(body));
         fs::remove(data / "cd" / "PELLAM.EXE");
       }},
  };
  int failed = 0;
  for (const Case& c : cases) {
    bool ok = true;
    for (const bool by_play : {true, false}) {
      const fs::path data = planted_copy(by_play, c.plant);
      const std::string what = std::string(c.what) + (by_play ? " (--play)" : " (--prepare)");
      const Run r = by_play ? play(data) : prepare(data, std::nullopt);
      if (c.swap) {
        // The record is set aside, said so, and the whole copy goes on.
        const bool whole = is_real_folder(data / "cd") && same_tree(data / "cd", game);
        const bool ran =
            by_play ? r.code == 5 : r.code == 0 && r.out.ends_with("progress 1.00 Already built\n");
        const bool said = r.out.find((data / "cd.swap").string() + " does not describe") != std::string::npos &&
                          r.out.find("may be removed") != std::string::npos;
        EXPECT_TRUE(whole) << what;
        EXPECT_TRUE(ran) << what << ": exit " << r.code << "\n" << r.out;
        EXPECT_TRUE(said) << what << "\n" << r.out;
        ok = ok && whole && ran && said;
      } else {
        // Not whole: not played, not "Already built"; the CD given again
        // makes it whole.
        const bool refused = vxl::check_copy(data).kind != vxl::CopyCheck::Kind::Whole &&
                             (by_play ? r.code == 3 : r.code == 1 && r.out.find("\nwrong-input game ") != std::string::npos);
        EXPECT_TRUE(refused) << what << ": exit " << r.code << "\n" << r.out;
        ok = ok && refused;
        const Run again = prepare(data, game);
        EXPECT_EQ(again.code, 0) << what << "\n" << again.out;
        EXPECT_TRUE(same_tree(data / "cd", game)) << what;
        EXPECT_EQ(vxl::check_copy(data).kind, vxl::CopyCheck::Kind::Whole) << what;
      }
      EXPECT_FALSE(fs::exists(fs::symlink_status(data / "cd.swap"))) << what;
    }
    if (!ok) ++failed;
  }
  std::cout << failed << " of " << cases.size() << " lists naming part of a copy were taken as whole" << std::endl;
}

// Anything but a regular file at the name of a record (a folder, a link, a
// FIFO) is set aside with a line naming it and saying it may be removed; the
// data folder is never left stuck on it, and nothing outside it is touched.
TEST_F(SwapRecords, ARecordNameHoldingNoFileIsSetAside) {
  const fs::path out_dir = outside, newer_copy = newer;
  struct Case {
    const char* what;
    const char* record;
    bool by_play;  // --play looks at the copy's records, not at prepared.txt
    std::function<void(const fs::path& data)> plant;
  };
  const auto link_out = [&](const fs::path& data, const char* name) {
    fs::rename(data / name, out_dir / name);
    fs::create_symlink(out_dir / name, data / name);
  };
  const std::vector<Case> cases = {
      {"cd.list a folder", "cd.list", true,
       [&](const fs::path& data) {
         fs::remove(data / "cd.list");
         write_file(data / "cd.list" / "x", "");
       }},
      {"cd.list a folder, a swap to finish", "cd.list", true,
       [&](const fs::path& data) {
         fs::remove(data / "cd.list");
         write_file(data / "cd.list" / "x", "");
         fs::copy(newer_copy, data / "cd.tmp", fs::copy_options::recursive);
         plant_record(data, newer_copy);
       }},
      {"cd.list a link to a list", "cd.list", true, [&](const fs::path& data) { link_out(data, "cd.list"); }},
      {"cd.list a FIFO", "cd.list", true,
       [&](const fs::path& data) {
         fs::remove(data / "cd.list");
         ::mkfifo((data / "cd.list").c_str(), 0644);
       }},
      {"prepared.txt a folder", "prepared.txt", false,
       [&](const fs::path& data) {
         fs::remove(data / "prepared.txt");
         write_file(data / "prepared.txt" / "x", "");
       }},
      {"prepared.txt a link", "prepared.txt", false,
       [&](const fs::path& data) { link_out(data, "prepared.txt"); }},
      {"prepared.txt a FIFO", "prepared.txt", false,
       [&](const fs::path& data) {
         fs::remove(data / "prepared.txt");
         ::mkfifo((data / "prepared.txt").c_str(), 0644);
       }},
  };
  int failed = 0, stuck_cases = 0;
  for (const Case& c : cases) {
    bool ok = true, stuck = false;
    for (const bool by_play : {true, false}) {
      if (by_play && !c.by_play) continue;
      fs::remove_all(base / (by_play ? "played" : "prepared again"));
      for (const auto& e : fs::directory_iterator(outside))
        if (e.path() != newer) fs::remove_all(e.path());
      const fs::path data = planted_copy(by_play, c.plant);
      const auto before = snapshot(outside);
      const std::string what = std::string(c.what) + (by_play ? " (--play)" : " (--prepare)");
      const bool swapped = fs::exists(data / "cd.swap");
      const Run r = by_play ? play(data) : prepare(data, game);
      const fs::path record = data / c.record;
      struct stat st {};
      const bool gone_or_file = ::lstat(record.c_str(), &st) != 0 || S_ISREG(st.st_mode);
      const bool said = r.out.find(record.string() + " is not a file this program wrote") != std::string::npos &&
                        r.out.find("which may be removed") != std::string::npos;
      const bool ran = by_play ? r.code == (swapped ? 9 : 5) : r.code == 0;
      EXPECT_TRUE(gone_or_file) << what;
      EXPECT_TRUE(said) << what << "\n" << r.out;
      EXPECT_TRUE(ran) << what << ": exit " << r.code << "\n" << r.out;
      EXPECT_TRUE(holds_set_aside(data, c.record)) << what;
      EXPECT_EQ(snapshot(outside), before) << what;
      EXPECT_TRUE(same_tree(data / "cd", swapped ? newer : game)) << what;
      ok = ok && gone_or_file && said && ran;
      stuck = stuck || !ran;
      // Not stuck: the copy is prepared again, and then is "Already built"
      // with nothing more to say.
      EXPECT_EQ(prepare(data, game).code, 0) << what;
      EXPECT_EQ(prepare(data, game).out,
                "progress 0.00 Checking your copy of the game\n"
                "progress 1.00 Already built\n")
          << what;
    }
    if (!ok) ++failed;
    if (stuck) ++stuck_cases;
  }
  std::cout << failed << " of " << cases.size() << " records that were no files were not set aside, " << stuck_cases
            << " of them leaving the data folder stuck" << std::endl;
}

// A copy whose PELLAM.EXE is gone: both modes name the missing file.
TEST_F(SwapRecords, AGoneExecutableIsNamed) {
  const fs::path exe = prepared / "cd" / "PELLAM.EXE";
  fs::remove(exe);
  const Run played = play(prepared);
  EXPECT_EQ(played.code, 3);
  EXPECT_EQ(played.out, "The game is not set up: press Set Up in Corvane (" + exe.string() + " is missing).\n");
  const Run r = prepare(prepared, std::nullopt);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.ends_with("\nwrong-input game The game's files are needed to build it (" + exe.string() +
                              " is missing): pick your CD image (.iso), a .zip of the CD, or the CD's folder.\n"))
      << r.out;
}

// A file added to a copy since its list was made: the copy is not the one
// copied, and the added file is named.
TEST_F(SwapRecords, ACopyWithAFileAddedIsNotReady) {
  const fs::path added = prepared / "cd" / "DATA" / "ADDED.DAT";
  write_file(added, "x");
  const std::string said = "The copy of the game is not as it was copied: " + added.string() +
                           " is not in the list of its files (" + (prepared / "cd.list").string() + ").";
  const Run played = play(prepared);
  EXPECT_EQ(played.code, 3);
  EXPECT_EQ(played.out, said + " Press Set Up in Corvane to copy the CD again.\n");
  const Run r = prepare(prepared, std::nullopt);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.ends_with("\nwrong-input game " + said +
                              " Pick your CD image (.iso), a .zip of the CD, or the CD's folder again.\n"))
      << r.out;
}
