// A launcher record that shows the whole main page: a project folder (with
// the build script that marks one), a found and built game, the normal view
// with its cards. Shared by the window's render tests and its benchmark.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>

#include "app.h"
#include "art_textures.h"
#include "picture_fixtures.h"

namespace vxl_test {

inline void show_built_main_page(vxl::LauncherApp& page, const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "root" / "runtime");
  std::ofstream(dir / "root" / "build_zig.sh") << "#!/bin/sh\n";
  page.setup.project_root = dir / "root";
  page.setup.report.game_dir = dir / "game";
  page.setup.report.sdl2_ok = page.setup.report.gl_ok = page.setup.report.built = page.setup.report.done =
      true;
  page.setup.report.engine_can_load_save = true;
  page.setup.report.zig = dir / "zig";
  page.setup.report.recompiler = dir / "vxr";
  page.setup.report.build_dir = dir / "root" / "build";
  page.setup.shown = false;
  page.setup.settings.ui_scale = 100;
  page.setup.settings_saved = page.setup.settings;
  page.setup.game_settings_saved = page.setup.game_settings;
}

// The game folder of `show_built_main_page` gets the header's seven
// backdrops (320 x 200, a different wash of colours each, dark at the edges
// like the game's) and a title animation, and the page loads them as the
// launcher does on a requirements report.
inline void add_header_pictures(vxl::LauncherApp& page, const std::filesystem::path& dir) {
  namespace pf = picture_fixtures;
  const std::filesystem::path game = dir / "game";
  pf::Bytes palette(768);
  for (int i = 0; i < 256; ++i) {
    palette[i * 3] = std::uint8_t(i);
    palette[i * 3 + 1] = std::uint8_t((i * 7) % 256);
    palette[i * 3 + 2] = std::uint8_t(255 - i);
  }
  int seed = 0;
  for (const auto name : vxl::HEADER_BACKDROPS) {
    ++seed;
    pf::Bytes indices(320 * 200, 0);
    for (std::size_t y = 10; y < 150; ++y)
      for (std::size_t x = 0; x < 320; ++x)
        indices[y * 320 + x] = std::uint8_t(1 + (x * std::size_t(seed) + y * 3 + (x ^ y) % 17) % 250);
    pf::write_file(game / (std::string(name) + ".PCX"), pf::pcx(320, 200, pf::raw_rle(indices), palette));
  }
  std::vector<std::array<std::uint8_t, 3>> gold(256);
  for (int i = 0; i < 256; ++i) gold[i] = {std::uint8_t(i), std::uint8_t(i * 210 / 255), 0};
  pf::Bytes logo(300 * 90, 0);
  for (std::size_t y = 20; y < 70; ++y)
    for (std::size_t x = 20; x < 280; ++x) logo[y * 300 + x] = (x / 12 + y / 10) % 3 ? 255 : 120;
  pf::write_file(game / "GRAPHICS" / "OSSTTLE2.FLC",
                 pf::flc(300, 90, {pf::flc_frame({pf::palette256(0, gold), {16, logo}})}));
  vxl::load_header_pictures(page.pictures, page.setup);
}

}  // namespace vxl_test
