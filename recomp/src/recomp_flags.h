// Conditions of conditional jumps, setcc and conditional loops: the lazy
// flag readers, and the shortcut that lets a cmp or test hand its finished
// condition to the jump right after it through the local `fz`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recomp_decode.h"
#include "recomp_dispatch.h"
#include "recomp_result.h"

namespace vxr {

struct Recompiler;
struct FunctionState;

// "fz" when the local holds this instruction's condition, else the flag
// expression of "j" + suffix over the lazy flag readers.
std::string flag_condition(std::int64_t fz_valid_at, std::string_view suffix, std::uint32_t address);

// The condition over the result r of a test, or over a and b of a cmp, at
// the width of the compared operands; none for the overflow and parity
// conditions.
std::optional<std::string> result_condition(std::string_view suffix, unsigned width);
std::optional<std::string> compare_condition(std::string_view suffix, unsigned width);

// Whether the instruction is one of the 16 conditional jumps (by its id).
bool is_conditional_jump(const DecodedInsn& insn);

// After a cmp (is_cmp) or test at `insn`: the "  fz = ...;" statement when the
// next instruction is a conditional jump or setcc that is not a label of
// `fn`; records that instruction's address in fn.fz_valid_at.
std::optional<std::string> compare_shortcut(const Recompiler& rc, FunctionState& fn, const DecodedInsn& insn,
                                            bool is_cmp, unsigned width);

class CodeOut;

// The same shortcut written as a statement of `out`, when there is one.
void append_compare_shortcut(const Recompiler& rc, FunctionState& fn, const DecodedInsn& insn, bool is_cmp,
                             unsigned width, CodeOut& out);

// Conditional jumps and setcc (translators of the dispatch table).
InsnStatus translate_jcc(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out);
InsnStatus translate_setcc(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                           const DecodedInsn& insn, CodeOut& out);

}  // namespace vxr
