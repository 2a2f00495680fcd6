// Translation of one function of the game into the text of one C function:
// head, labels, per-instruction comments, gap jumps and TRAP lines.
#pragma once

#include <cstdint>
#include <string>

#include "recomp_decode.h"
#include "recomp_function.h"

namespace vxr {

struct Recompiler;
class CodeOut;
class WaitLoopSink;

// The set-up of the function at `entry`: its instructions from exploration,
// its labels (the branch targets reached and the gap addresses), no `fz`.
FunctionState begin_function(Recompiler& rc, std::uint32_t entry);

// The C function of `fn` (set up by begin_function), its lines joined with
// "\n" and no final one, appended to `out`. Never fails: what cannot be
// translated becomes a TRAP line and an entry of `untranslated`; the wait
// loops found join `wait_loops`.
void append_function(Recompiler& rc, FunctionState& fn, std::string& out);
// The same for the function at `entry`, set up on the way.
void append_function(Recompiler& rc, std::uint32_t entry, std::string& out);

// The statements of one decoded instruction of `fn`, each on a line of
// `out`: its translation or, when its translator refuses it, the TRAP that
// stands for it, the instruction then joining `untranslated` with the
// reason (in place of an earlier entry).
void append_statements(Recompiler& rc, WaitLoopSink& waits, FunctionState& fn, const DecodedInsn& insn,
                       CodeOut& out);

}  // namespace vxr
