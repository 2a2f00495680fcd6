// The state of the one function being translated, beside the run-wide
// Recompiler: made fresh for each function, dropped after it.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "recomp_decode.h"

namespace vxr {

struct FunctionState {
  std::uint32_t entry = 0;         // the function's entry address
  InsnMap insns;                   // its instructions, from exploration; read by the wait-loop detector
  std::vector<char> continues;     // per instruction of `insns`: whether it can go on at its next address
  std::set<std::uint32_t> labels;  // its branch targets and gap addresses; a label never uses `fz`
  std::int64_t fz_valid_at = -1;   // the one jump or setcc whose condition the local `fz` holds, -1 for none
};

}  // namespace vxr
