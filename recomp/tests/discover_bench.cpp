// Function discovery against its floor: capstone alone decoding, once each,
// the instructions that discovery decoded. Both run in this process on the
// same >1 MiB compiler-built program; the target is twice the floor.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_floor.h"
#include "bench_report.h"
#include "recomp.h"

using vxr_bench::Clock;
using vxr_bench::seconds_since;

int main(int argc, char** argv) {
  const char* exe = argc > 1 ? argv[1] : VXR_BIG_EXE;
  auto image = vxr::load_le(exe);
  if (!image) return vxr_bench::could_not_measure(image.error());
  constexpr int kRounds = 5;
  double best_discovery = 1e9, best_floor = 1e9;
  std::size_t functions = 0, insns = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto rc = vxr::create_recompiler(*image);
    if (!rc) return vxr_bench::could_not_measure(rc.error());
    auto t0 = Clock::now();
    vxr::discover_functions(*rc);
    best_discovery = std::min(best_discovery, seconds_since(t0));
    functions = rc->functions.size();

    if (auto why = vxr_bench::measure_floor(*rc, best_floor, insns))
      return vxr_bench::could_not_measure(*why);
  }
  std::printf("discovery: %zu functions, %zu instructions\n", functions, insns);
  std::printf("capstone alone (floor): %.3f ms\n", best_floor * 1e3);
  std::printf("discovery:              %.3f ms\n", best_discovery * 1e3);
  vxr_bench::report(vxr_bench::Figure("discovery", best_discovery * 1e3, "ms")
                        .against(best_discovery / best_floor, "capstone alone")
                        .ratio_at_most(2.0));
  return 0;
}
