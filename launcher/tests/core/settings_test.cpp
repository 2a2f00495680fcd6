#include "settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "disk_faults.h"
#include "plat_file.h"
#include "scratch_files.h"

namespace fs = std::filesystem;
using vxl::LauncherSettings;

namespace {

fs::path scratch(const std::string& name) { return vxl_test::scratch_dir("settings", name); }

std::string read_file(const fs::path& p) { return vxl_test::slurp(p); }

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Sets or unsets environment variables for one test and restores them.
class EnvGuard {
 public:
  void set(const char* name, const char* value) {
    save(name);
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  void save(const char* name) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(LauncherIni, DefaultsAndExactKeyOrder) {
  const std::string text = vxl::format_launcher_ini(LauncherSettings{});
  EXPECT_EQ(text,
            "lang=fr\ngame_path=\ninstall_dir=\nsound=1\nskip_intro=0\nresume=0\nresume_slot=0\nverbose=0\n"
            "window_width=0\nwindow_height=0\nmaximized=0\nwindow_x=\nwindow_y=\npreview_zoom=1\n"
            "preview_compare=0\nmusic_mute=0\nmusic_volume=25\nui_scale=0\ncheck_updates=1\nuse_msvc=0\n");
  EXPECT_EQ(vxl::parse_launcher_ini(""), LauncherSettings{});
}

TEST(LauncherIni, RoundTripOfEveryField) {
  LauncherSettings s;
  s.lang = 4;
  s.game_path = "/media/cd rom/PELLAM";
  s.install_dir = "/home/a/Jeu é";
  s.sound = false;
  s.skip_intro = s.resume = s.verbose = s.maximized = true;
  s.resume_slot = 4294967295u;
  s.window_width = 1234;
  s.window_height = 987;
  s.window_x = -2147483647 - 1;
  s.window_y = 2147483647;
  s.preview_zoom = false;
  s.preview_compare = s.music_mute = s.use_msvc = true;
  s.music_volume = 100;
  s.ui_scale = 300;
  s.check_updates = false;
  EXPECT_EQ(vxl::parse_launcher_ini(vxl::format_launcher_ini(s)), s);
  for (std::uint8_t lang = 0; lang < 5; ++lang) {
    LauncherSettings l;
    l.lang = lang;
    EXPECT_EQ(vxl::parse_launcher_ini(vxl::format_launcher_ini(l)).lang, lang);
  }
}

struct ValueCase {
  const char* line;
  LauncherSettings expected;
};

LauncherSettings with(void (*f)(LauncherSettings&)) {
  LauncherSettings s;
  f(s);
  return s;
}

TEST(LauncherIni, ValueFallbacksAndCaps) {
  const ValueCase cases[] = {
      {"music_volume=250", with([](LauncherSettings& s) { s.music_volume = 100; })},
      {"music_volume=loud", with([](LauncherSettings& s) { s.music_volume = 25; })},
      {"music_volume=", with([](LauncherSettings& s) { s.music_volume = 25; })},
      {"music_volume=-5", with([](LauncherSettings& s) { s.music_volume = 25; })},
      {"music_volume=+30", with([](LauncherSettings& s) { s.music_volume = 30; })},
      {"music_volume=4294967296", with([](LauncherSettings& s) { s.music_volume = 25; })},
      {"ui_scale=500", with([](LauncherSettings& s) { s.ui_scale = 300; })},
      {"ui_scale=big", with([](LauncherSettings& s) { s.ui_scale = 0; })},
      {"ui_scale=150", with([](LauncherSettings& s) { s.ui_scale = 150; })},
      {"sound=0", with([](LauncherSettings& s) { s.sound = false; })},
      {"sound=true", with([](LauncherSettings& s) { s.sound = false; })},
      {"sound=", with([](LauncherSettings& s) { s.sound = false; })},
      {"check_updates=yes", with([](LauncherSettings& s) { s.check_updates = false; })},
      {"verbose=1", with([](LauncherSettings& s) { s.verbose = true; })},
      {"lang=it", with([](LauncherSettings&) {})},
      {"lang=EN", with([](LauncherSettings&) {})},
      {"lang=de", with([](LauncherSettings& s) { s.lang = 2; })},
      {"window_x=-40", with([](LauncherSettings& s) { s.window_x = -40; })},
      {"window_x=+7", with([](LauncherSettings& s) { s.window_x = 7; })},
      {"window_x=", with([](LauncherSettings&) {})},
      {"window_x=-", with([](LauncherSettings&) {})},
      {"window_y=2147483648", with([](LauncherSettings&) {})},
      {"window_y=-2147483648", with([](LauncherSettings& s) { s.window_y = -2147483647 - 1; })},
      {"window_width=-1", with([](LauncherSettings&) {})},
      {"window_width=+", with([](LauncherSettings&) {})},
      {"resume_slot=12a", with([](LauncherSettings&) {})},
      {"resume_slot=4294967295", with([](LauncherSettings& s) { s.resume_slot = 4294967295u; })},
      {"  game_path  =   /a b/c  ", with([](LauncherSettings& s) { s.game_path = "/a b/c"; })},
      {"game_path=/x=y", with([](LauncherSettings& s) { s.game_path = "/x=y"; })},
      {"Game_Path=/x", with([](LauncherSettings&) {})},
      {"no equals sign", with([](LauncherSettings&) {})},
  };
  for (const auto& c : cases) EXPECT_EQ(vxl::parse_launcher_ini(c.line), c.expected) << c.line;
}

TEST(LauncherIni, LineEndsLastLineAndRepeatedKeys) {
  const std::string lf = "lang=es\nmusic_volume=40\nwindow_x=-3\ngame_path=/one\ngame_path=/two";
  std::string crlf = "lang=es\r\nmusic_volume=40\r\nwindow_x=-3\r\ngame_path=/one\r\ngame_path=/two\r\n";
  const LauncherSettings a = vxl::parse_launcher_ini(lf);
  EXPECT_EQ(a, vxl::parse_launcher_ini(crlf));
  EXPECT_EQ(a.lang, 3);
  EXPECT_EQ(a.music_volume, 40u);
  EXPECT_EQ(a.window_x, -3);
  EXPECT_EQ(a.game_path, "/two");  // the last occurrence wins
  // A missing sound line keeps the default (on).
  EXPECT_TRUE(a.sound);
}

// The file's line rules: lines end at a line feed, a carriage return is
// dropped at a line's end only; keys and values lose ASCII white space at
// both ends, never other white space; the first "=" splits; there are no
// comments nor sections (such lines are unknown keys or no keys); unknown
// keys are skipped and the last line of a key wins.
TEST(LauncherIni, LineRules) {
  const ValueCase cases[] = {
      // Blank lines.
      {"\n\n \t \nlang=de\n\n", with([](LauncherSettings& s) { s.lang = 2; })},
      // ASCII white space around keys and values, all six kinds.
      {"\t\v\fgame_path \r=\t/a b\v\f \n", with([](LauncherSettings& s) { s.game_path = "/a b"; })},
      // Other white space is kept: around the value, or making another key.
      {"game_path=\xC2\xA0/a\xE3\x80\x80",
       with([](LauncherSettings& s) { s.game_path = "\xC2\xA0/a\xE3\x80\x80"; })},
      {"game_path\xC2\xA0=/a", with([](LauncherSettings&) {})},
      {"game_path=/a\xC2\x85", with([](LauncherSettings& s) { s.game_path = "/a\xC2\x85"; })},
      // No comments: "#" and ";" are part of a key or a value.
      {"#lang=de\n;lang=de\n # lang=de", with([](LauncherSettings&) {})},
      {"game_path=/a # note", with([](LauncherSettings& s) { s.game_path = "/a # note"; })},
      {"game_path=/a ; note", with([](LauncherSettings& s) { s.game_path = "/a ; note"; })},
      // No sections: a header is a line without "=", keys after it count.
      {"[display]\nlang=de", with([](LauncherSettings& s) { s.lang = 2; })},
      {"[lang=de]", with([](LauncherSettings&) {})},
      // Empty keys and values; the last line wins, an empty value too.
      {"=de\n = /a", with([](LauncherSettings&) {})},
      {"game_path=/a\ngame_path=", with([](LauncherSettings&) {})},
      {"game_path==", with([](LauncherSettings& s) { s.game_path = "="; })},
      {"colour=blue\nsound=0\nsound2=1", with([](LauncherSettings& s) { s.sound = false; })},
      // A carriage return alone ends no line; one ends the last line.
      {"game_path=/a\rsound=0", with([](LauncherSettings& s) { s.game_path = "/a\rsound=0"; })},
      {"game_path=/a\r", with([](LauncherSettings& s) { s.game_path = "/a"; })},
      {"game_path=/a\r\r\nsound=0\r\n", with([](LauncherSettings& s) {
         s.game_path = "/a";
         s.sound = false;
       })},
      // A byte order mark is part of the first key.
      {"\xEF\xBB\xBFlang=de\nsound=0", with([](LauncherSettings& s) { s.sound = false; })},
      // Bytes that are not text are kept (the file is refused whole before).
      {"game_path=/caf\xE9", with([](LauncherSettings& s) { s.game_path = "/caf\xE9"; })},
  };
  for (const auto& c : cases) EXPECT_EQ(vxl::parse_launcher_ini(c.line), c.expected) << c.line;
}

// Whatever a file gives is written so that it reads back the same: a path
// is never lost on the next save. A carriage return inside a value is part
// of it (only a line feed ends a line), so it is written as it is.
TEST(LauncherIni, WhatIsReadWritesBackTheSame) {
  const char* texts[] = {
      "game_path=/a\rb",
      "game_path=/media/cd\r/PELLAM\r\n",
      "install_dir=/inst\rlang=pl\nsound=0",
      "game_path= \r/x\r\r \r\n",
      "game_path=\r\r\r\n",
      "game_path=a\r\r\r b\rc\ninstall_dir=\t\rd\r\t",
      "lang=pl\r\ngame_path=/jeux/Oss Pellam\r\nwindow_x=-7\r\nui_scale=+120",
  };
  for (const std::string text : texts) {
    const LauncherSettings read = vxl::parse_launcher_ini(text);
    const std::string written = vxl::format_launcher_ini(read);
    EXPECT_EQ(vxl::parse_launcher_ini(written), read) << text;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 20) << text;
  }
  EXPECT_EQ(vxl::parse_launcher_ini("game_path=/media/cd\r/PELLAM\r\n").game_path, "/media/cd\r/PELLAM");
}

// A path with a line break must never turn into a second key on the next read.
TEST(LauncherIni, LineBreaksInPathsCannotInjectKeys) {
  LauncherSettings s;
  s.game_path = "/games\nmusic_mute=1";
  s.install_dir = "/inst\rlang=pl";
  const std::string text = vxl::format_launcher_ini(s);
  const LauncherSettings back = vxl::parse_launcher_ini(text);
  EXPECT_FALSE(back.music_mute);
  EXPECT_EQ(back.lang, 0);
  EXPECT_EQ(back.game_path, "");
  // A carriage return ends no line of this file: the path keeps it, and
  // what follows it stays part of the path.
  EXPECT_EQ(back.install_dir, "/inst\rlang=pl");
  EXPECT_EQ(vxl::parse_launcher_ini(vxl::format_launcher_ini(back)), back);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20);
}

// A path that is not UTF-8 text is refused, never converted; the refusal
// names it (such bytes shown as U+FFFD) and the name to rename, the first
// one that is not text, in every language.
TEST(PathText, RefusalNamesThePathAndTheNameToRename) {
  for (const char* text : {"", "/media/Pellam café/PELLAM", "relative/ü"})
    EXPECT_EQ(vxl::path_text_refusal(text, 1), std::nullopt) << text;

  const std::string bad = "\xEF\xBF\xBD";
  struct Case {
    std::string path, shown, name;
  } cases[] = {
      {"/media/Pellam caf\xe9/PELLAM", "/media/Pellam caf" + bad + "/PELLAM", "Pellam caf" + bad},
      {"/media/Jeux \xe0 moi/caf\xe9.iso", "/media/Jeux " + bad + " moi/caf" + bad + ".iso",
       "Jeux " + bad + " moi"},
      {"caf\xe9", "caf" + bad, "caf" + bad},
      // A name holding a placeholder of the message is shown as it is.
      {"/x/{n}{p}\xe9", "/x/{n}{p}" + bad, "{n}{p}" + bad},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vxl::path_text_refusal(c.path, 1),
              "Path refused: " + c.shown + ". The name “" + c.name +
                  "” is not UTF-8 text (accents written by an older system): rename that folder or file, for "
                  "example without accents, then try again.");
    for (std::uint8_t lang = 0; lang < 5; ++lang) {
      const auto text = vxl::path_text_refusal(c.path, lang);
      ASSERT_TRUE(text) << c.path;
      EXPECT_TRUE(vxl::is_valid_utf8(*text)) << *text;
      EXPECT_NE(text->find(c.shown), std::string::npos) << *text;
      EXPECT_NE(text->find(c.name), std::string::npos) << *text;
    }
  }
  // A line break in a name (a line feed or a carriage return) is refused
  // the same way: written into a settings file it would start a line. The
  // message shows where it is.
  struct Break {
    std::string path, shown, name;
  } breaks[] = {
      {"/data\nresume=1\nx", "/data↵resume=1↵x", "data↵resume=1↵x"},
      {"/media/cd\r/PELLAM", "/media/cd↵/PELLAM", "cd↵"},
  };
  for (const auto& c : breaks) {
    EXPECT_EQ(vxl::path_text_refusal(c.path, 1),
              "Path refused: " + c.shown + ". The name “" + c.name +
                  "” holds a line break: rename that folder or file, then try again.");
    for (std::uint8_t lang = 0; lang < 5; ++lang) {
      const auto text = vxl::path_text_refusal(c.path, lang);
      ASSERT_TRUE(text) << c.path;
      EXPECT_EQ(text->find_first_of("\r\n"), std::string::npos) << *text;
      EXPECT_NE(text->find(c.shown), std::string::npos) << *text;
    }
  }
  const auto polish = vxl::path_text_refusal("/media/caf\xe9", 4);
  EXPECT_EQ(polish->rfind("Odrzucona ścieżka: /media/caf" + bad + ". ", 0), 0u) << *polish;
}

