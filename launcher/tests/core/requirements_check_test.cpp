// The requirements check against fixture game folders and fixture project
// roots, with the system's answers (python3, libraries, image mounting)
// given by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "scratch_files.h"
#include "settings.h"
#include "version_requirements.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

// The digest text of a string's bytes. A fixture executable holding that string is identified by
// the same digest.
std::string md5_text(const std::string& s) {
  return vxr::digest_text(vxr::md5(std::vector<std::uint8_t>(s.begin(), s.end())));
}

// Creates any missing parent folders, then writes the content in binary mode.
void put(const fs::path& file, const std::string& content = "x") {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// Each test gets its own base_ folder, with root_ as the project root inside it. VXR_ZIG and
// VXR_RECOMP are unset before and after each test, so the environment never picks the tools.
class RequirementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = vxl_test::current_test_dir("requirements");
    root_ = base_ / "root";
    fs::create_directories(root_);
    unsetenv("VXR_ZIG");
    unsetenv("VXR_RECOMP");

    // Each version's PELLAM digest is the digest of its own name. The German intro has its own
    // digest, and every other version shares intro_other.
    table_.pellam = {{{"fr", md5_text("fr")},
                      {"en", md5_text("en")},
                      {"es", md5_text("es")},
                      {"pl", md5_text("pl")},
                      {"de", md5_text("de")}}};
    table_.intro_de = md5_text("intro de");
    table_.intro_other = md5_text("intro");

    probe_.digests = &table_;
    // Points at a file that does not exist, so the system header counts only when a test puts it
    // there.
    probe_.system_sdl_header = base_ / "no-system-header";
    // Joins argv with spaces into one key, records it in calls_ and answers from answers_. A
    // command with no answer acts as a failure.
    probe_.run_capture = [this](const std::vector<std::string>& argv) -> std::optional<std::string> {
      std::string key;
      for (const auto& a : argv) key += (key.empty() ? "" : " ") + a;
      calls_.push_back(key);
      auto it = answers_.find(key);
      if (it == answers_.end()) return std::nullopt;
      return it->second;
    };
    probe_.has_library = [this](const std::string& name) { return libraries_.count(name) > 0; };
    // An install command is always available; the report keeps it only when a library is missing.
    probe_.lib_install_command = [] { return std::optional<std::string>("apt-get install stuff"); };
    // Records each image. Returns mount_answer_ when it is set; otherwise it fails with a fixed
    // error text.
    probe_.mount_iso = [this](const fs::path& iso, std::string& error) -> std::optional<fs::path> {
      mounted_.push_back(iso);
      if (mount_answer_) return *mount_answer_;
      error = "udisksctl mount : échec / failed";
      return std::nullopt;
    };
  }
  void TearDown() override {
    fs::remove_all(base_);
    unsetenv("VXR_ZIG");
    unsetenv("VXR_RECOMP");
  }

  // A game folder holding the given version's executables.
  fs::path game(const std::string& rel, const std::string& pellam = "fr", const std::string& intro = "intro") {
    const fs::path dir = base_ / rel;
    put(dir / "PELLAM.EXE", pellam);
    put(dir / "INTRO.EXE", intro);
    return dir;
  }
  RequirementsReport check(const std::string& game_path) { return check_requirements(root_, game_path, probe_); }

  fs::path base_, root_;
  vxr::KnownDigests table_;
  RequirementsProbe probe_;
  // Keys are whole command lines, joined as in run_capture.
  std::map<std::string, std::string> answers_;
  std::vector<std::string> calls_;
  std::set<std::string> libraries_;
  // nullopt makes every mount fail.
  std::optional<fs::path> mount_answer_;
  std::vector<fs::path> mounted_;
};

}  // namespace

