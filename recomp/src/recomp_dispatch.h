// The table that sends each instruction to its translator by capstone's
// instruction id, the one entry point that translates an instruction, and
// what a translator gives back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "recomp_decode.h"
#include "recomp_result.h"

namespace vxr {

struct Recompiler;
struct FunctionState;
class CodeOut;
class WaitLoopSink;

// Why a translator gives an instruction no statements. The function writer
// records the instruction with this reason among the untranslated ones and
// writes a TRAP at its address in their place.
struct Refusal {
  enum class Trap : std::uint8_t {
    Commented,  // "TRAP(0x…u); return; /* <instruction> */"
    Bare,       // "TRAP(0x…u); return;", for an x87 instruction whose routine cpu.h lacks
  };

  // An error of the operand helpers refuses the instruction as it is.
  Refusal(Error e) : text(std::move(e.text)) {}
  Refusal(std::string reason, Trap form) : text(std::move(reason)), trap(form) {}

  std::string text;  // the reason
  Trap trap = Trap::Commented;
};

// Nothing when the translator wrote the instruction's statements, else its
// refusal (after which the caller drops what was appended).
using InsnStatus = Result<void, Refusal>;

// Appends the statements of one instruction of the function `fn`. The run's
// record is only read; the wait loops that the instruction's jumps close go
// to `waits`.
using InsnTranslator = InsnStatus (*)(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                                      const DecodedInsn& insn, CodeOut& out);

InsnStatus append_instruction(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                              const DecodedInsn& insn, CodeOut& out);

}  // namespace vxr
