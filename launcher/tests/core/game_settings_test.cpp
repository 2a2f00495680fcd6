// settings.ini: reading rules, and rewrites that change only the changed
// keys and keep every other byte of the player's file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>

#include "plat_file.h"
#include "scratch_files.h"
#include "settings_game.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

GameSettings parse(const std::string& text) { return parse_game_settings(text, default_game_settings(false)); }

class GameSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vxl_test::current_test_dir("game_settings");
    file_ = dir_ / "settings.ini";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  std::string read() {
    std::ifstream in(file_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Saves `change` applied to the record read from the file.
  template <class F>
  std::optional<vxl::SystemWhy> save_change(F change) {
    const GameSettings before = load_game_settings_from(file_, false);
    GameSettings now = before;
    change(now);
    return save_game_settings_to(file_, now, before);
  }
  fs::path dir_, file_;
};

}  // namespace

TEST(GameSettingsRead, LineParser) {
  EXPECT_TRUE(std::holds_alternative<IniOther>(parse_ini_line("  ")));
  EXPECT_TRUE(std::holds_alternative<IniOther>(parse_ini_line("  # a=b")));
  EXPECT_TRUE(std::holds_alternative<IniOther>(parse_ini_line("; a=b")));
  EXPECT_TRUE(std::holds_alternative<IniOther>(parse_ini_line("no equals")));
  EXPECT_EQ(std::get<IniSection>(parse_ini_line(" [ DisPlay ] ")).name, "display");
  // Starts with "[" but does not end with "]": a key line when it has "=".
  auto kv = std::get<IniKeyValue>(parse_ini_line("[x=1"));
  EXPECT_EQ(kv.key, "[x");
  kv = std::get<IniKeyValue>(parse_ini_line("\xc2\xa0 Key = a=b \xe3\x80\x80"));  // NBSP, ideographic space
  EXPECT_EQ(kv.key, "Key");
  EXPECT_EQ(kv.value, "a=b");
}

