// The translators of the integer, control, string and port instructions
// (each one a rule of the dispatch table, or several ids' with the id
// telling them apart), and where every translator writes its statements.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recomp_decode.h"
#include "recomp_dispatch.h"
#include "recomp_result.h"

namespace vxr {

struct Recompiler;
struct FunctionState;

// Where the translators write an instruction's statements: each one on a
// line of its own after `lead` (the function writer's line break and
// indentation). The scratch texts keep their memory from one instruction to
// the next, so translating a function allocates next to nothing.
class CodeOut {
 public:
  CodeOut(std::string& text, std::string_view lead) : text_(text), lead_(lead) {}
  CodeOut(const CodeOut&) = delete;
  CodeOut& operator=(const CodeOut&) = delete;

  // Starts a statement; the caller appends its text to the string returned.
  std::string& line() {
    text_ += lead_;
    return text_;
  }
  // One whole statement.
  void line(std::initializer_list<std::string_view> pieces) {
    line();
    for (std::string_view p : pieces) text_ += p;
  }
  std::string& text() { return text_; }
  // Scratch text number i (below kScratch), emptied. Only the translator of
  // one instruction uses them, never the helpers it calls.
  static constexpr std::size_t kScratch = 3;
  std::string& scratch(std::size_t i) {
    scratch_[i].clear();
    return scratch_[i];
  }

 private:
  std::string& text_;
  std::string_view lead_;
  std::array<std::string, kScratch> scratch_;
};

// "MOVS8();", "REP_STOS32();", "REPE_CMPS8();", "REPNE_SCAS16();" ...
Result<std::string> translate_string_op(std::string_view mnemonic, std::optional<std::string_view> prefix);

// "rep", "repe" or "repne" when capstone printed that word before the
// instruction's name ("rep movsd"); none otherwise.
std::optional<std::string_view> repeat_word(std::string_view mnemonic);

// The repeat prefix found in the instruction's bytes ("repe" for F3, "repne"
// for F2, the last one winning), skipping segment, size and lock prefixes.
std::optional<std::string_view> scan_repeat_prefix(std::span<const std::uint8_t> bytes);

// True when the bytes carry the operand-size prefix 0x66 before the opcode.
bool has_operand_size_prefix(std::span<const std::uint8_t> bytes);

// The width (8, 16 or 32) of a string instruction from its opcode and its
// operand-size prefix; none when the bytes hold no string opcode.
std::optional<unsigned> string_width_from_bytes(std::span<const std::uint8_t> bytes);

// The translators of the dispatch table (recomp_dispatch.h), all of the
// InsnTranslator shape; those of several ids tell them apart by the id.

// Data movement (recomp_integer_move.cpp): movzx and movsx share translate_extend, the five
// far-pointer loads translate_far_load; verr, verw, lar and lsl are the segment checks.
InsnStatus translate_mov(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_extend(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                            const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_lea(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_xchg(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                          const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_push(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                          const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_pop(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_far_load(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                              const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_segment_check(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                                   const DecodedInsn& insn, CodeOut& out);

// Arithmetic (recomp_integer_alu.cpp): the block of add, adc, sub, sbb, cmp, and, or, xor
// and test; inc, dec, neg and not; the shifts and rotates; mul, imul, div and idiv; shld
// and shrd, which are refused.
InsnStatus translate_alu(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_unary(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                           const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_shift(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                           const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_multiply(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                              const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_double_shift(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                                  const DecodedInsn& insn, CodeOut& out);

// Control transfers and ports (recomp_integer_control.cpp): ljmp and lcall share
// translate_far; loop, loope, loopne and jecxz translate_loop; in and out translate_ports.
InsnStatus translate_ret(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_int(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_hlt(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_enter(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                           const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_jmp(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_call(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                          const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_far(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_loop(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                          const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_ports(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                           const DecodedInsn& insn, CodeOut& out);

// String instructions (recomp_integer_string.cpp), with or without a repeat prefix.
InsnStatus translate_string(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                            const DecodedInsn& insn, CodeOut& out);

}  // namespace vxr
