// Translation of one function of the game into the text of one C function:
// head, labels, per-instruction comments, gap jumps and TRAP lines.
#pragma once

#include <cstdint>
#include <string>

#include "recomp_function.h"

namespace vxr {

struct Recompiler;

// The set-up of the function at `entry`: its instructions from exploration,
// its labels (the branch targets reached and the gap addresses), no `fz`.
FunctionState begin_function(Recompiler& rc, std::uint32_t entry);

// The C function of `fn` (set up by begin_function), its lines joined with
// "\n" and no final one, appended to `out`. Never fails: what cannot be
// translated becomes a TRAP line and an entry of `untranslated`.
void append_function(Recompiler& rc, FunctionState& fn, std::string& out);
// The same for the function at `entry`, set up on the way.
void append_function(Recompiler& rc, std::uint32_t entry, std::string& out);

}  // namespace vxr
