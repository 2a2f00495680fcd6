// The table that sends each instruction to its translator by capstone's
// instruction id, and the one entry point that translates an instruction.
#pragma once

#include <string_view>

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

// What one instruction id becomes: a constant statement, or the statements
// of a translator; neither for an instruction that is not handled.
struct InsnRule {
  std::string_view statement;
  InsnTranslator translate = nullptr;
};

// The instruction's id, or 0 (X86_INS_INVALID) when capstone printed a
// prefix word before its name ("lock inc", "bnd jmp", "rep movsd"): the
// instruction is then not the plain one its id names.
unsigned plain_id(const DecodedInsn& insn);

// The rule of an instruction id (the empty rule for ids out of range).
const InsnRule& insn_rule(unsigned id);

Status append_instruction(Recompiler& rc, FunctionState& fn, const DecodedInsn& insn, CodeOut& out);

}  // namespace vxr
