// x87 instructions: one call of the runtime routine named after each
// instruction that cpu.h declares, a TRAP for the others.
#pragma once

#include "recomp_decode.h"
#include "recomp_integer.h"
#include "recomp_result.h"

namespace vxr {

struct Recompiler;
struct FunctionState;

// "FPU_FADDP(ST_REG(1));" when cpu.h declares FPU_FADDP; otherwise a TRAP
// statement and an entry of rc.untranslated (no error: the run goes on).
Status translate_fpu(Recompiler& rc, FunctionState& fn, const DecodedInsn& insn, CodeOut& out);

}  // namespace vxr
