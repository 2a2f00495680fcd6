// Import of a 200 MB copy of the game from a folder, a zip and an ISO image,
// each timed against the tool a player would use instead (cp -r, unzip -q,
// xorriso -extract) in the same run. Prints import time / tool time: 1.0 is
// as fast as the tool, below is faster; the target is to be at most a ninth
// slower than the tool (a speed ratio of 0.9).
#include <chrono>
#include <cstdio>

#include "bench_report.h"
#include "copie.h"
#include "copie_test_util.h"

using namespace copie_test;

namespace {

double seconds(const std::function<bool()>& fn, bool& ok) {
  auto t0 = std::chrono::steady_clock::now();
  ok = fn() && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of three, the destination removed before each run (not timed);
// `ok` turns false when a run failed.
double best(const fs::path& dest, bool& ok, const std::function<bool()>& fn) {
  double b = 1e9;
  for (int i = 0; i < 3; ++i) {
    fs::remove_all(dest);
    run({"sync"});
    b = std::min(b, seconds(fn, ok));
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
    fs::remove_all(base);
    return vxr_bench::could_not_measure("zip and xorriso are needed to make the copies");
  }
  fs::path out = base / "out";
  const auto tool = [](std::vector<std::string> argv) { return [argv] { return run(argv) == 0; }; };
  const auto import = [&out](const fs::path& from) {
    return [&out, from] { return !vxl::import_game_copy(from, out, {}); };
  };
  struct Row {
    const char* name;
    const char* tool_name;
    double tool, ours;
  };
  bool ok = true;
  const Row rows[] = {
      {"import from a folder", "cp -r", best(out, ok, tool({"cp", "-r", game.string(), out.string()})),
       best(out, ok, import(game))},
      {"import from a zip", "unzip -q",
       best(out, ok, tool({"unzip", "-q", zip.string(), "-d", out.string()})), best(out, ok, import(zip))},
      {"import from an ISO image", "xorriso -extract",
       best(out, ok,
            tool({"xorriso", "-osirrox", "on", "-indev", iso.string(), "-extract", "/", out.string()})),
       best(out, ok, import(iso))},
  };
  fs::remove_all(base);
  for (const Row& r : rows)
    std::printf("%-26s tool %.3f s  import %.3f s  ratio %.2f\n", r.name, r.tool, r.ours, r.ours / r.tool);
  if (!ok)
    return vxr_bench::could_not_measure("an import or a tool's run failed, so its time measures nothing");
  for (const Row& r : rows)
    vxr_bench::report(
        vxr_bench::Figure(r.name, r.ours, "s").against(r.ours / r.tool, r.tool_name).ratio_at_most(1 / 0.9));
  return 0;
}
