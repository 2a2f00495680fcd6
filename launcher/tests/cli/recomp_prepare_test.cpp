// --prepare and --play against a stand-in build script and engine in a
// scratch project, with a digest table made from the test's own game files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <thread>

#include "copie_swap.h"
#include "copie_test_util.h"
#include "scratch_files.h"
#include "plat_file.h"
#include "recomp_modes.h"

using namespace copie_test;

namespace {

std::string digest_of(const std::string& data) {
  std::vector<std::uint8_t> v(data.begin(), data.end());
  return vxr::digest_text(vxr::md5(v));
}

const char* const kBuildScript = R"SH(# stand-in: echoes its argument, prints lines, builds both engines
printf '%s' "$1" > build_arg.txt
n=$(cat lines 2>/dev/null || echo 3)
i=0
while [ "$i" -lt "$n" ]; do echo "compiling $i   "; echo; i=$((i+1)); done
echo "to stderr" >&2
[ -f fail ] && exit 1
[ -f fifo ] && mkfifo "$(dirname "$1")/prepared.txt"
[ -f folder ] && mkdir -p "$(dirname "$1")/prepared.txt/keep"
mkdir -p build build_es
cp engine.sh build/pellam && cp engine.sh build_es/pellam && chmod +x build/pellam build_es/pellam
)SH";

const char* const kEngine = R"SH(#!/bin/sh
printf '%s\n' "$@" > "$CORVANE_DATA/args.txt"
pwd > "$CORVANE_DATA/cwd.txt"
echo "engine error output" >&2
[ -f "$CORVANE_DATA/die" ] && kill -9 $$
exit "$(cat "$CORVANE_DATA/code" 2>/dev/null || echo 0)"
)SH";

class Modes : public ::testing::Test {
 protected:
  void SetUp() override {
    base = vxl_test::current_test_dir("modes");
    // Keep git (the build stamp) away from the repository around the scratch folder.
    ::setenv("GIT_CEILING_DIRECTORIES", base.c_str(), 1);
    project = base / "project";
    fs::create_directories(project / "runtime");
    write_file(project / "VERSION", "1.0\n");
    write_file(project / "build_zig.sh", kBuildScript);
    write_file(project / "engine.sh", kEngine);
    game = base / "it's the game";
    make_game(game);
    data = base / "data dir";
    fs::create_directories(data);
    table.pellam = {{{"fr", digest_of(read_file(game / "PELLAM.EXE"))},
                     {"en", std::string(32, '1')},
                     {"es", digest_of("spanish exe")},
                     {"pl", std::string(32, '2')},
                     {"de", std::string(32, '3')}}};
    table.intro_other = digest_of(read_file(game / "INTRO.EXE"));
    table.intro_de = std::string(32, '4');
  }
  void TearDown() override { fs::remove_all(base); }

  struct Run {
    int code;
    std::vector<std::string> lines;
  };
  Run prepare(const std::optional<fs::path>& g, std::chrono::milliseconds wait = vxl::kDataFolderWait) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    int code = vxl::prepare_game(project, data, g, f, table, wait);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    Run r{code, {}};
    std::size_t start = 0;
    while (start < s.size()) {
      std::size_t end = s.find('\n', start);
      r.lines.push_back(s.substr(start, end - start));
      start = end + 1;
    }
    return r;
  }

  fs::path base, project, game, data;
  vxr::KnownDigests table;
};

