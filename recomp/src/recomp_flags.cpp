/*
 * Builds the C condition text for conditional jumps and setcc. kConditions pairs each jump id with
 * the setcc id of the same condition, the jump mnemonic and an expression over the lazy flag
 * readers. A cmp or test calls compare_shortcut first. It decodes the next instruction, and when
 * that is an unlabelled jcc or setcc, it emits "fz = ...;" and stores that instruction's address
 * in fn.fz_valid_at. translate_jcc and translate_setcc then read "fz" instead of the readers. So
 * the cmp or test must be translated before the instruction that follows it.
 */
#include "recomp_flags.h"

#include <capstone/capstone.h>

#include <array>
#include <utility>

#include "recomp.h"
#include "recomp_branch.h"
#include "recomp_function.h"
#include "recomp_integer.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

// Each conditional jump, the setcc of the same condition, and its flag
// expression over the lazy flag readers.
struct Condition {
  // jump_id and set_id are matched against instruction ids; jump is the mnemonic whose text after
  // "j" is the suffix key; readers is the flag expression emitted without a shortcut.
  unsigned jump_id, set_id;
  std::string_view jump, readers;
};

// Both lookups are linear scans over these 16 rows. Suffixes are unique, so each suffix or id
// finds at most one row.
constexpr std::array<Condition, 16> kConditions{{
    {X86_INS_JO, X86_INS_SETO, "jo", "cOF()"},
    {X86_INS_JNO, X86_INS_SETNO, "jno", "!cOF()"},
    {X86_INS_JB, X86_INS_SETB, "jb", "cCF()"},
    {X86_INS_JAE, X86_INS_SETAE, "jae", "!cCF()"},
    {X86_INS_JE, X86_INS_SETE, "je", "cZF()"},
    {X86_INS_JNE, X86_INS_SETNE, "jne", "!cZF()"},
    {X86_INS_JBE, X86_INS_SETBE, "jbe", "(cCF()||cZF())"},
    {X86_INS_JA, X86_INS_SETA, "ja", "!(cCF()||cZF())"},
    {X86_INS_JS, X86_INS_SETS, "js", "cSF()"},
    {X86_INS_JNS, X86_INS_SETNS, "jns", "!cSF()"},
    {X86_INS_JP, X86_INS_SETP, "jp", "cPF()"},
    {X86_INS_JNP, X86_INS_SETNP, "jnp", "!cPF()"},
    {X86_INS_JL, X86_INS_SETL, "jl", "(cSF()!=cOF())"},
    {X86_INS_JGE, X86_INS_SETGE, "jge", "(cSF()==cOF())"},
    {X86_INS_JLE, X86_INS_SETLE, "jle", "(cZF()||(cSF()!=cOF()))"},
    {X86_INS_JG, X86_INS_SETG, "jg", "(!cZF()&&(cSF()==cOF()))"},
}};

// The row of a conditional jump (or, with `set`, a setcc) by instruction id.
const Condition* condition_of_id(unsigned id, bool set) {
  // set chooses which id column is compared, so one table serves both jcc and setcc.
  for (const Condition& c : kConditions) {
    if ((set ? c.set_id : c.jump_id) == id) return &c;
  }
  return nullptr;
}

// "l" for the row of jl and setl.
std::string_view suffix_of(const Condition& c) { return c.jump.substr(1); }

// The row of "j" + suffix.
const Condition* condition_of_suffix(std::string_view suffix) {
  // Only the suffixes of the listed jump names match, so a suffix outside the 16 gives no row.
  for (const Condition& c : kConditions) {
    if (suffix_of(c) == suffix) return &c;
  }
  return nullptr;
}

// "fz" when the local holds the condition of the instruction at `address`,
// else the row's expression over the lazy flag readers.
std::string_view condition_text(std::int64_t fz_valid_at, const Condition& c, std::uint32_t address) {
  // fz_valid_at is -1 when no shortcut is pending, and no uint32_t address widened to int64 equals
  // -1, so the readers are used then.
  return fz_valid_at == static_cast<std::int64_t>(address) ? "fz" : c.readers;
}

struct WidthTypes {
  const char* u;
  const char* s;
};

// Any width other than 8 or 16 gets the 32-bit types.
WidthTypes types_for(unsigned width) {
  if (width == 8) return {"uint8_t", "int8_t"};
  if (width == 16) return {"uint16_t", "int16_t"};
  return {"uint32_t", "int32_t"};
}

}  // namespace

std::string flag_condition(std::int64_t fz_valid_at, std::string_view suffix, std::uint32_t address) {
  static constexpr Condition kNone{};
  // An unknown suffix falls back to the default kNone row rather than dereferencing a null
  // pointer.
  const Condition* c = condition_of_suffix(suffix);
  return std::string(condition_text(fz_valid_at, c ? *c : kNone, address));
}

