// Speed of the preview card: one render of a 320 x 140 game picture into a
// 1280 x 674 area through each display filter (and the HD view), and the
// time of a whole page frame with the preview shown, idle and re-rendering
// every frame. Headless: the toolkit's frame is built, nothing reaches a GPU.
// The renders are compared with the nearest-neighbour render, the frame
// that renders with the idle frame; the renders' target is 16 ms, a frame
// at 60 per second.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "fake_textures.h"
#include "preview_card.h"
#include "preview_section.h"
#include "ui_driver.h"

namespace {
using namespace vxl;
using clock_type = std::chrono::steady_clock;

// A busy picture (no flat areas, so xBR's edge tests all run).
RgbaImage game_picture(std::size_t w, std::size_t h) {
  RgbaImage img{std::vector<std::uint8_t>(w * h * 4), w, h};
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      std::uint8_t* p = &img.pixels[(y * w + x) * 4];
      p[0] = std::uint8_t(128 + 127 * std::sin(x * 0.11 + y * 0.05));
      p[1] = std::uint8_t((x * 7 + y * 3) & 0xf0);
      p[2] = std::uint8_t(((x / 9) ^ (y / 7)) * 37);
      p[3] = 255;
    }
  return img;
}

double ms_since(clock_type::time_point t0) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// Best of `rounds` renders, each with a new key.
double best_render_ms(const RgbaImage& pic, const RgbaImage* hd, PreviewKey key, int rounds) {
  test::FakeTextures fake;
  PreviewState st;
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    key.index = std::size_t(i);
    const auto t0 = clock_type::now();
    render_preview(st, &fake, pic, hd, key);
    best = std::min(best, ms_since(t0));
  }
  return best;
}

}  // namespace

int main() {
  const RgbaImage pic = game_picture(320, 140);
  const RgbaImage hd = game_picture(1280, 560);
  PreviewKey key;
  key.width = 1280;
  key.height = 674;
  key.aspect_43 = true;
  std::printf("preview render 1280 x 674, best of 15 (ms), %u cores\n", std::thread::hardware_concurrency());
  std::printf("%-22s %10s %10s\n", "filter", "whole", "zoom x4");
  std::vector<vxr_bench::Figure> figures;
  const auto render_figure = [&](const std::string& what, double ms) {
    const double nearest = figures.empty() ? ms : figures.front().value;
    figures.push_back(vxr_bench::Figure(what, ms, "ms").against(ms / nearest, "nearest").at_most(16.0));
  };
  const char* names[] = {"Nearest", "Smooth", "xBR", "CRT"};
  for (int f = 0; f < 4; ++f) {
    key.filter = DisplayFilter(f);
    key.zoom = false;
    const double whole = best_render_ms(pic, nullptr, key, 15);
    key.zoom = true;
    const double zoom = best_render_ms(pic, nullptr, key, 15);
    std::printf("%-22s %10.2f %10.2f\n", names[f], whole, zoom);
    render_figure(std::string(names[f]) + " render 1280x674", whole);
  }
  key.filter = DisplayFilter::Nearest;
  key.hd = true;
  key.zoom = false;
  const double hd_whole = best_render_ms(pic, &hd, key, 15);
  key.zoom = true;
  std::printf("%-22s %10.2f %10.2f\n", "HD view (1280 wide)", hd_whole, best_render_ms(pic, &hd, key, 15));
  render_figure("HD view render 1280x674", hd_whole);
  key.hd = false;
  key.compare = true;
  key.filter = DisplayFilter::Xbr;
  const double compare = best_render_ms(pic, nullptr, key, 15);
  std::printf("%-22s %10.2f %10s\n", "xBR + compare original", compare, "");
  render_figure("xBR + original render 1280x674", compare);

  // The whole page, preview shown, in a 1280 x 840 window.
  const auto data = std::filesystem::temp_directory_path() / ("preview_bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  ::setenv("CORVANE_DATA", data.c_str(), 1);
  test::UiDriver d(1280.0f, 840.0f);
  auto app = test::make_test_app(data);
  auto fake = std::make_shared<test::FakeTextures>();
  app->pictures.textures = fake;
  app->setup.shown = false;
  app->pictures.art.game_dir = "/games/vexwold";
  for (int i = 0; i < 7; ++i) {
    app->pictures.art.backdrop_names.push_back("LOC" + std::to_string(i));
    app->pictures.art.backdrop_images.push_back(pic);
  }
  app->pictures.art.hd_images.resize(7);
  d.frames(*app, 5);
  if (!d.find("preview_area")) {
    std::printf("%s\n", d.trace().text().c_str());
    std::filesystem::remove_all(data);
    return vxr_bench::could_not_measure("the page shows no preview");
  }
  const int frames = 300;
  const std::size_t uploads_before = fake->uploads();
  auto t0 = clock_type::now();
  d.frames(*app, frames);
  const double idle = ms_since(t0) / frames;
  const std::size_t idle_uploads = fake->uploads() - uploads_before;
  const std::size_t renders_before = app->pictures.preview.renders;
  t0 = clock_type::now();
  for (int i = 0; i < 30; ++i) {
    app->setup.game_settings.filter = DisplayFilter(i % 4);
    d.frame(*app);
  }
  const double busy = ms_since(t0) / 30;
  std::printf("full page frame (1280 x 840, headless), preview idle: %.3f ms\n", idle);
  std::printf(
      "full page frame (1280 x 840, headless), preview rendering: %.3f ms (%zu renders, filters in turn)\n",
      busy, app->pictures.preview.renders - renders_before);
  std::printf("%d idle frames uploaded %zu textures\n", frames, idle_uploads);
  std::filesystem::remove_all(data);
  figures.push_back(vxr_bench::Figure("page frame, preview idle", idle, "ms"));
  figures.push_back(
      vxr_bench::Figure("page frame, preview rendering", busy, "ms").against(busy / idle, "idle frame"));
  for (const auto& f : figures) vxr_bench::report(f);
  return 0;
}
