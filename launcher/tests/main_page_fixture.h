// A launcher record that shows the whole main page: a project folder (with
// the build script that marks one), a found and built game, the normal view
// with its cards. Shared by the window's render tests and its benchmark.
#pragma once

#include <filesystem>
#include <fstream>

#include "main_app.h"

namespace vxl_test {

inline void show_built_main_page(vxl::LauncherApp& page, const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "root" / "runtime");
  std::ofstream(dir / "root" / "build_zig.sh") << "#!/bin/sh\n";
  page.project_root = dir / "root";
  page.report.game_dir = dir / "game";
  page.report.sdl2_ok = page.report.gl_ok = page.report.built = page.report.done = true;
  page.report.engine_can_load_save = true;
  page.report.zig = dir / "zig";
  page.report.recompiler = dir / "vxr";
  page.report.build_dir = dir / "root" / "build";
  page.setup_view = false;
  page.settings.ui_scale = 100;
  page.settings_saved = page.settings;
  page.game_settings_saved = page.game_settings;
}

}  // namespace vxl_test
