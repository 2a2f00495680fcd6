// Import of a 200 MB copy of the game from a folder, a zip and an ISO image,
// each timed against the tool a player would use instead (cp -r, unzip -q,
// xorriso -extract) in the same run. Prints tool time / import time: 1.0 is
// as fast as the tool, above is faster.
#include <chrono>
#include <cstdio>

#include "copie.h"
#include "copie_test_util.h"

using namespace copie_test;

namespace {

double seconds(const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of three, the destination removed before each run (not timed).
double best(const fs::path& dest, const std::function<void()>& fn) {
  double b = 1e9;
  for (int i = 0; i < 3; ++i) {
    fs::remove_all(dest);
    run({"sync"});
    b = std::min(b, seconds(fn));
  }
  fs::remove_all(dest);
  return b;
}

}  // namespace

int main() {
  fs::path base = fs::path(VXR_TEST_TMP) / "import_bench";
  fs::remove_all(base);
  fs::path game = base / "game";
  make_game(game);
  // 200 MB: a few large data files and many small ones, as on the CD.
  for (int i = 0; i < 40; ++i) write_file(game / "VIDEO" / ("V" + std::to_string(i) + ".FLC"), bytes(4'500'000, 100 + i));
  for (int i = 0; i < 400; ++i) write_file(game / "DATA" / ("F" + std::to_string(i) + ".DAT"), bytes(50'000, 1000 + i));
  fs::path zip = base / "game.zip", iso = base / "game.iso";
  if (run({"zip", "-q", "-r", zip.string(), "."}, game) != 0 ||
      run({"xorriso", "-as", "mkisofs", "-o", iso.string(), game.string()}) != 0) {
    std::fprintf(stderr, "zip and xorriso are needed\n");
    return 1;
  }
  fs::path out = base / "out";
  struct Row {
    const char* name;
    double tool, ours;
  } rows[] = {
      {"folder vs cp -r", best(out, [&] { run({"cp", "-r", game.string(), out.string()}); }),
       best(out, [&] { vxl::import_game_copy(game, out, {}); })},
      {"zip vs unzip -q", best(out, [&] { run({"unzip", "-q", zip.string(), "-d", out.string()}); }),
       best(out, [&] { vxl::import_game_copy(zip, out, {}); })},
      {"iso vs xorriso -extract",
       best(out, [&] { run({"xorriso", "-osirrox", "on", "-indev", iso.string(), "-extract", "/", out.string()}); }),
       best(out, [&] { vxl::import_game_copy(iso, out, {}); })},
  };
  for (const Row& r : rows)
    std::printf("%-26s tool %.3f s  import %.3f s  speed ratio %.2f%s\n", r.name, r.tool, r.ours, r.tool / r.ours,
                r.tool / r.ours >= 0.9 ? "" : "  (below 0.9)");
  fs::remove_all(base);
  return 0;
}
