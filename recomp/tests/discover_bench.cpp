// Function discovery against its floor: capstone alone decoding, once each,
// the instructions that discovery decoded. Both run in this process on the
// same >1 MiB compiler-built program; discovery should stay within twice
// the floor.
#include <capstone/capstone.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "recomp.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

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

    std::vector<std::uint32_t> addresses;
    for (const auto& [a, insn] : rc->decode_cache)
      if (insn) addresses.push_back(a);
    std::sort(addresses.begin(), addresses.end());
    insns = addresses.size();

    csh h;
    cs_open(CS_ARCH_X86, CS_MODE_32, &h);
    cs_option(h, CS_OPT_DETAIL, CS_OPT_ON);
    cs_insn* insn = cs_malloc(h);
    std::size_t decoded = 0;
    t0 = Clock::now();
    for (std::uint32_t a : addresses) {
      std::array<std::uint8_t, 16> window;
      vxr::read_linear_into(rc->image, a, window);
      const std::uint8_t* p = window.data();
      std::size_t size = window.size();
      std::uint64_t addr = a;
      decoded += cs_disasm_iter(h, &p, &size, &addr, insn) ? 1 : 0;
    }
    best_floor = std::min(best_floor, seconds_since(t0));
    cs_free(insn, 1);
    cs_close(&h);
    if (decoded != insns) {
      std::fprintf(stderr, "capstone decoded %zu of %zu instructions\n", decoded, insns);
      return 1;
    }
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