TEST_F(RequirementsTest, GameFolderRules) {
  const fs::path plain = game("plain");
  const fs::path lower = game("lower/pellam");  // only a lower-case sub-folder
  put(base_ / "half/PELLAM.EXE");               // PELLAM.EXE alone ...
  const fs::path half_sub = game("half/PELLAM");  // ... but the sub-folder has both
  put(base_ / "alone/PELLAM.EXE");
  put(base_ / "intro_missing/pellam/PELLAM.EXE");

  struct Case {
    std::string path;
    // nullopt means the game was found, "" means no path was given, and any other text is the
    // error shown.
    std::optional<fs::path> dir;
    std::optional<std::string> error;
  } cases[] = {
      {"", std::nullopt, ""},
      {" \t\xe3\x80\x80 ", std::nullopt, ""},  // Unicode blanks only
      {plain.string(), plain, std::nullopt},
      {"  " + plain.string() + "\xc2\xa0\n", plain, std::nullopt},
      {(base_ / "lower").string(), lower, std::nullopt},
      {(base_ / "half").string(), half_sub, std::nullopt},
      {(base_ / "alone").string(), std::nullopt, "PELLAM.EXE / INTRO.EXE ? (" + (base_ / "alone").string() + ")"},
      {(base_ / "intro_missing").string(), std::nullopt,
       "PELLAM.EXE / INTRO.EXE ? (" + (base_ / "intro_missing").string() + ")"},
      {(base_ / "nowhere").string(), std::nullopt,
       "PELLAM.EXE / INTRO.EXE ? (" + (base_ / "nowhere").string() + ")"},
  };
  for (const auto& c : cases) {
    const auto r = check(c.path);
    EXPECT_EQ(r.game_dir, c.dir) << c.path;
    EXPECT_EQ(r.game_error, c.error) << c.path;
    EXPECT_TRUE(r.done);
  }
  // None of these paths is an image, so nothing is mounted.
  EXPECT_TRUE(mounted_.empty());
}

TEST_F(RequirementsTest, ImagesAreMountedAfterTrimming) {
  const fs::path mount = game("mnt/PELLAM");
  put(base_ / "game.ISO");
  const std::string iso = (base_ / "game.ISO").string();

  // Missing image: not mounted; the message names the trimmed path.
  auto r = check((base_ / "missing.iso").string() + "  ");
  // The trailing spaces are trimmed before the path is tested and named.
  EXPECT_EQ(r.game_error, "introuvable / not found : " + (base_ / "missing.iso").string());
  EXPECT_TRUE(mounted_.empty());

  // A folder named like an image is not a regular file.
  fs::create_directories(base_ / "dir.iso");
  EXPECT_EQ(check((base_ / "dir.iso").string()).game_error,
            "introuvable / not found : " + (base_ / "dir.iso").string());

  // Mount failure: its text as it stands.
  r = check(iso + " \t");
  // Both ".ISO" and ".iso" endings lead to a mount, with the trimmed path.
  ASSERT_EQ(mounted_.size(), 1u);
  EXPECT_EQ(mounted_[0], fs::path(iso));
  EXPECT_EQ(r.game_error, "udisksctl mount : échec / failed");
  EXPECT_FALSE(r.game_dir);

  // Mounted: the game is looked for in the mount point.
  mount_answer_ = base_ / "mnt";
  r = check(iso);
  // After mounting, the usual folder rules apply inside the mount point; here they find its PELLAM
  // sub-folder.
  EXPECT_EQ(r.game_dir, mount);
  EXPECT_FALSE(r.game_error);

  mount_answer_ = base_ / "empty-mnt";
  r = check(iso);
  EXPECT_EQ(r.game_error, "PELLAM.EXE / INTRO.EXE ? (" + (base_ / "empty-mnt").string() + ")");
}

TEST_F(RequirementsTest, VersionDecidesTheBuildFolder) {
  struct Case {
    std::string pellam, intro;
    VersionCheck version;
    const char* build;
  } cases[] = {
      {"de", "intro de", VersionKnown{GameVersion::de}, "build_de"},
      {"pl", "intro", VersionKnown{GameVersion::pl}, "build_pl"},
      {"fr", "intro", VersionKnown{GameVersion::fr}, "build"},
      {"de", "intro", VersionIntroMismatch{GameVersion::de}, "build"},
      {"other", "intro", VersionUnknown{md5_text("other")}, "build"},
  };
  for (const auto& c : cases) {
    // The intro's length (8 for "intro de", 5 for "intro") keeps each case in its own folder.
    const auto dir = game("v_" + c.pellam + "_" + std::to_string(c.intro.size()), c.pellam, c.intro);
    const auto r = check(dir.string());
    EXPECT_EQ(r.version, c.version) << c.pellam;
    EXPECT_EQ(r.build_dir, root_ / c.build) << c.pellam;
  }
  const auto none = check("");
  EXPECT_FALSE(none.version);
  EXPECT_EQ(none.build_dir, root_ / "build");
}