bool has_line(const std::vector<std::string>& lines, const std::string& prefix) {
  for (auto& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

TEST_F(Modes, PrepareFromAFolderThenAlreadyBuilt) {
  Run r = prepare(game);
  ASSERT_EQ(r.code, 0) << ::testing::PrintToString(r.lines);
  ASSERT_GE(r.lines.size(), 13u);
  EXPECT_EQ(r.lines[0], "progress 0.00 Checking your copy of the game");
  EXPECT_TRUE(r.lines[1].rfind("progress 0.02 Copying the game's files from your copy (", 0) == 0) << r.lines[1];
  std::vector<std::string> tail(r.lines.end() - 11, r.lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "progress 0.30 Recognizing the version of the game",
                      "progress 0.35 Translating and compiling the game (Français version), about a minute the first time",
                      "compiling 0", "progress 0.37 Translating and compiling the game",
                      "compiling 1", "progress 0.39 Translating and compiling the game",
                      "compiling 2", "progress 0.41 Translating and compiling the game",
                      "to stderr", "progress 0.43 Translating and compiling the game",
                      "progress 1.00 Ready to play"}));
  EXPECT_TRUE(same_tree(game, data / "cd"));
  EXPECT_FALSE(fs::exists(data / "cd.tmp"));
  EXPECT_EQ(read_file(project / "build_arg.txt"), (data / "cd").string());  // the quote survived the shell
  EXPECT_EQ(read_file(project / "build" / "version.txt"), "1.0\n");
  vxl::PreparedInfo info = vxl::parse_prepared(read_file(data / "prepared.txt"));
  EXPECT_EQ(info, (vxl::PreparedInfo{"1.0", "fr", vxl::source_fingerprint(game)}));
  EXPECT_EQ(info.source.rfind(fs::canonical(game).string() + "|70000|", 0), 0u) << info.source;

  r = prepare(game);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"progress 0.00 Checking your copy of the game",
                                               "progress 1.00 Already built"}));

  // The engine gone, the copy unchanged: cd is kept and only the build runs.
  fs::remove_all(project / "build");
  r = prepare(game);
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(has_line(r.lines, "progress 0.02 Copying"));
  EXPECT_EQ(r.lines.back(), "progress 1.00 Ready to play");

  // Same path, new modification time: copied again.
  fs::last_write_time(game / "PELLAM.EXE", fs::last_write_time(game / "PELLAM.EXE") - std::chrono::hours(1));
  r = prepare(game);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(has_line(r.lines, "progress 0.02 Copying"));

  // Without a game and with a new project version: rebuilt from cd, the
  // fingerprint kept.
  std::string before = read_file(data / "prepared.txt");
  write_file(project / "VERSION", "1.1\n");
  r = prepare(std::nullopt);
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(has_line(r.lines, "progress 0.02 Copying"));
  EXPECT_EQ(vxl::parse_prepared(read_file(data / "prepared.txt")).source, vxl::parse_prepared(before).source);
}

// prepared.txt as --prepare reads it: bytes that are not text and CRLF line
// ends are read; a carriage return ending the text, or a file past the cap
// of small files, makes it another build's.
TEST_F(Modes, PreparedFileAsRead) {
  ASSERT_EQ(prepare(game).code, 0);
  const vxl::PreparedInfo built = vxl::parse_prepared(read_file(data / "prepared.txt"));
  const std::string lines =
      "release=" + built.release + "\r\nlang=" + built.lang + "\r\nsource=" + built.source;
  const std::string pad = "#" + std::string(vxl::kSmallFileCap, 'x');
  const std::pair<std::string, bool> cases[] = {
      {lines + "\r\n", true},
      {"# caf\xE9\n" + lines, true},
      {lines + "\r", false},
      {lines + "\n" + pad.substr(0, vxl::kSmallFileCap - lines.size() - 2) + "\n", true},
      {lines + "\n" + pad.substr(0, vxl::kSmallFileCap - lines.size() - 1) + "\n", false},
  };
  for (const auto& [text, already] : cases) {
    write_file(data / "prepared.txt", text);
    const Run r = prepare(game);
    ASSERT_EQ(r.code, 0) << text.substr(0, 80);
    EXPECT_EQ(r.lines.back(), already ? "progress 1.00 Already built" : "progress 1.00 Ready to play")
        << text.substr(0, 80);
  }
}

TEST_F(Modes, PrepareFromIsoAndZipMadeByTools) {
  ASSERT_EQ(run({"xorriso", "-as", "mkisofs", "-o", (base / "cd.iso").string(), game.string()}), 0);
  ASSERT_EQ(run({"zip", "-q", "-r", (base / "cd.zip").string(), "."}, game), 0);
  for (const char* name : {"cd.iso", "cd.zip"}) {
    fs::remove_all(data);
    Run r = prepare(base / name);
    ASSERT_EQ(r.code, 0) << name << ::testing::PrintToString(r.lines);
    EXPECT_EQ(r.lines.back(), "progress 1.00 Ready to play");
    EXPECT_TRUE(same_tree(game, data / "cd")) << name;
  }
}