TEST(ConfigDir, VariablesInOrder) {
  struct Case {
    const char* data;
    const char* xdg;
    const char* home;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"/data", "/xdg", "/home/u", fs::path("/data")},
      {"", "/xdg", "/home/u", fs::path("/xdg/VexwoldRecomp")},
      {nullptr, "", "/home/u", fs::path("/home/u/.config/VexwoldRecomp")},
      {nullptr, nullptr, "/home/u", fs::path("/home/u/.config/VexwoldRecomp")},
      {nullptr, nullptr, "", std::nullopt},  // never a relative ".config"
      {nullptr, nullptr, nullptr, std::nullopt},
      {"\xff\xfe", nullptr, "/h", fs::path("/h/.config/VexwoldRecomp")},  // not text: unset
  };
  for (const auto& c : cases) {
    EnvGuard env;
    env.set("CORVANE_DATA", c.data);
    env.set("XDG_CONFIG_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(vxl::config_dir(), c.expected) << (c.data ? c.data : "-") << " " << (c.xdg ? c.xdg : "-") << " "
                                            << (c.home ? c.home : "-");
  }
}

TEST(LauncherIniFile, SaveThenLoadThroughConfigFolder) {
  const fs::path dir = scratch("save") / "nested" / "cfg";
  EnvGuard env;
  env.set("CORVANE_DATA", dir.c_str());
  EXPECT_EQ(vxl::load_settings(), LauncherSettings{});  // no folder yet
  LauncherSettings s;
  s.lang = 1;
  s.window_width = 1100;
  s.window_y = -20;
  vxl::save_settings(s);
  EXPECT_EQ(read_file(dir / "launcher.ini"), vxl::format_launcher_ini(s));
  EXPECT_EQ(vxl::load_settings(), s);
  // Only the settings file is left: the temporary one was renamed over it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(LauncherIniFile, UnreadableOrInvalidTextGivesDefaults) {
  const fs::path dir = scratch("invalid");
  EnvGuard env;
  env.set("CORVANE_DATA", dir.c_str());
  write_file(dir / "launcher.ini", "lang=de\ngame_path=/x\xC3\x28\n");
  EXPECT_EQ(vxl::load_settings(), LauncherSettings{});
  write_file(dir / "launcher.ini", "lang=de\ngame_path=/\xC3\xA9\n");
  EXPECT_EQ(vxl::load_settings().game_path, "/\xC3\xA9");
}

