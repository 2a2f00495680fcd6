// A fixture game for the picture jobs: a few PCX pictures made with
// ImageMagick (two backdrops, a cutscene, the action bar and one sprite
// sheet in a sub-folder), and the stand-in Upscayl installed with models.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat_process.h"
#include "plat_system.h"

namespace vxl_test {

inline bool run_ok(const std::vector<std::string>& argv) {
  vxl::Command c;
  c.program = argv[0];
  c.args.assign(argv.begin() + 1, argv.end());
  auto r = vxl::capture_process(c);
  return std::holds_alternative<vxl::Captured>(r) && std::get<vxl::Captured>(r).status &&
         std::get<vxl::Captured>(r).status->success();
}

// The game folder `g` (created), holding PELLAM.EXE and INTRO.EXE stand-ins
// so the requirements check takes it as a game folder. False when
// ImageMagick failed.
inline bool make_pcx_game(const std::filesystem::path& g) {
  std::filesystem::create_directories(g / "GRAPHICS");
  std::ofstream(g / "PELLAM.EXE") << "not the game";
  std::ofstream(g / "INTRO.EXE") << "not the game";
  const std::string convert = "/usr/bin/convert";
  const auto pcx = [&](const std::filesystem::path& p) { return "PCX:" + p.string(); };
  return run_ok({convert, "-size", "320x200", "gradient:navy-orange", "-colors", "64", "-type", "Palette",
                 pcx(g / "LOC01.PCX")}) &&
         run_ok({convert, "-size", "320x200", "plasma:green-blue", "-seed", "3", "-colors", "64", "-type", "Palette",
                 pcx(g / "LOC20.PCX")}) &&
         run_ok({convert, "-size", "320x200", "gradient:red-black", "-colors", "32", "-type", "Palette",
                 pcx(g / "CLIO1.PCX")}) &&
         run_ok({convert, "-size", "320x200", "xc:gray40", "-fill", "white", "-draw", "rectangle 10,150 100,190",
                 "-type", "Palette", "-colors", "8", pcx(g / "PANEL1.PCX")}) &&
         // Two sprites on a black (index 0) sheet: cells (0,0) and (1,1).
         run_ok({convert, "-size", "96x64", "xc:black", "-fill", "yellow", "-draw", "circle 16,16 16,4", "-fill",
                 "green", "-draw", "rectangle 40,36 60,60", "-type", "Palette", "-colors", "8",
                 pcx(g / "GRAPHICS" / "OSS.PCX")});
}

// The stand-in Upscayl at <dir>/resources/bin/upscayl-bin with these models
// in <dir>/resources/models; returns the program's path.
inline std::filesystem::path install_upscayl(const std::filesystem::path& dir, const std::vector<std::string>& models) {
  const auto bin = dir / "resources" / "bin" / "upscayl-bin";
  std::filesystem::create_directories(bin.parent_path());
  std::filesystem::create_directories(dir / "resources" / "models");
  std::filesystem::copy_file(std::filesystem::path(VXR_SOURCE_DIR) / "launcher" / "tests" / "fixtures" / "upscayl-bin",
                             bin, std::filesystem::copy_options::overwrite_existing);
  for (const auto& m : models) std::ofstream(dir / "resources" / "models" / (m + ".param"));
  return bin;
}

// Width x height of a PNG file, from its header; (0, 0) when it is none.
inline std::pair<std::uint32_t, std::uint32_t> png_size(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string b(24, '\0');
  if (!in.read(b.data(), 24) || b.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
  };
  return {be(16), be(20)};
}

}  // namespace vxl_test