TEST_F(Modes, PrepareFailures) {
  const std::string kNeither =
      "wrong-input game This file is neither a CD image (.iso) nor a .zip. Give the .iso of the CD, a .zip of the "
      "CD, or the CD's folder.";
  ASSERT_EQ(::mkfifo((base / "cd.fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (base / "cd.sock").string();
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  write_file(base / "spanish" / "PELLAM.EXE", "spanish exe");
  write_file(base / "spanish" / "INTRO.EXE", "not the intro");
  write_file(base / "unknown" / "PELLAM.EXE", "who knows");
  write_file(base / "no-game.zip", build_zip({{"README.TXT", "hello"}}));
  write_file(base / "locked.zip", build_zip({{"PELLAM.EXE", "x", 8, 1}}));
  write_file(base / "forged.zip",
             build_zip({{"PELLAM.EXE", "x"}, {"X\nprogress 1.00 Ready to play", "y", 8, 0, -1, 1}}));
  struct Case {
    std::string what;
    std::optional<fs::path> game;
    std::string last_line;
  } cases[] = {
      {"missing", base / "gone", "wrong-input game This file or folder doesn't exist anymore: " + (base / "gone").string()},
      {"unknown", base / "unknown",
       "wrong-input game This PELLAM.EXE is not a known version of the game (MD5 " + digest_of("who knows") +
           "). Known: the French, English, German, Spanish and Polish CDs."},
      {"mismatch", base / "spanish",
       "wrong-input game INTRO.EXE doesn't match PELLAM.EXE in this copy: the CD's files are mixed or damaged."},
      {"nothing", std::nullopt,
       "wrong-input game The game's files are needed to build it: pick your CD image (.iso), a .zip of the CD, or "
       "the CD's folder."},
      {"zip without game", base / "no-game.zip",
       "wrong-input game This .zip has no PELLAM.EXE: it is not a copy of the Oss Pellam in Vexwold CD."},
      {"encrypted", base / "locked.zip",
       "Could not copy the game's files from your copy: encrypted .zip archives are not supported"},
      {"forged line", base / "forged.zip",
       "Could not copy the game's files from your copy: damaged .zip archive: X progress 1.00 Ready to play fails "
       "its checksum"},
      {"data inside", game, ""},
      // Neither a regular file nor a folder: refused before it is opened (a
      // FIFO used to wait for a writer for ever).
      {"fifo", base / "cd.fifo", kNeither},
      {"socket", base / "cd.sock", kNeither},
      {"device", fs::path("/dev/null"), kNeither},
  };
  for (const auto& c : cases) {
    fs::remove_all(data);
    fs::path saved_data = data;
    if (c.what == "data inside") data = game / "sub" / "data";
    write_file(data / "prepared.txt", "release=0\nlang=fr\nsource=\n");
    Run r = prepare(c.game);
    EXPECT_EQ(r.code, 1) << c.what;
    if (c.last_line.empty())
      EXPECT_EQ(r.lines.back().rfind("wrong-input game The data folder lies inside the copy of the game", 0), 0u)
          << r.lines.back();
    else
      EXPECT_EQ(r.lines.back(), c.last_line) << c.what;
    EXPECT_FALSE(fs::exists(data / "cd.tmp")) << c.what;
    EXPECT_FALSE(fs::exists(data / "prepared.txt")) << c.what;
    data = saved_data;
  }
  ::close(sock);
}

TEST_F(Modes, BuildOutputAndFailure) {
  write_file(project / "lines", "40");
  Run r = prepare(game);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.lines[r.lines.size() - 2], "progress 0.95 Translating and compiling the game");
  EXPECT_TRUE(has_line(r.lines, "to stderr"));  // the script's error output is on the pipe too
  EXPECT_FALSE(has_line(r.lines, "compiling 0 "));  // trailing blanks removed

  write_file(project / "fail", "");
  write_file(project / "VERSION", "2.0\n");
  fs::remove_all(project / "build");
  r = prepare(game);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.lines.back(),
            "The game could not be built. The full log (Open Full Log) has the details; please send it with a bug "
            "report.");
  EXPECT_FALSE(fs::exists(data / "prepared.txt"));
}

// What the file system said when prepared.txt cannot be written: a folder
// that the build left in its place. The next run sets it aside and is not
// stuck on it. A FIFO that the build left there is replaced by the file,
// never opened (opening it for writing used to wait for a reader for ever).
TEST_F(Modes, PreparedTxtFailureGivesTheRealCause) {
  write_file(project / "folder", "");
  Run r = prepare(game);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.lines.back(), "Could not write " + (data / "prepared.txt").string() + ": Is a directory");
  fs::remove(project / "folder");
  r = prepare(game);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.lines.at(1).rfind((data / "prepared.txt").string() + " is not a file this program wrote", 0), 0u)
      << r.lines.at(1);
  EXPECT_EQ(r.lines.back(), "progress 1.00 Ready to play");

  fs::remove_all(data / "prepared.txt");
  write_file(project / "fifo", "");
  r = prepare(game);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.lines.back(), "progress 1.00 Ready to play");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "prepared.txt")));
  EXPECT_EQ(vxl::parse_prepared(read_file(data / "prepared.txt")).lang, "fr");
}