// A file past the cap of small files reads as none, whatever it holds.
TEST(LauncherIniFile, FileAtAndPastTheCap) {
  const fs::path dir = scratch("cap");
  EnvGuard env;
  env.set("CORVANE_DATA", dir.c_str());
  const std::string head = "lang=de\n#";
  write_file(dir / "launcher.ini", head + std::string(vxl::kSmallFileCap - head.size() - 1, 'x') + "\n");
  EXPECT_EQ(vxl::load_settings().lang, 2);
  write_file(dir / "launcher.ini", head + std::string(vxl::kSmallFileCap - head.size(), 'x') + "\n");
  EXPECT_EQ(vxl::load_settings(), LauncherSettings{});
}

TEST(LauncherIniFile, FailedWriteKeepsTheOldFile) {
  const fs::path dir = scratch("blocked");
  EnvGuard env;
  env.set("CORVANE_DATA", dir.c_str());
  write_file(dir / "launcher.ini", "lang=pl\n");
  LauncherSettings s;
  s.lang = 2;
  {
    // No room for the new file.
    vxl_test::ScopedFileSizeLimit full(8);
    vxl::save_settings(s);
  }
  EXPECT_EQ(read_file(dir / "launcher.ini"), "lang=pl\n");
  // Nor is its temporary left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

namespace {
void make_project(const fs::path& dir) {
  fs::create_directories(dir / "runtime");
  write_file(dir / "build_zig.sh", "#!/bin/sh\n");
}
}  // namespace

TEST(ProjectRoot, SearchOrder) {
  // Outside the source tree, which is a project folder itself.
  std::string tmpl = (fs::temp_directory_path() / "vxl_root_XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path base = tmpl;
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } cleanup{base};
  const fs::path proj = base / "VexwoldRecomp";
  const fs::path other = base / "Other";
  make_project(proj);
  make_project(other);
  fs::create_directories(proj / "launcher" / "build" / "release");
  const fs::path exe = proj / "launcher" / "build" / "release" / "VexwoldLauncher";
  write_file(exe, "");
  fs::create_directories(base / "elsewhere" / "deep");
  const fs::path not_project = base / "half";
  fs::create_directories(not_project / "runtime");  // no build_zig.sh

  using vxl::find_project_root_in;
  // VXR_ROOT wins when it is a project folder, as given.
  EXPECT_EQ(find_project_root_in(other.string(), exe, base), other);
  // Otherwise the program's own path and its parents, even from another
  // current folder.
  EXPECT_EQ(find_project_root_in(not_project.string(), exe, base / "elsewhere"), proj);
  EXPECT_EQ(find_project_root_in(std::nullopt, exe, other), proj);
  // Then the current folder and its parents.
  EXPECT_EQ(find_project_root_in(std::nullopt, base / "elsewhere" / "deep" / "x", other / "runtime"), other);
  EXPECT_EQ(find_project_root_in(std::nullopt, std::nullopt, base / "elsewhere"), std::nullopt);
  // A folder whose runtime is a file, or whose build_zig.sh is a folder, is
  // no project folder.
  const fs::path odd = base / "odd";
  fs::create_directories(odd / "build_zig.sh");
  write_file(odd / "runtime", "");
  EXPECT_FALSE(vxl::is_project_dir(odd));
  EXPECT_TRUE(vxl::is_project_dir(proj));
}

TEST(FindTool, VariableThenCandidates) {
  const fs::path root = scratch("tool");
  fs::create_directories(root / "bin");
  fs::create_directories(root / "third_party" / "zig-linux" / "zig");  // a folder, not a tool
  write_file(root / "bin" / "vxr-recomp", "");
  write_file(root / "own-zig", "");
  EnvGuard env;
  env.set("VXL_TEST_TOOL", nullptr);
  EXPECT_EQ(vxl::find_tool("VXL_TEST_TOOL", root, {"third_party/zig-linux/zig", "bin/vxr-recomp"}),
            root / "bin" / "vxr-recomp");
  EXPECT_EQ(vxl::find_tool("VXL_TEST_TOOL", root, {"third_party/zig-linux/zig"}), std::nullopt);
  env.set("VXL_TEST_TOOL", (root / "own-zig").c_str());
  EXPECT_EQ(vxl::find_tool("VXL_TEST_TOOL", root, {"bin/vxr-recomp"}), root / "own-zig");
  env.set("VXL_TEST_TOOL", (root / "bin").c_str());  // a folder is ignored
  EXPECT_EQ(vxl::find_tool("VXL_TEST_TOOL", root, {"bin/vxr-recomp"}), root / "bin" / "vxr-recomp");
}
