#include "recomp_dispatch.h"

#include <capstone/capstone.h>

#include <array>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "recomp_flags.h"
#include "recomp_fpu.h"
#include "recomp_integer.h"

namespace vxr {

namespace {

// Instructions that are one constant statement. The 16-bit flag moves
// (0x66 9C / 9D, printed "pushf" / "popf") move two bytes, as the CPU does;
// the ones without effect in a flat protected-mode program are ";".
constexpr std::pair<unsigned, std::string_view> kStatements[] = {
    {X86_INS_CBW, "W(0) = (uint16_t)(int16_t)(int8_t)BL_(0);"},
    {X86_INS_CWDE, "R(0) = (uint32_t)(int32_t)(int16_t)W(0);"},
    {X86_INS_CWD, "W(2) = ((int16_t)W(0) < 0) ? 0xffffu : 0;"},
    {X86_INS_CDQ, "R(2) = ((int32_t)R(0) < 0) ? 0xffffffffu : 0;"},
    {X86_INS_CLC, "set_eflags(get_eflags() & ~1u);"},
    {X86_INS_STC, "set_eflags(get_eflags() | 1u);"},
    {X86_INS_CMC, "set_eflags(get_eflags() ^ 1u);"},
    {X86_INS_CLD, "cpu.df = 0;"},
    {X86_INS_STD, "cpu.df = 1;"},
    {X86_INS_LAHF, "BH_(0) = (uint8_t)get_eflags();"},
    {X86_INS_SAHF, "set_eflags((get_eflags() & ~0xffu) | BH_(0));"},
    {X86_INS_PUSHF, "PUSH16((uint16_t)get_eflags());"},
    {X86_INS_PUSHFD, "PUSH32(get_eflags());"},
    {X86_INS_POPF, "set_eflags((get_eflags() & 0xffff0000u) | POP16());"},
    {X86_INS_POPFD, "set_eflags(POP32());"},
    {X86_INS_PUSHAL, "PUSHAD();"},
    {X86_INS_POPAL, "POPAD();"},
    {X86_INS_LEAVE, "R(4) = R(5); R(5) = POP32();"},
    {X86_INS_IRETD, "R(4) += 12u; return;"},
    {X86_INS_INT3, "rt_int(3u);"},
    {X86_INS_NOP, ";"},
    {X86_INS_WAIT, ";"},
    {X86_INS_CLI, ";"},
    {X86_INS_STI, ";"},
};

struct TranslatorRow {
  InsnTranslator translate;
  std::initializer_list<unsigned> ids;
};

const TranslatorRow kTranslators[] = {
    {translate_string,
     {X86_INS_MOVSB, X86_INS_MOVSW, X86_INS_MOVSD, X86_INS_STOSB, X86_INS_STOSW, X86_INS_STOSD, X86_INS_LODSB,
      X86_INS_LODSW, X86_INS_LODSD, X86_INS_CMPSB, X86_INS_CMPSW, X86_INS_CMPSD, X86_INS_SCASB, X86_INS_SCASW,
      X86_INS_SCASD}},
    {translate_mov, {X86_INS_MOV}},
    {translate_extend, {X86_INS_MOVZX, X86_INS_MOVSX}},
    {translate_lea, {X86_INS_LEA}},
    {translate_xchg, {X86_INS_XCHG}},
    {translate_push, {X86_INS_PUSH}},
    {translate_pop, {X86_INS_POP}},
    {translate_far_load, {X86_INS_LES, X86_INS_LSS, X86_INS_LDS, X86_INS_LFS, X86_INS_LGS}},
    {translate_segment_check, {X86_INS_VERR, X86_INS_VERW, X86_INS_LAR, X86_INS_LSL}},
    {translate_alu,
     {X86_INS_ADD, X86_INS_ADC, X86_INS_SUB, X86_INS_SBB, X86_INS_CMP, X86_INS_AND, X86_INS_OR, X86_INS_XOR,
      X86_INS_TEST}},
    {translate_unary, {X86_INS_INC, X86_INS_DEC, X86_INS_NEG, X86_INS_NOT}},
    {translate_shift,
     {X86_INS_SHL, X86_INS_SAL, X86_INS_SHR, X86_INS_SAR, X86_INS_ROL, X86_INS_ROR, X86_INS_RCL, X86_INS_RCR}},
    {translate_multiply, {X86_INS_MUL, X86_INS_IMUL, X86_INS_DIV, X86_INS_IDIV}},
    {translate_double_shift, {X86_INS_SHLD, X86_INS_SHRD}},
    {translate_jcc,
     {X86_INS_JO, X86_INS_JNO, X86_INS_JB, X86_INS_JAE, X86_INS_JE, X86_INS_JNE, X86_INS_JBE, X86_INS_JA, X86_INS_JS,
      X86_INS_JNS, X86_INS_JP, X86_INS_JNP, X86_INS_JL, X86_INS_JGE, X86_INS_JLE, X86_INS_JG}},
    {translate_setcc,
     {X86_INS_SETO, X86_INS_SETNO, X86_INS_SETB, X86_INS_SETAE, X86_INS_SETE, X86_INS_SETNE, X86_INS_SETBE,
      X86_INS_SETA, X86_INS_SETS, X86_INS_SETNS, X86_INS_SETP, X86_INS_SETNP, X86_INS_SETL, X86_INS_SETGE,
      X86_INS_SETLE, X86_INS_SETG}},
    {translate_ret, {X86_INS_RET}},
    {translate_int, {X86_INS_INT}},
    {translate_hlt, {X86_INS_HLT}},
    {translate_enter, {X86_INS_ENTER}},
    {translate_jmp, {X86_INS_JMP}},
    {translate_call, {X86_INS_CALL}},
    // capstone names the far transfers "ljmp" and "lcall".
    {translate_far, {X86_INS_LJMP, X86_INS_LCALL}},
    {translate_loop, {X86_INS_LOOP, X86_INS_LOOPE, X86_INS_LOOPNE, X86_INS_JECXZ}},
    {translate_ports, {X86_INS_IN, X86_INS_OUT}},
};

// What one instruction id becomes: a constant statement, or the statements
// of a translator; neither for an instruction that is not handled.
struct InsnRule {
  std::string_view statement;
  InsnTranslator translate = nullptr;
};

using RuleTable = std::array<InsnRule, X86_INS_ENDING>;

RuleTable make_rules() {
  RuleTable rules{};
  for (const auto& [id, statement] : kStatements) rules[id].statement = statement;
  for (const TranslatorRow& row : kTranslators) {
    for (unsigned id : row.ids) rules[id].translate = row.translate;
  }
  // Every other instruction whose name starts with "f" is an x87 one: the FPU
  // translator calls the runtime routine of that name or refuses it.
  csh handle = 0;
  if (cs_open(CS_ARCH_X86, CS_MODE_32, &handle) == CS_ERR_OK) {
    for (unsigned id = X86_INS_INVALID + 1; id < X86_INS_ENDING; ++id) {
      const char* name = cs_insn_name(handle, id);
      if (name && name[0] == 'f' && rules[id].statement.empty() && !rules[id].translate) {
        rules[id].translate = translate_fpu;
      }
    }
    cs_close(&handle);
  }
  return rules;
}

// The rule of an instruction id (the empty rule for ids out of range).
const InsnRule& insn_rule(unsigned id) {
  static const RuleTable rules = make_rules();
  static const InsnRule none{};
  return id < rules.size() ? rules[id] : none;
}

}  // namespace

InsnStatus append_instruction(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                              const DecodedInsn& insn, CodeOut& out) {
  // A repeated string instruction; any other prefix word ("lock", "bnd")
  // leaves the instruction unhandled.
  if (repeat_word(insn.mnemonic)) return translate_string(rc, waits, fn, insn, out);
  const InsnRule& rule = insn_rule(plain_id(insn));
  if (!rule.statement.empty()) {
    out.line({rule.statement});
    return {};
  }
  if (rule.translate) return rule.translate(rc, waits, fn, insn, out);
  return error("instruction non gérée");
}

}  // namespace vxr
