// The real window under a private Xvfb: title, opening size, the rewritten
// launcher.ini, no toolkit file left behind, a drawn frame, a clean close;
// and the error without any display.
#include "window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "settings.h"
#include "xvfb_window.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kLauncher = fs::path(VXR_BINARY_DIR) / "launcher" / "VexwoldLauncher";

using vxl_test::environment;
using vxl_test::run_capture;
using vxl_test::Xvfb;
std::string read_file(const fs::path& p) { return vxl_test::read_text(p); }

struct Child {
  pid_t pid = -1;
};
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
            const fs::path& out, const fs::path& err) {
  return Child{vxl_test::spawn_program(argv, env, cwd, out, err)};
}
int wait_for(pid_t pid, std::chrono::seconds limit) { return vxl_test::wait_for_exit(pid, limit); }

// A scratch folder outside the source tree, so that neither the program's
// folder nor the current folder lies in a project; removed at the end.
class Scratch {
 public:
  explicit Scratch(const std::string& name) {
    std::string tmpl = (fs::temp_directory_path() / ("vxl_window_" + name + "_XXXXXX")).string();
    if (mkdtemp(tmpl.data())) dir_ = tmpl;
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "cwd");
  }
  ~Scratch() {
    std::error_code ec;
    // Kept for a look when a test failed.
    if (::testing::Test::HasFailure()) {
      const fs::path keep = fs::path(VXR_TEST_TMP) / "real_window" / dir_.filename();
      fs::remove_all(keep, ec);
      fs::create_directories(keep.parent_path(), ec);
      fs::copy(dir_ / "shot.png", keep.string() + ".png", ec);
      fs::copy(dir_ / "err.txt", keep.string() + ".err", ec);
    }
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

struct Opened {
  int width = 0, height = 0;
  std::string ini;     // launcher.ini after the first frame
  bool drawn = false;  // the panel colour is on screen
  int exit_code = -1;
  bool imgui_ini = false;
  bool old_removed = false;
  bool has_icon = false;
};

// Starts the launcher with `ini` as its launcher.ini (none when empty), waits
// for its first frame, measures the window, then closes it with SIGTERM.
Opened open_and_close(const std::string& name, const std::string& ini) {
  Opened o;
  const Scratch tmp(name);
  const fs::path& dir = tmp.path();
  Xvfb x(dir);
  if (x.display().empty()) {
    ADD_FAILURE() << "Xvfb did not start";
    return o;
  }
  if (!ini.empty()) std::ofstream(dir / "data" / "launcher.ini") << ini;
  // A copy outside any project tree: no project root, so no background check
  // runs and the page shows its red notice. The old program of a
  // self-update beside it goes at start.
  fs::create_directories(dir / "bin");
  const fs::path program = dir / "bin" / "VexwoldLauncher";
  fs::copy_file(kLauncher, program);
  std::ofstream(dir / "bin" / "VexwoldLauncher.old") << "old";
  const auto env = environment({{"DISPLAY", x.display()},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"SDL_VIDEODRIVER", std::nullopt},
                                {"CORVANE_DATA", (dir / "data").string()},
                                {"VXR_ROOT", std::nullopt}});
  Child c = spawn({program.string()}, env, dir / "cwd", dir / "out.txt", dir / "err.txt");
  if (c.pid < 0) {
    ADD_FAILURE() << "cannot start " << kLauncher;
    return o;
  }
  // The first frame rewrites launcher.ini (the window position is new).
  const fs::path ini_path = dir / "data" / "launcher.ini";
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string now = read_file(ini_path);
    if (now.find("window_x=") != std::string::npos && now.find("window_x=\n") == std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(300ms);
  o.ini = read_file(ini_path);

  const std::string info =
      run_capture({"/usr/bin/xwininfo", "-name", std::string(vxl::kWindowTitle)}, env, dir);
  std::sscanf(info.c_str() + std::min(info.size(), info.find("Width:")), "Width: %d", &o.width);
  std::sscanf(info.c_str() + std::min(info.size(), info.find("Height:")), "Height: %d", &o.height);

  // The embedded icon reaches the window manager.
  const std::string icon =
      run_capture({"/usr/bin/xprop", "-name", std::string(vxl::kWindowTitle), "_NET_WM_ICON"}, env, dir);
  o.has_icon = icon.find("Icon (128 x 128)") != std::string::npos;

  int left = 0, top = 0;
  std::sscanf(info.c_str() + std::min(info.size(), info.find("Absolute upper-left X:")),
              "Absolute upper-left X: %d", &left);
  std::sscanf(info.c_str() + std::min(info.size(), info.find("Absolute upper-left Y:")),
              "Absolute upper-left Y: %d", &top);

  // The drawn frame: the central panel's colour in the window's middle, and
  // the red "project folder not found" line at the top of the central panel,
  // under the header and the top bar (a third of the way down at any zoom;
  // the bar's red dots lie above that band).
  const fs::path shot = dir / "shot.png";
  const auto shot_deadline = std::chrono::steady_clock::now() + 60s;
  while (!o.drawn && std::chrono::steady_clock::now() < shot_deadline) {
    run_capture({"/usr/bin/import", "-window", "root", shot.string()}, env, dir);
    const std::string at =
        "p{" + std::to_string(left + o.width / 2) + "," + std::to_string(top + o.height / 2) + "}";
    const std::string pixel = run_capture(
        {"/usr/bin/convert", shot.string(), "-format",
         "%[fx:int(255*" + at + ".r+0.5)],%[fx:int(255*" + at + ".g+0.5)],%[fx:int(255*" + at + ".b+0.5)]",
         "info:"},
        env, dir);
    const std::string top_colours =
        run_capture({"/usr/bin/convert", shot.string(), "-crop",
                     std::to_string(o.width) + "x" + std::to_string(o.height * 9 / 100) + "+" + std::to_string(left) +
                         "+" + std::to_string(top + o.height * 33 / 100),
                     "-unique-colors", "txt:"},
                    env, dir);
    o.drawn = pixel == "20,17,36" && top_colours.find("#FF3366") != std::string::npos;
    if (!o.drawn) std::this_thread::sleep_for(500ms);
  }

  kill(c.pid, SIGTERM);
  o.exit_code = wait_for(c.pid, 60s);
  o.old_removed = !fs::exists(dir / "bin" / "VexwoldLauncher.old");
  o.imgui_ini = fs::exists(dir / "cwd" / "imgui.ini") || fs::exists(dir / "data" / "imgui.ini");
  if (o.exit_code != 0) ADD_FAILURE() << read_file(dir / "err.txt");
  return o;
}

std::vector<std::string> keys_of(const std::string& ini) {
  std::vector<std::string> keys;
  std::istringstream in(ini);
  std::string line;
  while (std::getline(in, line)) keys.push_back(line.substr(0, line.find('=')));
  return keys;
}

}  // namespace

