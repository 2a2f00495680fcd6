// Prints the time of each picture operation, the time ImageMagick or ffmpeg
// take on the same file, and the ratio of our time to theirs (below 1: we
// are faster). The filters' target is 16 ms a frame.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "art.h"
#include "bench_report.h"
#include "picture_fixtures.h"
#include "preview.h"

namespace fs = std::filesystem;
using namespace picture_fixtures;
using Clock = std::chrono::steady_clock;

namespace {

// Averages wall-clock time over `runs` calls, so any set-up inside `f` is counted too; the result
// is in milliseconds per call.
template <class F>
double ms_per_run(int runs, F&& f) {
  const auto t0 = Clock::now();
  for (int i = 0; i < runs; ++i) f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / runs;
}

// The time of a tool's run; NAN when it failed, so no ratio is taken
// against it.
double command_ms(const std::string& cmd, int runs) {
  bool failed = false;
  // `|| failed` keeps an earlier failure once a later run succeeds; every run is still timed,
  // failed or not.
  const double ms = ms_per_run(runs, [&] { failed = std::system(cmd.c_str()) != 0 || failed; });
  if (failed) std::printf("failed: %s\n", cmd.c_str());
  return failed ? NAN : ms;
}

// Filled by `line` and the filter loop, and reported only at the end of `main`, after all the
// printed lines.
std::vector<vxr_bench::Figure> figures;

void line(const char* what, double ours, const char* tool, double theirs) {
  // With a tool that failed, `theirs` is NAN, so the printed ratio and the figure's comparison are
  // NAN as well.
  std::printf("%-34s %9.3f ms   %-22s %9.3f ms   ratio %6.2f\n", what, ours, tool, theirs, ours / theirs);
  figures.push_back(vxr_bench::Figure(what, ours, "ms").against(ours / theirs, tool));
}

// A title-like animation: a palette, a full first frame, then deltas.
Bytes title_animation(std::size_t w, std::size_t h, int frames) {
  // The fixed seed builds the same animation on every run, so times from separate runs compare.
  std::mt19937 rng(3);
  std::vector<std::array<std::uint8_t, 3>> pal(256);
  for (auto& c : pal) c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
  std::vector<Bytes> chunks;
  Bytes first(w * h);
  // About one pixel in four gets a random value and the rest stay 0, so the first frame is neither
  // blank nor all noise.
  for (auto& v : first) v = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 0);
  chunks.push_back(flc_frame({palette256(0, pal), {16, first}}));
  for (int f = 1; f < frames; ++f) {
    Bytes lc;
    add16(lc, static_cast<std::uint32_t>(rng() % (h / 2)));
    add16(lc, static_cast<std::uint32_t>(h / 2));
    for (std::size_t l = 0; l < h / 2; ++l) {
      lc.push_back(1);
      lc.push_back(static_cast<std::uint8_t>(rng() % 50));
      lc.push_back(100);
      for (int k = 0; k < 100; ++k) lc.push_back(static_cast<std::uint8_t>(rng()));
    }
    chunks.push_back(flc_frame({{12, lc}}));
  }
  return flc(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), chunks);
}

}  // namespace

int main() {
  const fs::path dir = fs::path(VXR_TEST_TMP) / "art_bench";
  fs::create_directories(dir);
  const std::string pcx_path = (dir / "LOC01.PCX").string();
  // The picture is made fresh from a fixed seed, so both readers decode the same file; without
  // convert nothing can be compared.
  if (std::system(("/usr/bin/convert -seed 3 -size 320x200 plasma:fractal -colors 256 -type Palette " + pcx_path).c_str()) != 0)
    return vxr_bench::could_not_measure("ImageMagick's convert could not make the test picture");
  const Bytes pcx_bytes = read_file(pcx_path);

  std::printf("Picture readers (ours in process; the tools include their start-up)\n");
  const double pcx_ours = ms_per_run(200, [&] {
    auto img = vxl::decode_pcx(pcx_bytes);
    // Aborting stops a failed decode from being timed as a fast one.
    if (!img) std::abort();  // the picture convert made is a valid PCX
  });
  line("PCX 320x200 decode", pcx_ours, "convert pcx rgb:-",
       command_ms("/usr/bin/convert " + pcx_path + " rgb:- > /dev/null", 10));

  const Bytes anim = title_animation(320, 200, 40);
  const fs::path flc_path = dir / "OSSTTLE2.FLC";
  write_file(flc_path, anim);
  const double flc_ours = ms_per_run(20, [&] { (void)vxl::decode_title_flc_bytes(anim); });
  line("FLC 320x200 x40 title logo", flc_ours, "ffmpeg pal8",
       command_ms("ffmpeg -v error -i " + flc_path.string() + " -f rawvideo -pix_fmt pal8 -y /dev/null", 5));

  std::printf("\nFilters, 320x140 -> 1280x674 (rows shared over the cores)\n");
  const auto loc = vxl::load_loc_picture(dir, 1);
  if (!loc) return vxr_bench::could_not_measure("the test picture did not load as a location picture");
  const auto grid = vxl::rgb_grid_from_rgba(loc->pixels, loc->width, 0, 0, loc->width, loc->height);
  const char* names[] = {"nearest", "smooth", "xbr", "crt"};
  double nearest_ms = NAN;
  // The order matters: nearest (f = 0) runs first and sets `nearest_ms` before its own figure is
  // built, so its ratio is 1 and each later filter is measured against it.
  for (std::uint64_t f = 0; f < 4; ++f) {
    const double ms = ms_per_run(5, [&] { (void)vxl::render_filter_preview(grid, f, 1280, 674); });
    std::printf("%-34s %9.3f ms per frame\n", names[f], ms);
    if (f == 0) nearest_ms = ms;
    figures.push_back(vxr_bench::Figure(std::string(names[f]) + " filter 320x140 -> 1280x674", ms, "ms")
                          .against(ms / nearest_ms, "nearest")
                          .at_most(16.0));
  }

  const fs::path rgb = dir / "loc.rgb";
  Bytes raw;
  // Drops every fourth byte (alpha) so the file is plain rgb24, which the ffmpeg command reads
  // with the size 320x140.
  for (std::size_t i = 0; i < loc->pixels.size(); i += 4) raw.insert(raw.end(), &loc->pixels[i], &loc->pixels[i] + 3);
  write_file(rgb, raw);
  // 1280x560 is exactly four times 320x140, the output size of ffmpeg's xbr=4, unlike the 1280x674
  // above.
  const double xbr4 = ms_per_run(5, [&] { (void)vxl::render_filter_preview(grid, 2, 1280, 560); });
  std::printf("\n");
  line("xbr 320x140 -> 1280x560", xbr4, "ffmpeg xbr=4",
       command_ms("ffmpeg -v error -f rawvideo -pix_fmt rgb24 -s 320x140 -i " + rgb.string() +
                      " -vf xbr=4 -f rawvideo -y /dev/null",
                  5));
  for (const auto& f : figures) vxr_bench::report(f);
  return 0;
}
