// x87 instructions: one call of the runtime routine named after each
// instruction that cpu.h declares; the others are refused.
#pragma once

#include "recomp_decode.h"
#include "recomp_dispatch.h"
#include "recomp_integer.h"

namespace vxr {

// "FPU_FADDP(ST_REG(1));" when cpu.h declares FPU_FADDP; otherwise a refusal
// naming the routine, whose TRAP is the bare one.
InsnStatus translate_fpu(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);

}  // namespace vxr