TEST(GameSettingsRead, FlagsEnumsAndNumbers) {
  struct Case {
    const char* line;
    std::function<bool(const GameSettings&)> check;
  } cases[] = {
      {"vsync=ON", [](auto& s) { return s.vsync; }},
      {"vsync=True", [](auto& s) { return s.vsync; }},
      {"aspect_43=off", [](auto& s) { return !s.aspect_43; }},
      {"aspect_43=yes", [](auto& s) { return s.aspect_43; }},  // invalid: unchanged
      {"filter=XBR", [](auto& s) { return s.filter == DisplayFilter::Xbr; }},
      {"filter=sharp", [](auto& s) { return s.filter == DisplayFilter::Nearest; }},
      {"window_scale=0", [](auto& s) { return s.window_scale == 1; }},
      {"window_scale=40", [](auto& s) { return s.window_scale == 16; }},
      {"window_scale=+5", [](auto& s) { return s.window_scale == 5; }},
      {"window_width=20000", [](auto& s) { return s.window_width == 16384; }},
      {"window_height=4294967296", [](auto& s) { return s.window_height == 0; }},  // overflow: unchanged
      {"window_scale=2x", [](auto& s) { return s.window_scale == 3; }},
      {"window_scale=+", [](auto& s) { return s.window_scale == 3; }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.check(parse(std::string("[display]\n") + c.line))) << c.line;

  const auto audio = parse("[audio]\nmusic_volume=250\nsfx_volume=-5\nvoice_volume=+30\nmaster_volume= 7 \n");
  EXPECT_EQ(audio.music_volume, 100u);
  EXPECT_EQ(audio.sfx_volume, 100u);
  EXPECT_EQ(audio.voice_volume, 30u);
  EXPECT_EQ(audio.master_volume, 7u);

  EXPECT_EQ(parse("[game]\nwalk_speed=Faster").walk_speed, WalkSpeed::Faster);
  EXPECT_EQ(parse("[game]\nwalk_speed=run").walk_speed, WalkSpeed::Normal);
}

TEST(GameSettingsRead, SectionsKeysAndLaterLines) {
  // Section names ignore case, keys do not; keys outside their section,
  // before any header or in unknown sections are ignored; the last line wins.
  const auto s = parse(
      "vsync=1\n"
      "[Display]\n"
      "FullScreen=1\n"
      "hd_pack=0\n"
      "[audio]\n"
      "vsync=1\n"
      "[other]\n"
      "hotspots=0\n"
      "[DISPLAY]\n"
      "hd_pack=1\n"
      "hd_pack=0\n"
      "[mods]\n"
      "dir = my mods \n"
      "disabled= a , ,b,\n");
  EXPECT_FALSE(s.fullscreen);
  EXPECT_FALSE(s.vsync);
  EXPECT_TRUE(s.hotspots);
  EXPECT_FALSE(s.hd_pack);
  EXPECT_EQ(s.dir, "my mods");
  EXPECT_EQ(s.disabled, (std::vector<std::string>{"a", "b"}));
}

TEST(GameSettingsRead, CrLfReadsLikeLf) {
  EXPECT_EQ(parse("[display]\r\nvsync=1\r\nfilter=crt\r\n"), parse("[display]\nvsync=1\nfilter=crt\n"));
  EXPECT_TRUE(parse("[display]\r\nvsync=1\r\n").vsync);
}

// The file's line rules: lines end at a line feed, a carriage return is
// dropped at a line's end; lines, keys, values and section names lose
// Unicode white space at both ends; "#" or ";" first makes a comment; only
// "[...]" is a header; the first "=" splits.
TEST(GameSettingsRead, LineRules) {
  struct Case {
    const char* text;
    std::function<bool(const GameSettings&)> check;
  } cases[] = {
      // Blank lines, white space of every kind around lines, keys, values
      // and inside the brackets (no-break, ideographic, next-line, tab).
      {"\n \t\n[display]\n\n\xC2\xA0vsync\xE3\x80\x80=\tON\xC2\x85\n\n", [](auto& s) { return s.vsync; }},
      {"[\xC2\xA0 Display\t]\nvsync=1", [](auto& s) { return s.vsync; }},
      {"\xE3\x80\x80[display]\xE3\x80\x80\nvsync=1", [](auto& s) { return s.vsync; }},
      // Comments start a line, after blanks; text after a value is the value's.
      {"[display]\n # vsync=1\n\t;vsync=1\n\xC2\xA0#vsync=1", [](auto& s) { return !s.vsync; }},
      {"[display]\nvsync=1 ; note", [](auto& s) { return !s.vsync; }},
      {"[mods]\ndir=a # b", [](auto& s) { return s.dir == "a # b"; }},
      // Only "[...]" is a header: after "[audio" or "[audio] x" the section goes on.
      {"[display]\n[audio\nvsync=1", [](auto& s) { return s.vsync; }},
      {"[display]\n[audio] x\nvsync=1", [](auto& s) { return s.vsync; }},
      {"[display]\n[]\nvsync=1", [](auto& s) { return !s.vsync; }},
      {"[display]\n[display=1]\nvsync=1", [](auto& s) { return !s.vsync; }},  // a header
      // No "=": skipped. "=" inside a value; empty keys and values.
      {"[display]\nvsync 1\nvsync", [](auto& s) { return !s.vsync; }},
      {"[mods]\ndir==a=b=", [](auto& s) { return s.dir == "=a=b="; }},
      {"[display]\n=1\n = 1", [](auto& s) { return s == default_game_settings(false); }},
      {"[mods]\ndir=a\ndir=", [](auto& s) { return s.dir.empty(); }},
      {"[display]\nvsync=1\nvsync=", [](auto& s) { return s.vsync; }},  // no flag: unchanged
      {"[display]\nvsync=1\nwhatever=0\n[whatever]\nvsync=0", [](auto& s) { return s.vsync; }},
      // A carriage return alone ends no line; one ends the last line.
      {"[display]\nvsync=1\rfullscreen=1", [](auto& s) { return !s.vsync && !s.fullscreen; }},
      {"[display]\nvsync=1\r", [](auto& s) { return s.vsync; }},
      {"[display]\r\r\nvsync=1\r\r\n", [](auto& s) { return s.vsync; }},
      // A byte order mark hides the first header.
      {"\xEF\xBB\xBF[display]\nvsync=1", [](auto& s) { return !s.vsync; }},
      {"\xEF\xBB\xBF\n[display]\nvsync=1", [](auto& s) { return s.vsync; }},
      // Bytes that are not text are kept (the file is refused whole before).
      {"[mods]\ndir=caf\xE9\xA0", [](auto& s) { return s.dir == "caf\xE9\xA0"; }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.check(parse(c.text))) << c.text;
}

// The lines the writer keeps: a line feed ends one, a carriage return just
// before it or at the end of the text is dropped, an empty last piece is no
// line.
TEST(GameSettingsRead, SplitLines) {
  using Lines = std::vector<std::string>;
  const std::pair<std::string, Lines> cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"\n", {""}},
      {"\r", {""}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb\r", {"a", "b"}},
      {"a\r\r\n", {"a\r"}},
      {"a\rb\n", {"a\rb"}},
      {" a \n\t\n", {" a ", "\t"}},
      {"\xEF\xBB\xBFx\n\xE9", {"\xEF\xBB\xBFx", "\xE9"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(split_ini_lines(text), lines) << text;
}

TEST(GameSettingsRead, SteamDeckDefaults) {
  const auto deck = default_game_settings(true);
  EXPECT_TRUE(deck.fullscreen);
  EXPECT_EQ(deck.filter, DisplayFilter::Smooth);
  const auto pc = default_game_settings(false);
  EXPECT_FALSE(pc.fullscreen);
  EXPECT_EQ(pc.filter, DisplayFilter::Nearest);
  GameSettings other = deck;
  other.fullscreen = pc.fullscreen;
  other.filter = pc.filter;
  EXPECT_EQ(other, pc);  // nothing else depends on it

  setenv("SteamDeck", "1", 1);
  EXPECT_TRUE(is_steam_deck());
  unsetenv("SteamDeck");
}

// SteamDeck exactly "1" decides; any other value, or none, leaves it to the
// board's vendor.
TEST(GameSettingsRead, SteamDeckFromTheVariableElseTheBoard) {
  const fs::path dir = fs::path(VXR_TEST_TMP) / "steam_deck";
  fs::create_directories(dir);
  const fs::path valve = dir / "valve", other = dir / "other", absent = dir / "absent";
  std::ofstream(valve) << "Valve\n";
  std::ofstream(other) << "Dell Inc.\n";
  const struct {
    std::optional<std::string> variable;
    fs::path board;
    bool deck;
  } cases[] = {
      {"1", absent, true},         {"1", other, true},    {"0", valve, true},     {"", valve, true},
      {std::nullopt, valve, true}, {"yes", other, false}, {"0", absent, false}, {std::nullopt, other, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_steam_deck_from(c.variable, c.board), c.deck)
        << c.variable.value_or("(unset)") << " " << c.board.filename();
  }
  fs::remove_all(dir);
}

TEST(GameSettingsItems, TwentyFourInFileOrderAndChangedOnes) {
  GameSettings s = default_game_settings(false);
  s.disabled = {"a", "b c"};
  s.filter = DisplayFilter::Xbr;
  const auto items = game_settings_items(s);
  ASSERT_EQ(items.size(), 24u);
  EXPECT_EQ(items.front(), (SettingsItem{"display", "fullscreen", "0"}));
  EXPECT_EQ(items[4], (SettingsItem{"display", "filter", "xbr"}));
  EXPECT_EQ(items[19], (SettingsItem{"game", "walk_speed", "normal"}));
  EXPECT_EQ(items.back(), (SettingsItem{"mods", "disabled", "a,b c"}));

  GameSettings t = s;
  t.vsync = true;
  t.music_volume = 5;
  const auto changed = changed_items(game_settings_items(t), items);
  EXPECT_EQ(changed, (std::vector<SettingsItem>{{"display", "vsync", "1"}, {"audio", "music_volume", "5"}}));
  EXPECT_TRUE(changed_items(items, items).empty());
}

TEST_F(GameSettingsFile, RoundTripKeepsEveryOtherByte) {
  const std::string original =
      "# Vexwold settings\n"
      "\n"
      "[display]\n"
      "fullscreen = 0\n"
      "  vsync   =   0   ; old\n"
      "custom_key=kept as is\n"
      "; comment inside\n"
      "\n"
      "[engine]\n"
      "something=else\n"
      "   \n"
      "[audio]\n"
      "music_volume=80\n";
  write(original);
  ASSERT_FALSE(save_change([](GameSettings& s) { s.music_volume = 55; }));
  std::string expected = original;
  expected.replace(expected.find("music_volume=80"), 15, "music_volume=55");
  EXPECT_EQ(read(), expected);

  // The replaced line loses its old spacing and trailing text.
  ASSERT_FALSE(save_change([](GameSettings& s) { s.vsync = true; }));
  expected.replace(expected.find("  vsync   =   0   ; old"), 23, "vsync=1");
  EXPECT_EQ(read(), expected);
}

TEST_F(GameSettingsFile, InsertsAfterTheSectionsLastNonBlankLine) {
  write("[display]\nfullscreen=0\n\n\n[audio]\nmusic_volume=80\n");
  ASSERT_FALSE(save_change([](GameSettings& s) { s.vsync = true; }));
  EXPECT_EQ(read(), "[display]\nfullscreen=0\nvsync=1\n\n\n[audio]\nmusic_volume=80\n");

  // Last section: inserted before the trailing blank lines at the end.
  write("[audio]\nmusic_volume=80\n\n");
  ASSERT_FALSE(save_change([](GameSettings& s) { s.sfx_volume = 9; }));
  EXPECT_EQ(read(), "[audio]\nmusic_volume=80\nsfx_volume=9\n\n");

  // A header followed only by blank lines: right below the header.
  write("[game]\n\n\n[debug]\n");
  ASSERT_FALSE(save_change([](GameSettings& s) { s.autosave = false; }));
  EXPECT_EQ(read(), "[game]\nautosave=0\n\n\n[debug]\n");
}

TEST_F(GameSettingsFile, MixedCaseSectionGetsTheExactKey) {
  write("[Display]\nFullScreen=1\n");
  const auto read_back = load_game_settings_from(file_, false);
  EXPECT_FALSE(read_back.fullscreen);
  ASSERT_FALSE(save_change([](GameSettings& s) { s.fullscreen = true; }));
  EXPECT_EQ(read(), "[Display]\nFullScreen=1\nfullscreen=1\n");
}

// The writer changes the line the reader uses (the last one of the key, in
// whichever block of the section); a new key goes into the first block.
TEST_F(GameSettingsFile, RepeatedKeysAndSectionsChangeTheLineTheReaderUses) {
  const struct {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"key in the second block", "[audio]\nmaster_volume=50\n[game]\nautosave=1\n[audio]\nmusic_volume=10\n",
       "[audio]\nmaster_volume=50\n[game]\nautosave=1\n[audio]\nmusic_volume=20\n"},
      {"key twice in one block", "[audio]\nmusic_volume=10\nmusic_volume=30\n",
       "[audio]\nmusic_volume=10\nmusic_volume=20\n"},
      {"key in both blocks", "[audio]\nmusic_volume=10\n[game]\n[audio]\nmusic_volume=30\n",
       "[audio]\nmusic_volume=10\n[game]\n[audio]\nmusic_volume=20\n"},
      {"later line unreadable", "[audio]\nmusic_volume=30\nmusic_volume=loud\n",
       "[audio]\nmusic_volume=30\nmusic_volume=20\n"},
      {"key in neither block", "[audio]\nmaster_volume=50\n\n[game]\nautosave=1\n[audio]\nsfx_volume=10\n",
       "[audio]\nmaster_volume=50\nmusic_volume=20\n\n[game]\nautosave=1\n[audio]\nsfx_volume=10\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.before);
    ASSERT_FALSE(save_change([](GameSettings& s) { s.music_volume = 20; }));
    EXPECT_EQ(read(), c.after);
    EXPECT_EQ(load_game_settings_from(file_, false).music_volume, 20u);
  }
}

TEST_F(GameSettingsFile, AppendsMissingSections) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "[display]\nvsync=1\n\n[audio]\nsfx_volume=9\n"},
      {"[game]\nautosave=1\n", "[game]\nautosave=1\n\n[display]\nvsync=1\n\n[audio]\nsfx_volume=9\n"},
      {"[game]\nautosave=1\n\n", "[game]\nautosave=1\n\n[display]\nvsync=1\n\n[audio]\nsfx_volume=9\n"},
      {"# only a comment", "# only a comment\n\n[display]\nvsync=1\n\n[audio]\nsfx_volume=9\n"},
  };
  for (const auto& c : cases) {
    write(c.before);
    ASSERT_FALSE(save_change([](GameSettings& s) {
      s.vsync = true;
      s.sfx_volume = 9;
    }));
    EXPECT_EQ(read(), c.after) << "from: " << c.before;
  }
  // A missing file, in a missing folder.
  file_ = dir_ / "new" / "deeper" / "settings.ini";
  ASSERT_FALSE(save_change([](GameSettings& s) { s.vsync = true; }));
  EXPECT_EQ(read(), "[display]\nvsync=1\n");
}

TEST_F(GameSettingsFile, NothingChangedLeavesTheFileAlone) {
  write("[display]\nvsync=1\n");  // differs from the records, which are equal
  const auto s = default_game_settings(false);
  EXPECT_FALSE(save_game_settings_to(file_, s, s));
  EXPECT_EQ(read(), "[display]\nvsync=1\n");
}

// The window's thread only tries the folder's lock: while another holder
// keeps it, nothing is written and the caller learns it may try again;
// once free, the same change is written.
TEST_F(GameSettingsFile, AFolderHeldElsewhereIsNotWaitedForByTheWindow) {
  write("[display]\nvsync=0\n");
  const GameSettings before = load_game_settings_from(file_, false);
  GameSettings now = before;
  now.vsync = true;
  bool busy = false;
  {
    const FolderLock other(dir_);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(save_game_settings_to(file_, now, before, &busy));
    // Generous: only a wait for the holder would take this long.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(busy);
    EXPECT_EQ(read(), "[display]\nvsync=0\n");
  }
  busy = false;
  EXPECT_FALSE(save_game_settings_to(file_, now, before, &busy));
  EXPECT_FALSE(busy);
  EXPECT_EQ(read(), "[display]\nvsync=1\n");
}

TEST_F(GameSettingsFile, CrLfFileIsWrittenBackWithLf) {
  write("[display]\r\nvsync=0\r\n# note\r\n");
  ASSERT_FALSE(save_change([](GameSettings& s) { s.vsync = true; }));
  EXPECT_EQ(read(), "[display]\nvsync=1\n# note\n");
}

// What a rewrite keeps of lines the reader skips or reads otherwise.
TEST_F(GameSettingsFile, RewriteKeepsWhatTheReaderSkips) {
  struct Case {
    const char* before;
    const char* after;  // once vsync is on
  } cases[] = {
      // The last line without a line feed gets one.
      {"[display]\nvsync=0", "[display]\nvsync=1\n"},
      // A header behind a byte order mark is none: a new section is added.
      {"\xEF\xBB\xBF[display]\nvsync=0\n", "\xEF\xBB\xBF[display]\nvsync=0\n\n[display]\nvsync=1\n"},
      // White space around a header, a key; commented lines are kept.
      {"\xC2\xA0[ display ]\t\n#vsync=0\n vsync\xE3\x80\x80= 0\n",
       "\xC2\xA0[ display ]\t\n#vsync=0\nvsync=1\n"},
      // An unclosed bracket is no header: the key below it is the section's.
      {"[display]\n[audio\nvsync=0\n", "[display]\n[audio\nvsync=1\n"},
      // A new key goes before blank lines, white space of any kind.
      {"[display]\nfullscreen=0\n\xC2\xA0\n\t\n[audio]\n",
       "[display]\nfullscreen=0\nvsync=1\n\xC2\xA0\n\t\n[audio]\n"},
      // A carriage return inside a line is kept, one at the end dropped.
      {"[display]\nx=a\rb\r\nvsync=0\r", "[display]\nx=a\rb\nvsync=1\n"},
      // Unknown keys and sections stay; a key of another section is not it.
      {"[audio]\nvsync=0\n[x]\ny=1\n", "[audio]\nvsync=0\n[x]\ny=1\n\n[display]\nvsync=1\n"},
  };
  for (const auto& c : cases) {
    write(c.before);
    GameSettings before = default_game_settings(false), now = before;
    now.vsync = true;
    ASSERT_FALSE(save_game_settings_to(file_, now, before)) << c.before;
    EXPECT_EQ(read(), c.after) << c.before;
  }
}

// A file past the cap of small files reads as none and is never rewritten.
TEST_F(GameSettingsFile, FileAtAndPastTheCap) {
  const std::string head = "[display]\nvsync=1\n#";
  write(head + std::string(kSmallFileCap - head.size() - 1, 'x') + "\n");
  EXPECT_TRUE(load_game_settings_from(file_, false).vsync);
  write(head + std::string(kSmallFileCap - head.size(), 'x') + "\n");
  EXPECT_FALSE(load_game_settings_from(file_, false).vsync);
  GameSettings before = default_game_settings(false), now = before;
  now.hotspots = false;
  EXPECT_TRUE(save_game_settings_to(file_, now, before));
  EXPECT_EQ(fs::file_size(file_), kSmallFileCap + 1);
}

// A rewrite never takes the file past the reader's cap: past it, the file
// would read as the defaults and every later save be refused. Refused with
// the file named, in the window's language, and the file left as it was; a
// rewrite that ends right at the cap is written.
TEST_F(GameSettingsFile, ARewriteNeverGoesPastTheCap) {
  struct Case {
    const char* what;
    std::size_t room;  // bytes left under the cap before the rewrite
    std::function<void(GameSettings&)> change;
    bool written;
  };
  const Case cases[] = {
      {"a new key past the cap", 5, [](GameSettings& s) { s.vsync = true; }, false},
      {"a longer value past the cap", 3, [](GameSettings& s) { s.dir = "mods-elsewhere"; }, false},
      {"a new key ending at the cap", 8, [](GameSettings& s) { s.vsync = true; }, true},
  };
  int failed = 0;
  for (const auto& c : cases) {
    const std::string head = "[display]\nfullscreen=1\n[mods]\ndir=m\n#";
    const std::string text = head + std::string(kSmallFileCap - c.room - head.size() - 1, 'x') + "\n";
    write(text);
    const GameSettings before = load_game_settings_from(file_, false);
    ASSERT_TRUE(before.fullscreen) << c.what;
    GameSettings now = before;
    c.change(now);
    const auto err = save_game_settings_to(file_, now, before);
    bool ok;
    if (c.written) {
      ok = !err && load_game_settings_from(file_, false) == now && fs::file_size(file_) == kSmallFileCap;
    } else {
      ok = err && read() == text && err->text.find(file_.string()) != std::string::npos &&
           err->said.words(1) == file_.string() +
                                     " : the file would grow past 1 MiB, beyond which it is no longer read: "
                                     "nothing was changed" &&
           err->said.words(2).find("nichts wurde geändert") != std::string::npos &&
           load_game_settings_from(file_, false) == before;
    }
    EXPECT_TRUE(ok) << c.what << (err ? ": " + err->text : std::string(": no error"));
    if (!ok) ++failed;
  }
  std::cout << failed << " of " << std::size(cases) << " rewrites near the cap went wrong" << std::endl;
}

TEST_F(GameSettingsFile, FileThatIsNotTextIsNeverRewritten) {
  const std::string latin1 = "[display]\nvsync=0\n# d\xe9j\xe0 vu\n";
  write(latin1);
  GameSettings before = default_game_settings(false);
  GameSettings now = before;
  now.vsync = true;
  const auto err = save_game_settings_to(file_, now, before);
  ASSERT_TRUE(err);
  EXPECT_NE(err->text.find("UTF-8"), std::string::npos);
  EXPECT_EQ(read(), latin1);

  // A folder where the file should be cannot be read either.
  fs::remove(file_);
  fs::create_directories(file_);
  EXPECT_TRUE(save_game_settings_to(file_, now, before));
  EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(GameSettingsFile, ModNamesThatWouldBreakTheListAreRefused) {
  write("[mods]\ndisabled=a\n");
  const auto err = save_change([](GameSettings& s) {
    s.disabled.push_back("b,c");
    s.vsync = true;
  });
  ASSERT_TRUE(err);
  EXPECT_NE(err->text.find("b,c"), std::string::npos);
  // The other change is written, the list is not.
  EXPECT_EQ(read(), "[mods]\ndisabled=a\n\n[display]\nvsync=1\n");

  write("[mods]\ndisabled=a\n");
  EXPECT_TRUE(save_change([](GameSettings& s) { s.disabled.push_back("x\ny"); }));
  EXPECT_TRUE(save_change([](GameSettings& s) { s.dir = "two\nlines"; }));
  EXPECT_EQ(read(), "[mods]\ndisabled=a\n");

  EXPECT_FALSE(disabled_name_error("fine name (2)"));
  EXPECT_TRUE(disabled_name_error("bad,name"));
  EXPECT_TRUE(disabled_name_error("bad\rname"));
}

// A value that would not read back as written is refused like a comma in a
// mod name: the other changes are written and the file stays readable (a
// byte that is not UTF-8 would have made the next read drop every setting).
TEST_F(GameSettingsFile, ValuesThatWouldNotReadBackAreRefused) {
  const struct {
    const char* what;
    std::function<void(GameSettings&)> change;
    const char* message_part;
  } cases[] = {
      {"mod name with a blank before", [](GameSettings& s) { s.disabled = {"a", " b"}; }, "blancs"},
      {"mod name with a tab after", [](GameSettings& s) { s.disabled = {"b\t"}; }, "blancs"},
      {"blank mod name", [](GameSettings& s) { s.disabled = {"a", " "}; }, "blancs"},
      {"empty mod name", [](GameSettings& s) { s.disabled = {""}; }, "vide"},
      {"mod name not UTF-8", [](GameSettings& s) { s.disabled = {"caf\xe9"}; }, "UTF-8"},
      {"dir with blanks at its ends", [](GameSettings& s) { s.dir = " /mods "; }, "mods.dir"},
      {"dir ending in a no-break space", [](GameSettings& s) { s.dir = "/mods\xc2\xa0"; }, "mods.dir"},
      {"dir not UTF-8", [](GameSettings& s) { s.dir = "/m\xffods"; }, "UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("[mods]\ndisabled=a\ndir=/old\n");
    const auto err = save_change([&](GameSettings& s) {
      c.change(s);
      s.vsync = true;
    });
    ASSERT_TRUE(err);
    EXPECT_NE(err->text.find(c.message_part), std::string::npos) << err->text;
    EXPECT_EQ(read(), "[mods]\ndisabled=a\ndir=/old\n\n[display]\nvsync=1\n");
    const GameSettings back = load_game_settings_from(file_, false);
    EXPECT_TRUE(back.vsync);
    EXPECT_EQ(back.dir, "/old");
    EXPECT_EQ(back.disabled, std::vector<std::string>{"a"});
  }
  // Inner blanks and any UTF-8 read back as written.
  write("");
  ASSERT_FALSE(save_change([](GameSettings& s) {
    s.disabled = {"mod à deux mots", "b"};
    s.dir = "mes mods/été";
  }));
  const GameSettings back = load_game_settings_from(file_, false);
  EXPECT_EQ(back.disabled, (std::vector<std::string>{"mod à deux mots", "b"}));
  EXPECT_EQ(back.dir, "mes mods/été");

  EXPECT_TRUE(disabled_name_error(" lead"));
  EXPECT_TRUE(disabled_name_error(""));
  EXPECT_TRUE(disabled_name_error("\xff"));
}

TEST_F(GameSettingsFile, WrittenThroughTheConfigurationFolder) {
  const fs::path cfg = dir_ / "cfg";
  setenv("CORVANE_DATA", cfg.c_str(), 1);
  GameSettings before = load_game_settings();
  EXPECT_EQ(before.window_scale, 3u);
  GameSettings now = before;
  now.window_scale = 5;
  now.disabled = {"m1", "m2"};
  ASSERT_FALSE(save_game_settings(now, before));
  EXPECT_EQ(load_game_settings(), now);
  EXPECT_FALSE(fs::exists(cfg / "settings.ini.tmp"));
  unsetenv("CORVANE_DATA");
}

namespace {

// Two launchers on one configuration folder: what each writer puts in the
// file, by round.
std::string disabled_list(int round) {
  std::string out;
  for (int j = 0; j < 20; ++j) out += (j ? ",A" : "A") + std::to_string(round) + "-" + std::to_string(j);
  return out;
}
std::string mods_dir_value(int round) {
  std::string out;
  for (int j = 0; j < 20; ++j) out += "B" + std::to_string(round) + "/";
  return out;
}

// Why the text is not one the writers could have saved whole (a line of
// the other writer's inside, a line cut short), or nothing when it is.
std::optional<std::string> foreign_line(const std::string& text, const std::vector<std::string>& seed) {
  const auto lines = split_ini_lines(text);
  if (lines.size() != seed.size()) return "line count " + std::to_string(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto eq = seed[i].find('=');
    if (eq == std::string::npos) {
      if (lines[i] != seed[i]) return "line " + lines[i];
      continue;
    }
    const std::string key = seed[i].substr(0, eq + 1);
    if (!lines[i].starts_with(key)) return "line " + lines[i];
    const std::string value = lines[i].substr(key.size());
    if (value.empty()) continue;
    const int round = std::atoi(value.c_str() + 1);
    const bool whole = key == "disabled=" ? value == disabled_list(round)
                       : key == "dir="    ? value == mods_dir_value(round)
                                          : value.find_first_not_of("0123456789") == std::string::npos;
    if (!whole) return "line " + lines[i];
  }
  return std::nullopt;
}

}  // namespace

// Two processes save settings.ini over and over (each its own key, as two
// windows, or the window and --play --launcher, would) while a third reads
// it: every read is a file one of them wrote whole, and no save fails.
TEST_F(GameSettingsFile, TwoWritersAndAReaderNeverMeetInTheFile) {
  const std::string seed_text = "# by hand\n[display]\nwindow_width=0\n\n[mods]\ndisabled=\ndir=\n";
  write(seed_text);
  const auto seed = split_ini_lines(seed_text);
  constexpr int kSaves = 2000;

  const auto writer = [&](char who) {
    int failures = 0;
    std::string first;
    for (int i = 1; i <= kSaves; ++i) {
      const GameSettings before = load_game_settings_from(file_, false);
      GameSettings now = before;
      if (who == 'A') {
        now.disabled.clear();
        for (int j = 0; j < 20; ++j) now.disabled.push_back("A" + std::to_string(i) + "-" + std::to_string(j));
      } else {
        now.window_width = static_cast<std::uint32_t>(i);
        now.dir = mods_dir_value(i);
      }
      if (auto err = save_game_settings_to(file_, now, before)) {
        if (failures++ == 0) first = err->text;
      }
    }
    std::ofstream(dir_ / (std::string("writer-") + who)) << failures << " " << first;
  };
  std::vector<pid_t> writers;
  for (char who : {'A', 'B'}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      writer(who);
      ::_exit(0);
    }
    writers.push_back(pid);
  }

  int reads = 0, bad_reads = 0;
  std::string first_bad;
  const auto read_once = [&] {
    const std::string text = read();
    ++reads;
    if (auto why = foreign_line(text, seed)) {
      if (bad_reads++ == 0) first_bad = *why + "\nin:\n" + text;
    }
  };
  std::size_t running = writers.size();
  while (running > 0) {
    read_once();
    for (pid_t& pid : writers) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --running;
      }
    }
  }
  read_once();

  EXPECT_EQ(bad_reads, 0) << "of " << reads << " reads; the first: " << first_bad;
  for (char who : {'A', 'B'})
    EXPECT_EQ(vxl_test::slurp(dir_ / (std::string("writer-") + who)), "0 ") << "failed saves of writer " << who;
  // The last save of each writer is in the file.
  const GameSettings last = load_game_settings_from(file_, false);
  EXPECT_EQ(last.window_width, std::uint32_t{kSaves});
  EXPECT_EQ(last.disabled.size(), 20u);
  EXPECT_EQ(last.dir, mods_dir_value(kSaves));
}
