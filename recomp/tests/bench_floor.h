// The floor the recompiler's benchmarks measure against: capstone alone
// decoding, once each, the instructions a run decoded, with the same
// handle settings and the same 16-byte windows.
#pragma once

#include <capstone/capstone.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recomp.h"

namespace vxr_bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Floor {
  double seconds = 0;
  std::size_t instructions = 0;  // decoded by the run
  std::size_t decoded = 0;       // of those, decoded again by capstone alone
};

inline Floor capstone_floor(const vxr::Recompiler& rc) {
  std::vector<std::uint32_t> addresses;
  for (const auto& [a, insn] : rc.decode_cache)
    if (insn) addresses.push_back(a);
  std::sort(addresses.begin(), addresses.end());

  Floor floor;
  floor.instructions = addresses.size();
  csh h;
  cs_open(CS_ARCH_X86, CS_MODE_32, &h);
  cs_option(h, CS_OPT_DETAIL, CS_OPT_ON);
  cs_insn* insn = cs_malloc(h);
  const auto t0 = Clock::now();
  for (std::uint32_t a : addresses) {
    std::array<std::uint8_t, 16> window;
    vxr::read_linear_into(rc.image, a, window);
    const std::uint8_t* p = window.data();
    std::size_t size = window.size();
    std::uint64_t addr = a;
    floor.decoded += cs_disasm_iter(h, &p, &size, &addr, insn) ? 1 : 0;
  }
  floor.seconds = seconds_since(t0);
  cs_free(insn, 1);
  cs_close(&h);
  return floor;
}

// One round's floor: keeps the best time and the run's instruction count;
// why the floor means nothing when capstone alone decoded fewer
// instructions than the run.
inline std::optional<std::string> measure_floor(const vxr::Recompiler& rc, double& best_floor,
                                                std::size_t& insns) {
  const Floor alone = capstone_floor(rc);
  insns = alone.instructions;
  best_floor = std::min(best_floor, alone.seconds);
  if (alone.decoded != insns)
    return "capstone alone decoded " + std::to_string(alone.decoded) + " of the run's " +
           std::to_string(insns) + " instructions";
  return std::nullopt;
}

}  // namespace vxr_bench
