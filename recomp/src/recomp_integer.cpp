/*
 * Translates one decoded instruction by its mnemonic text. families() maps each handled mnemonic
 * to a Family once, and append_instruction switches on that family to reach a group translator.
 * Rep-prefixed names and unlisted names that start with "f" are routed before or instead of the
 * table lookup. translate_instruction runs this into a newline-separated buffer and splits the
 * buffer into single statements.
 */
#include "recomp_integer.h"

#include <array>
#include <unordered_map>
#include <utility>

#include "recomp.h"
#include "recomp_flags.h"
#include "recomp_fpu.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

// Used only to fill the String family of the mnemonic table.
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

// Each Family names a case of the dispatch switch in append_instruction.
enum class Family : std::uint8_t { String, NoEffect, Fixed, Move, Arithmetic, Condition, Control, Ports, Segment, Double };

// Mnemonic -> family, looked up once per instruction.
const std::unordered_map<std::string_view, Family>& families() {
  // The table is built once, on the first call, by an immediately invoked lambda; emplace keeps
  // the first family given to a name.
  static const std::unordered_map<std::string_view, Family> table = [] {
    std::unordered_map<std::string_view, Family> t;
    for (std::string_view m : kStringMnemonics) t.emplace(m, Family::String);
    // fwait is listed so it becomes ";". The FPU fallback only sees names that are absent from
    // this table.
    for (std::string_view m : {"nop", "wait", "fwait", "cli", "sti"}) t.emplace(m, Family::NoEffect);
    // Only membership is recorded here; the statement is found again in kFixed at dispatch time.
    for (const auto& row : kFixed) t.emplace(row.first, Family::Fixed);
    for (std::string_view m : {"mov", "movzx", "movsx", "lea", "xchg", "push", "pop", "les", "lss", "lds", "lfs", "lgs"}) {
      t.emplace(m, Family::Move);
    }
    for (std::string_view m : {"add", "adc", "sub", "sbb", "cmp", "and", "or", "xor", "test", "inc", "dec", "neg", "not",
                               "shl", "sal", "shr", "sar", "rol", "ror", "rcl", "rcr", "mul", "imul", "div", "idiv"}) {
      t.emplace(m, Family::Arithmetic);
    }
    for (std::string_view m : {"jo",    "jno",    "jb",    "jae",  "je",    "jne",  "jbe",    "ja",
                               "js",    "jns",    "jp",    "jnp",  "jl",    "jge",  "jle",    "jg",
                               "seto",  "setno",  "setb",  "setae", "sete",  "setne", "setbe", "seta",
                               "sets",  "setns",  "setp",  "setnp", "setl",  "setge", "setle", "setg"}) {
      t.emplace(m, Family::Condition);
    }
    // capstone prints far transfers as "ljmp" and "lcall".
    for (std::string_view m : {"jmp", "call", "ret", "iretd", "loop", "loope", "loopne", "jecxz", "int", "int3", "hlt",
                               "enter", "ljmp", "lcall"}) {
      t.emplace(m, Family::Control);
    }
    for (std::string_view m : {"in", "out"}) t.emplace(m, Family::Ports);
    for (std::string_view m : {"verr", "verw", "lar", "lsl"}) t.emplace(m, Family::Segment);
    for (std::string_view m : {"shld", "shrd"}) t.emplace(m, Family::Double);
    return t;
  }();
  return table;
}

// The segment-check group, reached from the Segment family of append_instruction.
Status translate_segment_check(Recompiler& rc, const DecodedInsn& insn, CodeOut& out) {
  const std::string_view m = insn.mnemonic;
  if (m == "verr" || m == "verw") {
    // verr and verw read no operand and emit only LF_ZF(1).
    out.line({"LF_ZF(1);"});
    return {};
  }
  if (insn.operands.empty()) return error("instruction non gérée");
  // lar and lsl each write a fixed constant into their destination, chosen by mnemonic. A failed
  // write returns its error unchanged.
  if (auto st = append_write_operand(rc, insn.operands[0], m == "lar" ? "0x00cff300u" : "0xffffffffu", out.line()); !st)
    return st;
  // LF_ZF(1) is appended to the same line as the write.
  out.text() += " LF_ZF(1);";
  return {};
}

}  // namespace

Status append_instruction(Recompiler& rc, const DecodedInsn& insn, std::uint32_t entry, CodeOut& out) {
  const std::string_view m = insn.mnemonic;
  // Prefixed names such as "rep movsb" are not in the table, so they go to the string translator
  // before the lookup.
  if (m.starts_with("rep ") || m.starts_with("repe ") || m.starts_with("repne ")) return translate_string(insn, out);
  const auto found = families().find(m);
  if (found == families().end()) {
    // Unlisted names starting with "f" are taken as x87 and handed to translate_fpu.
    if (m.starts_with("f")) return translate_fpu(rc, insn, out);
    return error("instruction non gérée");
  }
  switch (found->second) {
    case Family::String: {
      // The SSE2 "movsd xmm, ..." shares the name; it has a register first.
      const bool sse_move =
          m == "movsd" && insn.operands.size() == 2 && insn.operands[0].kind == OperandKind::Register;
      if (sse_move) return error("instruction non gérée");
      return translate_string(insn, out);
    }
    case Family::NoEffect:
      out.line({";"});
      return {};
    case Family::Fixed:
      // Every Fixed name comes from kFixed, so this scan finds its row; the break is reached only
      // if the two tables disagree.
      for (const auto& [name, statement] : kFixed) {
        if (name == m) {
          out.line({statement});
          return {};
        }
      }
      break;
    case Family::Move:
      return translate_data_movement(rc, insn, out);
    case Family::Arithmetic:
      return translate_arithmetic(rc, insn, out);
    case Family::Condition:
      return translate_condition(rc, insn, entry, out);
    case Family::Control:
      return translate_control(rc, insn, entry, out);
    case Family::Ports:
      return translate_ports(rc, insn, out);
    case Family::Segment:
      return translate_segment_check(rc, insn, out);
    case Family::Double:
      // shld and shrd are refused with this text as the reason.
      return error("shld/shrd");
  }
  return error("instruction non gérée");
}

Result<Statements> translate_instruction(Recompiler& rc, const DecodedInsn& insn, std::uint32_t entry) {
  std::string text;
  // Each line() of out starts with the separator "\n", which the split below relies on.
  CodeOut out(text, "\n");
  if (auto st = append_instruction(rc, insn, entry, out); !st) return std::move(st).take_error();
  // Every statement follows a line break of its own.
  Statements lines;
  // Example: text "\nA;\nB;" has its first break at 3, so "A;" is taken from 1 with length 2. The
  // next search finds none, so "B;" runs to the end. An empty text gives no statements.
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = text.find('\n', at + 1);
    lines.emplace_back(text, at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    if (next == std::string::npos) break;
    at = next;
  }
  return lines;
}

}  // namespace vxr
