// A whole recompiler run (reading the executable, discovery, translation,
// writing the files) against its floor: capstone alone decoding, once each,
// the instructions the run decoded. Both run in this process on the same
// >1 MiB compiler-built program; the target is 4 times the floor. A second
// figure compares the translation time per function over all the functions
// with the same over a quarter of them: near 1 unless something grows with
// the number of functions or labels, 2 at most.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_floor.h"
#include "bench_report.h"
#include "recomp.h"
#include "recomp_translate.h"

using vxr_bench::Clock;
using vxr_bench::seconds_since;

int main(int argc, char** argv) {
  const char* exe = argc > 1 ? argv[1] : VXR_BIG_EXE;
  const std::filesystem::path out = std::filesystem::path(VXR_BENCH_TMP) / "translate_bench";
  constexpr int kRounds = 5;  // best of several: the machine's noise only ever adds time
  double best_run = 1e9, best_floor = 1e9;
  std::size_t functions = 0, insns = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::filesystem::remove_all(out);
    auto t0 = Clock::now();
    auto rc = vxr::create_recompiler(exe);
    if (!rc) return vxr_bench::could_not_measure(rc.error());
    auto summary = vxr::run_recompile(*rc, VXR_RUNTIME_DIR, out, "big", "F", "fr");
    if (!summary) return vxr_bench::could_not_measure(summary.error());
    best_run = std::min(best_run, seconds_since(t0));
    functions = rc->functions.size();

    if (auto why = vxr_bench::measure_floor(*rc, best_floor, insns))
      return vxr_bench::could_not_measure(*why);
  }
  std::filesystem::remove_all(out);

  // Where the run's time goes: discovery alone, on a fresh recompiler.
  double best_discovery = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    auto rc = vxr::create_recompiler(exe);
    if (!rc) return vxr_bench::could_not_measure(rc.error());
    const auto t0 = Clock::now();
    vxr::discover_functions(*rc);
    best_discovery = std::min(best_discovery, seconds_since(t0));
  }

  // Translation alone, per function, over a quarter and over all functions
  // (each on a recompiler that has just discovered them).
  double per_function[2] = {0, 0};
  for (int share = 0; share < 2; ++share) {
    auto rc = vxr::create_recompiler(exe);
    if (!rc) return vxr_bench::could_not_measure(rc.error());
    vxr::discover_functions(*rc);
    std::vector<std::uint32_t> sorted(rc->functions.begin(), rc->functions.end());
    std::sort(sorted.begin(), sorted.end());
    if (share == 0) sorted.resize(std::max<std::size_t>(1, sorted.size() / 4));
    const auto t0 = Clock::now();
    std::string text;
    for (std::uint32_t entry : sorted) {
      text.clear();
      vxr::append_function(*rc, entry, text);
    }
    per_function[share] = seconds_since(t0) / static_cast<double>(sorted.size());
  }

  std::printf("full run: %zu functions, %zu instructions\n", functions, insns);
  std::printf("capstone alone (floor): %.3f ms\n", best_floor * 1e3);
  std::printf("full run:               %.3f ms\n", best_run * 1e3);
  std::printf("  of which discovery:   %.3f ms (%.2f x floor)\n", best_discovery * 1e3, best_discovery / best_floor);
  vxr_bench::report(vxr_bench::Figure("full run", best_run * 1e3, "ms")
                        .against(best_run / best_floor, "capstone alone")
                        .ratio_at_most(4.0));
  vxr_bench::report(vxr_bench::Figure("translation per function, all functions", per_function[1] * 1e6, "us")
                        .against(per_function[1] / per_function[0], "first quarter")
                        .ratio_at_most(2.0));
  return 0;
}