TEST_F(RequirementsTest, ToolsAndPython) {
  auto r = check("");
  EXPECT_FALSE(r.zig);
  EXPECT_FALSE(r.recompiler);
  EXPECT_FALSE(r.python_version);
  EXPECT_FALSE(r.capstone_version);
  EXPECT_FALSE(r.vcvars);
  // With no answers, only the python3 version is asked; the capstone import is not tried.
  EXPECT_EQ(calls_, std::vector<std::string>{"python3 --version"});  // no capstone probe without python

  answers_["python3 --version"] = "Python 3.11.2";
  answers_["python3 -c import capstone; print(capstone.__version__)"] = "4.0.2";
  put(root_ / "recomp/build/release/vxr-recomp");
  put(root_ / "third_party/zig-linux/zig");
  r = check("");
  EXPECT_EQ(r.python_version, "Python 3.11.2");
  EXPECT_EQ(r.capstone_version, "4.0.2");
  EXPECT_EQ(r.zig, root_ / "third_party/zig-linux/zig");
  EXPECT_EQ(r.recompiler, root_ / "recomp/build/release/vxr-recomp");

  put(root_ / "bin/vxr-recomp");
  // bin/vxr-recomp wins over the release build when both exist.
  EXPECT_EQ(check("").recompiler, root_ / "bin/vxr-recomp");

  // The variables win when they name regular files, and only then.
  put(base_ / "my-zig");
  setenv("VXR_ZIG", (base_ / "my-zig").c_str(), 1);
  setenv("VXR_RECOMP", (base_ / "nothing").c_str(), 1);
  r = check("");
  EXPECT_EQ(r.zig, base_ / "my-zig");
  // VXR_RECOMP names a missing file, so the recompiler falls back to bin/vxr-recomp.
  EXPECT_EQ(r.recompiler, root_ / "bin/vxr-recomp");
}