// A test clears CF and OF, so each condition reduces to the result r. "be" becomes r==0, "l"
// becomes r<0, "b" is constant 0 and "ae" constant 1. Example: width 8 with "e" gives
// "((uint8_t)r==0)". The o, no, p and np conditions have no such form and give none.
std::optional<std::string> result_condition(std::string_view suffix, unsigned width) {
  const WidthTypes t = types_for(width);
  const std::string u = std::string("(") + t.u + ")r";
  const std::string s = std::string("(") + t.s + ")r";
  if (suffix == "e" || suffix == "be") return "(" + u + "==0)";
  if (suffix == "ne" || suffix == "a") return "(" + u + "!=0)";
  if (suffix == "s" || suffix == "l") return "(" + s + "<0)";
  if (suffix == "ns" || suffix == "ge") return "(" + s + ">=0)";
  if (suffix == "g") return "(" + s + ">0)";
  if (suffix == "le") return "(" + s + "<=0)";
  if (suffix == "b") return "0";
  if (suffix == "ae") return "1";
  return std::nullopt;
}

// Compares a and b directly at the operand width. Example: width 16 with "l" gives
// "((int16_t)a<(int16_t)b)". "s" and "ns" test the sign of the truncated difference. Overflow and
// parity give none.
std::optional<std::string> compare_condition(std::string_view suffix, unsigned width) {
  const WidthTypes t = types_for(width);
  const auto both = [](const char* type, const char* op) {
    return std::string("((") + type + ")a" + op + "(" + type + ")b)";
  };
  if (suffix == "e") return both(t.u, "==");
  if (suffix == "ne") return both(t.u, "!=");
  if (suffix == "a") return both(t.u, ">");
  if (suffix == "ae") return both(t.u, ">=");
  if (suffix == "b") return both(t.u, "<");
  if (suffix == "be") return both(t.u, "<=");
  if (suffix == "g") return both(t.s, ">");
  if (suffix == "ge") return both(t.s, ">=");
  if (suffix == "l") return both(t.s, "<");
  if (suffix == "le") return both(t.s, "<=");
  if (suffix == "s") return std::string("((") + t.s + ")(a-b)<0)";
  if (suffix == "ns") return std::string("((") + t.s + ")(a-b)>=0)";
  return std::nullopt;
}

namespace {

// The row of the condition that the instruction after a cmp or test
// consumes, and that instruction's address; none when no shortcut applies.
std::optional<std::pair<const Condition*, std::uint32_t>> shortcut_target(const Recompiler& rc,
                                                                          const FunctionState& fn,
                                                                          const DecodedInsn& insn) {
  // The candidate is the fall-through instruction, at the address just past the cmp or test.
  const std::uint32_t next_address = insn.address + insn.size;
  const InsnPtr next = decode_at(rc, next_address);
  // When nothing decodes at that address, there is no shortcut.
  if (!next) return std::nullopt;
  const unsigned id = plain_id(*next);
  const Condition* c = condition_of_id(id, false);
  if (!c) c = condition_of_id(id, true);
  // A labelled instruction can be reached by a jump from elsewhere, where fz does not hold this
  // cmp's condition, so the shortcut is refused.
  if (!c || fn.labels.contains(next->address)) return std::nullopt;
  return std::pair{c, next->address};
}

}  // namespace

bool is_conditional_jump(const DecodedInsn& insn) { return condition_of_id(plain_id(insn), false) != nullptr; }

std::optional<std::string> compare_shortcut(const Recompiler& rc, FunctionState& fn, const DecodedInsn& insn,
                                            bool is_cmp, unsigned width) {
  const auto target = shortcut_target(rc, fn, insn);
  if (!target) return std::nullopt;
  const std::string_view suffix = suffix_of(*target->first);
  const auto condition = is_cmp ? compare_condition(suffix, width) : result_condition(suffix, width);
  // fz_valid_at is set only after a condition exists, so a refused suffix leaves the jump on the
  // lazy readers.
  if (!condition) return std::nullopt;
  // From here the caller must emit the returned statement, or the following jump would read an fz
  // that was never assigned.
  fn.fz_valid_at = target->second;
  return "  fz = " + *condition + ";";
}

void append_compare_shortcut(const Recompiler& rc, FunctionState& fn, const DecodedInsn& insn, bool is_cmp,
                             unsigned width, CodeOut& out) {
  // One short text per cmp or test with a shortcut, beside the five lines of its block.
  if (auto fz = compare_shortcut(rc, fn, insn, is_cmp, width)) out.line({*fz});
}

InsnStatus translate_jcc(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out) {
  const Condition* c = condition_of_id(insn.id, false);
  if (!c) return error("instruction non gérée");
  std::uint32_t target = 0;
  if (!insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate) {
    target = static_cast<std::uint32_t>(insn.operands[0].imm);
  }
  // The line opens the "if (...)" and append_branch appends the branch statement to that same line
  // through out.text().
  out.line({"if (", condition_text(fn.fz_valid_at, *c, insn.address), ") "});
  append_branch(rc, waits, fn, insn.address, target, out.text());
  return {};
}

InsnStatus translate_setcc(const Recompiler& rc, WaitLoopSink&, FunctionState& fn, const DecodedInsn& insn,
                           CodeOut& out) {
  const Condition* c = condition_of_id(insn.id, true);
  if (!c) return error("instruction non gérée");
  if (insn.operands.empty()) return error("instruction non gérée");
  // The condition expression becomes the value written to the setcc destination operand.
  return append_write_operand(rc, insn.operands[0], condition_text(fn.fz_valid_at, *c, insn.address),
                              out.line());
}

}  // namespace vxr
