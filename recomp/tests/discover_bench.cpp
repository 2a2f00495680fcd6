// Function discovery against its floor: capstone alone decoding, once each,
// the instructions that discovery decoded. Both run in this process on the
// same >1 MiB compiler-built program; discovery should stay within twice
// the floor.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_floor.h"
#include "recomp.h"

using vxr_bench::Clock;
using vxr_bench::seconds_since;

int main(int argc, char** argv) {
  const char* exe = argc > 1 ? argv[1] : VXR_BIG_EXE;
  auto image = vxr::load_le(exe);
  if (!image) {
    std::fprintf(stderr, "%s\n", image.error().c_str());
    return 1;
  }
  constexpr int kRounds = 5;
  double best_discovery = 1e9, best_floor = 1e9;
  std::size_t functions = 0, insns = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto rc = vxr::create_recompiler(*image);
    if (!rc) {
      std::fprintf(stderr, "%s\n", rc.error().c_str());
      return 1;
    }
    auto t0 = Clock::now();
    vxr::discover_functions(*rc);
    best_discovery = std::min(best_discovery, seconds_since(t0));
    functions = rc->functions.size();

    if (!vxr_bench::measure_floor(*rc, best_floor, insns)) return 1;
  }
  const double ratio = best_discovery / best_floor;
  std::printf("discovery: %zu functions, %zu instructions\n", functions, insns);
  std::printf("capstone alone (floor): %.3f ms\n", best_floor * 1e3);
  std::printf("discovery:              %.3f ms\n", best_discovery * 1e3);
  std::printf("ratio: %.2f (limit 2.00) %s\n", ratio, ratio <= 2.0 ? "ok" : "OVER THE LIMIT");
  // The verdict is printed, not returned, so the benchmarks after this one
  // still run.
  return 0;
}
