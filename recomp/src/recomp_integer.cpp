#include "recomp_integer.h"

#include <array>
#include <utility>

#include "recomp.h"
#include "recomp_flags.h"
#include "recomp_fpu.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

constexpr std::array<std::string_view, 15> kStringMnemonics{
    "movsb", "movsw", "movsd", "stosb", "stosw", "stosd", "lodsb", "lodsw",
    "lodsd", "cmpsb", "cmpsw", "cmpsd", "scasb", "scasw", "scasd",
};

// Instructions that are one constant statement. The 16-bit flag moves
// (0x66 9C / 9D, printed "pushf" / "popf") move two bytes, as the CPU does.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kFixed{{
    {"cbw", "W(0) = (uint16_t)(int16_t)(int8_t)BL_(0);"},
    {"cwde", "R(0) = (uint32_t)(int32_t)(int16_t)W(0);"},
    {"cwd", "W(2) = ((int16_t)W(0) < 0) ? 0xffffu : 0;"},
    {"cdq", "R(2) = ((int32_t)R(0) < 0) ? 0xffffffffu : 0;"},
    {"clc", "set_eflags(get_eflags() & ~1u);"},
    {"stc", "set_eflags(get_eflags() | 1u);"},
    {"cmc", "set_eflags(get_eflags() ^ 1u);"},
    {"cld", "cpu.df = 0;"},
    {"std", "cpu.df = 1;"},
    {"lahf", "BH_(0) = (uint8_t)get_eflags();"},
    {"sahf", "set_eflags((get_eflags() & ~0xffu) | BH_(0));"},
    {"pushf", "PUSH16((uint16_t)get_eflags());"},
    {"pushfd", "PUSH32(get_eflags());"},
    {"popf", "set_eflags((get_eflags() & 0xffff0000u) | POP16());"},
    {"popfd", "set_eflags(POP32());"},
    {"pushal", "PUSHAD();"},
    {"popal", "POPAD();"},
    {"leave", "R(4) = R(5); R(5) = POP32();"},
}};

template <std::size_t N>
bool one_of(std::string_view m, const std::array<std::string_view, N>& names) {
  for (std::string_view n : names) {
    if (n == m) return true;
  }
  return false;
}

bool is_string_mnemonic(std::string_view m) { return one_of(m, kStringMnemonics); }

Result<Statements> translate_segment_check(Recompiler& rc, const DecodedInsn& insn) {
  const std::string& m = insn.mnemonic;
  if (m == "verr" || m == "verw") return Statements{"LF_ZF(1);"};
  if (insn.operands.empty()) return error("instruction non gérée");
  VXR_TRY(store, write_operand(rc, insn.operands[0], m == "lar" ? "0x00cff300u" : "0xffffffffu"));
  return Statements{store + " LF_ZF(1);"};
}

}  // namespace

Result<Statements> translate_instruction(Recompiler& rc, const DecodedInsn& insn, std::uint32_t entry) {
  const std::string& m = insn.mnemonic;

  if (m.starts_with("rep ") || m.starts_with("repe ") || m.starts_with("repne ")) return translate_string(insn);
  if (is_string_mnemonic(m)) {
    // The SSE2 "movsd xmm, ..." shares the name; it has a register first.
    const bool sse_move = m == "movsd" && insn.operands.size() == 2 &&
                          insn.operands[0].kind == OperandKind::Register;
    if (!sse_move) return translate_string(insn);
    return error("instruction non gérée");
  }
  if (m == "nop" || m == "wait" || m == "fwait" || m == "cli" || m == "sti") return Statements{";"};
  for (const auto& [name, statement] : kFixed) {
    if (name == m) return Statements{std::string(statement)};
  }
  static constexpr std::array<std::string_view, 12> kMoves{"mov", "movzx", "movsx", "lea", "xchg", "push",
                                                           "pop", "les", "lss", "lds", "lfs", "lgs"};
  if (one_of(m, kMoves)) return translate_data_movement(rc, insn);
  static constexpr std::array<std::string_view, 25> kArithmetic{
      "add", "adc", "sub", "sbb", "cmp", "and", "or",  "xor",  "test", "inc",  "dec", "neg", "not",
      "shl", "sal", "shr", "sar", "rol", "ror", "rcl", "rcr", "mul",  "imul", "div", "idiv"};
  if (one_of(m, kArithmetic)) return translate_arithmetic(rc, insn);
  if (jcc_conditions(m) || setcc_condition(m)) return translate_condition(rc, insn, entry);
  static constexpr std::array<std::string_view, 14> kControl{"jmp",    "call", "ret", "iretd", "loop",
                                                             "loope",  "loopne", "jecxz", "int", "int3",
                                                             "hlt",    "enter", "ljmp", "lcall"};
  if (one_of(m, kControl)) return translate_control(rc, insn, entry);
  if (m == "in" || m == "out") return translate_ports(rc, insn);
  if (m == "verr" || m == "verw" || m == "lar" || m == "lsl") return translate_segment_check(rc, insn);
  if (m == "shld" || m == "shrd") return error("shld/shrd");
  if (m.starts_with("f")) return translate_fpu(rc, insn);
  return error("instruction non gérée");
}

}  // namespace vxr