TEST_F(RequirementsTest, LibrariesHeadersAndInstallCommand) {
  struct Case {
    bool sdl_lib, gl_lib, header;
    bool sdl2_ok, gl_ok, install;
  } cases[] = {
      {true, true, true, true, true, false},
      {true, true, false, false, true, false},  // a missing header asks for no install
      {false, true, true, false, true, true},
      {true, false, true, true, false, true},
      {false, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    libraries_.clear();
    if (c.sdl_lib) libraries_.insert("libSDL2-2.0.so.0");
    if (c.gl_lib) libraries_.insert("libGL.so.1");
    // Removed on each round so a header from an earlier case cannot carry over.
    fs::remove_all(root_ / "third_party");
    if (c.header) put(root_ / "third_party/SDL2-linux/include/SDL2/SDL.h");
    const auto r = check("");
    EXPECT_EQ(r.sdl2_ok, c.sdl2_ok);
    EXPECT_EQ(r.gl_ok, c.gl_ok);
    EXPECT_EQ(r.install_command.has_value(), c.install);
  }
  // The system header counts as well.
  libraries_ = {"libSDL2-2.0.so.0", "libGL.so.1"};
  fs::remove_all(root_ / "third_party");
  put(probe_.system_sdl_header);
  EXPECT_TRUE(check("").sdl2_ok);
}

TEST_F(RequirementsTest, BuiltEngineAndItsLoadOption) {
  const auto dir = game("de_game", "de", "intro de");
  const fs::path build = root_ / "build_de";
  auto r = check(dir.string());
  EXPECT_FALSE(r.built);
  EXPECT_FALSE(r.built_version);
  EXPECT_FALSE(r.engine_can_load_save);

  // built only needs a regular file named pellam in the version's build folder. Here "--charger"
  // is never followed by a NUL byte, so the engine cannot load a save. A blank version.txt gives
  // no version.
  put(build / "pellam", "\x7f" "ELF ... --charger but no NUL after it --charger");
  put(build / "version.txt", "  \n");
  r = check(dir.string());
  EXPECT_TRUE(r.built);
  EXPECT_FALSE(r.engine_can_load_save);
  EXPECT_FALSE(r.built_version);  // blank

  // The explicit length 27 writes the embedded NUL bytes. The literal is split after \x7f because
  // a hex escape would otherwise swallow the E.
  put(build / "pellam", std::string("\x7f" "ELF\0--load\0--charger\0--cd\0", 27));
  put(build / "version.txt", " 0.3.1 (abc1234)\n");
  r = check(dir.string());
  EXPECT_TRUE(r.built);
  EXPECT_TRUE(r.engine_can_load_save);
  EXPECT_EQ(r.built_version, "0.3.1 (abc1234)");

  // A version.txt that is not valid UTF-8 gives no version.
  put(build / "version.txt", "\xff\xfe bad");
  EXPECT_FALSE(check(dir.string()).built_version);

  // The French build folder is not looked at for a German game.
  put(root_ / "build/pellam", std::string("--charger\0", 10));
  fs::remove(build / "pellam");
  r = check(dir.string());
  EXPECT_FALSE(r.built);
  EXPECT_FALSE(r.engine_can_load_save);

  // A short file, and a folder in place of the engine.
  put(build / "pellam", "--charger");
  EXPECT_FALSE(check(dir.string()).engine_can_load_save);
  fs::remove(build / "pellam");
  // A directory in place of the engine counts as not built.
  fs::create_directories(build / "pellam");
  r = check(dir.string());
  EXPECT_FALSE(r.built);
  EXPECT_FALSE(r.engine_can_load_save);
}

// "Recompiler seulement" needs the generated C of an earlier build, a folder
// in the version's own build folder; the check looks so the card does not
// on every frame.
TEST_F(RequirementsTest, GeneratedSourcesOfAnEarlierBuild) {
  const auto dir = game("de_game", "de", "intro de");
  const fs::path build = root_ / "build_de";
  // generated_sources is true only when gen_pellam is a directory in this version's build folder.
  // A file of that name, or the folder in the French build, does not count.
  EXPECT_FALSE(check(dir.string()).generated_sources);
  put(build / "gen_pellam", "a file, not the folder");
  EXPECT_FALSE(check(dir.string()).generated_sources);
  fs::remove(build / "gen_pellam");
  fs::create_directories(root_ / "build" / "gen_pellam");  // the French build's
  EXPECT_FALSE(check(dir.string()).generated_sources);
  fs::create_directories(build / "gen_pellam");
  EXPECT_TRUE(check(dir.string()).generated_sources);
}

// The folder and image choosers need zenity or kdialog; the check looks for
// them so the card does not search the PATH on every frame.
TEST_F(RequirementsTest, FolderPickerIsLookedForOnThePath) {
  struct Case {
    std::set<std::string> on_path;
    bool picker;
  } cases[] = {
      {{}, false}, {{"zenity"}, true}, {{"kdialog"}, true}, {{"zenity", "kdialog"}, true}, {{"xdg-open"}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    // Records each name asked, to check below that only zenity and kdialog are looked for; either
    // one is enough.
    probe_.in_path = [&](std::string_view name) {
      asked.emplace_back(name);
      return c.on_path.count(std::string(name)) > 0;
    };
    EXPECT_EQ(check("").folder_picker, c.picker) << asked.size();
    for (const auto& name : asked) EXPECT_TRUE(name == "zenity" || name == "kdialog") << name;
  }
  // Without the probe (stand-in probes) no chooser is assumed.
  probe_.in_path = nullptr;
  EXPECT_FALSE(check("").folder_picker);
}

// The real probes on this machine: never fails, whatever is installed.
TEST_F(RequirementsTest, SystemProbeRunsToTheEnd) {
  LauncherSettings settings;
  settings.game_path = game("sys").string();
  // This overload takes the game path from the settings and uses the machine's own probes.
  const auto r = check_requirements(root_, settings);
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.game_dir, base_ / "sys");
  ASSERT_TRUE(r.version);
  EXPECT_TRUE(std::holds_alternative<VersionUnknown>(*r.version));  // the shipped table knows no file
  EXPECT_EQ(r.build_dir, root_ / "build");
}