TEST_F(Modes, PlayStartsTheEngine) {
  // Not set up, then set up but not built.
  EXPECT_EQ(vxl::play_game(project, data, {}, table), 3);
  write_file(data / "cd" / "pellam.exe", "spanish exe");
  EXPECT_EQ(vxl::play_game(project, data, {}, table), 3);

  ASSERT_EQ(run({"sh", "build_zig.sh", "x"}, project), 0);
  write_file(data / "code", "7");
  write_file(data / "logs" / "pellam.log", "previous run\n");
  EXPECT_EQ(vxl::play_game(project, data, {"--extra", "two words"}, table), 7);
  const std::string cd = (data / "cd").string();
  EXPECT_EQ(read_file(data / "args.txt"),
            "--cd\n" + cd + "\n--exe\n" + cd + "/pellam.exe\n--hd\n" + cd + "\n--root\n" + data.string() +
                "\n--saves\n" + (data / "saves_es").string() + "\n--config\n" + (data / "settings.ini").string() +
                "\n--son\n--extra\ntwo words\n");
  EXPECT_EQ(read_file(data / "cwd.txt"), project.string() + "\n");
  EXPECT_TRUE(fs::is_directory(data / "saves_es"));
  EXPECT_EQ(read_file(data / "logs" / "pellam.log"), "engine error output\n");
  EXPECT_EQ(read_file(data / "logs" / "pellam.1.log"), "previous run\n");

  write_file(data / "die", "");
  EXPECT_EQ(vxl::play_game(project, data, {}, table), 1);

  // An engine that cannot start: the system's error text alone after the
  // engine's path.
  fs::permissions(project / "build_es" / "pellam", fs::perms::owner_read | fs::perms::owner_write);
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
  EXPECT_EQ(code, 1);
  EXPECT_EQ(read_file(err_file),
            "Could not start " + (project / "build_es" / "pellam").string() + ": Permission denied\n");
}

// What a --prepare killed while it replaced the copy can leave, the record of
// the swap among it: the next --play or --prepare first ends on one whole
// copy (the new one once it was recorded whole, the old one when the new one
// is gone) and leaves nothing beside it. A partial cd.tmp without a record is
// never taken for a copy.
TEST_F(Modes, AnUnfinishedSwapIsFinishedFirst) {
  const fs::path newer = base / "newer";
  fs::copy(game, newer, fs::copy_options::recursive);
  write_file(newer / "DATA" / "NEW.DAT", "new");
  const fs::path half = base / "half";
  write_file(half / "PELLAM.EXE", read_file(game / "PELLAM.EXE"));
  const std::string kRecord = "cd.swap";
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, fs::path>> left;  // entry of the data folder, copied from
    bool record;
    fs::path ends_on;
  } cases[] = {
      {"recorded, nothing moved yet", {{"cd", game}, {"cd.tmp", newer}}, true, newer},
      {"old copy moved aside", {{"cd.old", game}, {"cd.tmp", newer}}, true, newer},
      {"new copy in, old one half removed", {{"cd", newer}, {"cd.old", half}}, true, newer},
      {"only the record left", {{"cd", newer}}, true, newer},
      {"new copy gone, old one aside", {{"cd.old", game}}, true, game},
      {"import cut short", {{"cd", game}, {"cd.tmp", half}}, false, game},
  };
  ASSERT_EQ(run({"sh", "build_zig.sh", "x"}, project), 0);
  for (const auto& c : cases) {
    for (const bool play : {true, false}) {
      fs::remove_all(data);
      fs::create_directories(data);
      for (const auto& [name, from] : c.left) fs::copy(from, data / name, fs::copy_options::recursive);
      // The list of the copy prepared before, and the record of the new one.
      write_file(data / "cd.list", *vxl::copy_list_text(game));
      if (c.record) write_file(data / kRecord, *vxl::copy_list_text(newer));
      const std::string what = c.what + (play ? " (--play)" : " (--prepare)");
      if (play) {
        EXPECT_EQ(vxl::play_game(project, data, {}, table), 0) << what;
        EXPECT_FALSE(fs::exists(data / kRecord)) << what;
      } else {
        const Run r = prepare(std::nullopt);
        EXPECT_EQ(r.code, 0) << what << ::testing::PrintToString(r.lines);
        EXPECT_EQ(r.lines.back(), "progress 1.00 Ready to play") << what;
        EXPECT_FALSE(fs::exists(data / "cd.tmp")) << what;
        EXPECT_FALSE(fs::exists(data / kRecord)) << what;
      }
      EXPECT_TRUE(same_tree(data / "cd", c.ends_on)) << what;
      EXPECT_FALSE(fs::exists(data / "cd.old")) << what;
    }
  }
}

