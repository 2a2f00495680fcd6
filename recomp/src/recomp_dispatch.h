// The table that sends each instruction to its translator by capstone's
// instruction id, and the one entry point that translates an instruction.
#pragma once

#include "recomp_decode.h"
#include "recomp_result.h"

namespace vxr {

struct Recompiler;
struct FunctionState;
class CodeOut;

// Appends the statements of one instruction of the function `fn`; on an
// error (the text that makes the caller emit a TRAP) the caller drops what
// was appended.
using InsnTranslator = Status (*)(Recompiler& rc, FunctionState& fn, const DecodedInsn& insn, CodeOut& out);

Status append_instruction(Recompiler& rc, FunctionState& fn, const DecodedInsn& insn, CodeOut& out);

}  // namespace vxr