TEST(LauncherWindow, NoSavedSizeOpensAt1000x840AndRewritesTheFile) {
  const Opened o = open_and_close("fresh", "");
  EXPECT_EQ(o.width, 1000);
  EXPECT_EQ(o.height, 840);
  EXPECT_TRUE(o.drawn);
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_FALSE(o.imgui_ini);
  EXPECT_TRUE(o.old_removed);
  EXPECT_TRUE(o.has_icon);
  const vxl::LauncherSettings s = vxl::parse_launcher_ini(o.ini);
  EXPECT_EQ(s.window_width, 1000u);
  EXPECT_EQ(s.window_height, 840u);
  EXPECT_TRUE(s.window_x.has_value());
}

TEST(LauncherWindow, SavedSizeRulesAndKeyOrder) {
  // Keys out of order, an unknown key and a too-small size.
  const Opened small = open_and_close(
      "small", "use_msvc=0\nwidget=7\nwindow_height=900\nlang=de\nwindow_width=759\nmusic_mute=1\n");
  EXPECT_EQ(small.width, 1000);
  EXPECT_EQ(small.height, 840);
  EXPECT_EQ(small.exit_code, 0);
  EXPECT_EQ(keys_of(small.ini),
            (std::vector<std::string>{"lang",         "game_path",     "install_dir",     "sound",
                                      "skip_intro",   "resume",        "resume_slot",     "verbose",
                                      "window_width", "window_height", "maximized",       "window_x",
                                      "window_y",     "preview_zoom",  "preview_compare", "music_mute",
                                      "music_volume", "ui_scale",      "check_updates",   "use_msvc"}));
  EXPECT_EQ(vxl::parse_launcher_ini(small.ini).lang, 2);
  EXPECT_TRUE(vxl::parse_launcher_ini(small.ini).music_mute);

  const Opened big = open_and_close("big", "window_width=2000\nwindow_height=1200\nmusic_mute=1\n");
  EXPECT_EQ(big.width, 2000);
  EXPECT_EQ(big.height, 1200);
  EXPECT_EQ(big.exit_code, 0);
  EXPECT_TRUE(big.drawn);
  EXPECT_FALSE(big.imgui_ini);
}

TEST(LauncherWindow, NoDisplayIsAnError) {
  const Scratch tmp("nodisplay");
  const fs::path& dir = tmp.path();
  const auto env = environment({{"DISPLAY", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"SDL_VIDEODRIVER", std::nullopt},
                                {"CORVANE_DATA", (dir / "data").string()}});
  Child c = spawn({kLauncher.string()}, env, dir / "cwd", dir / "out.txt", dir / "err.txt");
  ASSERT_GT(c.pid, 0);
  EXPECT_EQ(wait_for(c.pid, 60s), 1);
  const std::string err = read_file(dir / "err.txt");
  EXPECT_NE(err.find("Error: "), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "data" / "launcher.ini"));
}

TEST(WindowOptions, OpeningSizeRules) {
  struct Case {
    std::uint32_t w, h;
    int ew, eh;
  };
  const Case cases[] = {
      {0, 0, 1000, 840},        {759, 900, 1000, 840},    {760, 599, 1000, 840},        {760, 600, 760, 600},
      {2000, 1200, 2000, 1200}, {9000, 5000, 7680, 4320}, {4294967295u, 700, 7680, 700}};
  for (const auto& c : cases)
    EXPECT_EQ(vxl::initial_window_size(c.w, c.h), std::pair(c.ew, c.eh)) << c.w << "x" << c.h;

  vxl::LauncherSettings s;
  s.maximized = true;
  s.window_x = 5;
  const vxl::WindowOptions o = vxl::window_options(s);
  EXPECT_EQ(o.title, "VexwoldRecomp  —  launcher v0.3.1");
  EXPECT_TRUE(o.maximized);
  EXPECT_EQ(o.min_width, 760);
  EXPECT_EQ(o.min_height, 600);
  EXPECT_GT(o.icon.width, 0u);
  EXPECT_EQ(o.icon.pixels.size(), o.icon.width * o.icon.height * 4);
  EXPECT_FALSE(vxl::decode_png_bytes(std::span<const std::uint8_t>()).has_value());
}