// A copy whose files no longer give the version it was built for is never
// "Already built": given the copy again, it is copied anew; without it, the
// copy is recognised again and refused.
TEST_F(Modes, ADamagedCopyIsNeverAlreadyBuilt) {
  ASSERT_EQ(prepare(game).code, 0);
  write_file(data / "cd" / "PELLAM.EXE", "damaged");
  Run r = prepare(game);
  EXPECT_EQ(r.code, 0) << ::testing::PrintToString(r.lines);
  EXPECT_TRUE(has_line(r.lines, "progress 0.02 Copying"));
  EXPECT_EQ(r.lines.back(), "progress 1.00 Ready to play");
  EXPECT_TRUE(same_tree(game, data / "cd"));

  fs::remove(data / "cd" / "INTRO.EXE");
  write_file(data / "cd" / "INTRO.EXE", "not the intro");
  r = prepare(std::nullopt);
  EXPECT_EQ(r.code, 1) << ::testing::PrintToString(r.lines);
  EXPECT_EQ(r.lines.back(),
            "wrong-input game INTRO.EXE doesn't match PELLAM.EXE in this copy: the CD's files are mixed or damaged.");
}

// Another launcher holds the data folder's lock (a --prepare at work): a
// --prepare waits for it, says so once, and gives up past its limit without
// touching the folder, not even a cd.tmp that the other may be filling;
// --play gives up alike (3: not ready) and starts nothing. Once the other
// ends, the waiting run takes its turn, and only then clears the cd.tmp a
// killed run left.
TEST_F(Modes, ADataFolderInUseIsWaitedForOrRefused) {
  using namespace std::chrono_literals;
  ASSERT_EQ(prepare(game).code, 0);
  write_file(data / "cd.tmp" / "PELLAM.EXE", "half");
  const std::set<std::string> before = names_in(data);
  const std::string prepared = read_file(data / "prepared.txt");
  const std::string waiting = "progress 0.00 Waiting for another preparation of the game in this data folder to end";
  {
    const vxl::FolderLock other(data);
    const Run r = prepare(game, 150ms);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"progress 0.00 Checking your copy of the game", waiting,
                                                 "Another launcher is still preparing the game in " + data.string() +
                                                     ": try again once it has finished."}));
    EXPECT_EQ(names_in(data), before);
    EXPECT_EQ(read_file(data / "prepared.txt"), prepared);
    EXPECT_EQ(read_file(data / "cd.tmp" / "PELLAM.EXE"), "half");

    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* err = open_memstream(&buf, &len);
    const int code = vxl::play_game(project, data, {}, table, 150ms, err);
    std::fclose(err);
    const std::string said(buf, len);
    std::free(buf);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(said, "Another launcher is preparing the game in " + data.string() +
                        ": waiting for it to finish.\nThe game in " + data.string() +
                        " is still being prepared by another launcher: try again once it has finished.\n");
    EXPECT_FALSE(fs::exists(data / "args.txt"));
  }

  std::optional<vxl::FolderLock> other(std::in_place, data);
  std::thread ends([&] {
    std::this_thread::sleep_for(300ms);
    other.reset();
  });
  const Run r = prepare(game, 60s);
  ends.join();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"progress 0.00 Checking your copy of the game", waiting,
                                               "progress 1.00 Already built"}));
  EXPECT_FALSE(fs::exists(data / "cd.tmp"));
}
