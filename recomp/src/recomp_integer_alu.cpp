// The arithmetic and logic block, one-operand arithmetic, shifts and
// rotates, multiplication and division.
#include <string>

#include "recomp.h"
#include "recomp_flags.h"
#include "recomp_integer.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

const char* width_mask(const DecodedInsn& insn) {
  if (!insn.operands.empty() && insn.operands[0].size == 1) return "0xffu";
  if (!insn.operands.empty() && insn.operands[0].size == 2) return "0xffffu";
  return "0xffffffffu";
}

unsigned first_width(const DecodedInsn& insn) {
  return insn.operands.empty() ? 32u : insn.operands[0].size * 8u;
}

Result<Statements> translate_alu(Recompiler& rc, const DecodedInsn& insn) {
  const std::string_view m = insn.mnemonic;
  const auto& ops = insn.operands;
  if (ops.size() < 2) return error("instruction non gérée");
  const unsigned w = first_width(insn);
  const char* mask = width_mask(insn);
  const bool cleared = m == "xor" && ops[0].kind == OperandKind::Register &&
                       ops[1].kind == OperandKind::Register && ops[0].reg == ops[1].reg;
  const bool carry = m == "adc" || m == "sbb";
  const bool compare = m == "cmp" || m == "test";

  Statements out;
  out.reserve(7);
  out.emplace_back("{");
  if (cleared) {
    out.emplace_back("  uint32_t r = 0;");
  } else {
    VXR_TRY(a, read_operand(rc, ops[0], w));
    VXR_TRY(b, read_operand(rc, ops[1], w));
    out.push_back(cat({"  uint32_t a = ", a, ", b = ", b, ";"}));
    if (carry) out.emplace_back("  uint32_t c = cCF();");
    const char* expr = m == "add"                  ? "(a + b)"
                       : m == "adc"                ? "(a + b + c)"
                       : m == "sub" || m == "cmp"  ? "(a - b)"
                       : m == "sbb"                ? "(a - b - c)"
                       : m == "and" || m == "test" ? "(a & b)"
                       : m == "or"                 ? "(a | b)"
                                                   : "(a ^ b)";
    out.push_back(cat({"  uint32_t r = ", expr, " & ", mask, ";"}));
  }
  const char* record = m == "add"                 ? "  LF(LF_ADD, "
                       : m == "adc"               ? "  LF(LF_ADC, "
                       : m == "sub" || m == "cmp" ? "  LF(LF_SUB, "
                       : m == "sbb"               ? "  LF(LF_SBB, "
                                                  : "  LF(LF_LOGIC, ";
  const char* tail = m == "add" || m == "sub" || m == "cmp" ? ", a, b, r, 0);" : carry ? ", a, b, r, c);" : ", 0, 0, r, 0);";
  out.push_back(cat({record, width_text(w), tail}));
  if (!compare) {
    VXR_TRY(store, write_operand(rc, ops[0], "r"));
    out.push_back(cat({"  ", store}));
  } else if (auto fz = compare_shortcut(rc, insn, m == "cmp", w)) {
    out.push_back(std::move(*fz));
  }
  out.emplace_back("}");
  return out;
}

Result<Statements> translate_unary(Recompiler& rc, const DecodedInsn& insn) {
  const std::string_view m = insn.mnemonic;
  if (insn.operands.empty()) return error("instruction non gérée");
  const Operand& op = insn.operands[0];
  VXR_TRY(value, read_operand(rc, op));
  if (m == "not") {
    VXR_TRY(store, write_operand(rc, op, cat({"~", value})));
    return statements(std::move(store));
  }
  const std::string mask = width_mask(insn);
  const std::string ws = std::to_string(first_width(insn));
  VXR_TRY(store, write_operand(rc, op, "r"));
  Statements out{"{"};
  out.push_back(cat({"  uint32_t a = ", value, "; uint32_t c = ", m == "neg" ? "0" : "cCF()", ";"}));
  if (m == "inc") {
    out.push_back(cat({"  uint32_t r = (a + 1) & ", mask, ";"}));
    out.push_back(cat({"  LF(LF_INC, ", ws, ", a, 0, r, c);"}));
  } else if (m == "dec") {
    out.push_back(cat({"  uint32_t r = (a - 1) & ", mask, ";"}));
    out.push_back(cat({"  LF(LF_DEC, ", ws, ", a, 0, r, c);"}));
  } else {
    out.push_back(cat({"  uint32_t r = (0u - a) & ", mask, ";"}));
    out.push_back(cat({"  LF(LF_NEG, ", ws, ", a, 0, r, c);"}));
  }
  out.push_back(cat({"  ", store}));
  out.emplace_back("}");
  return out;
}

Result<Statements> translate_shift(Recompiler& rc, const DecodedInsn& insn) {
  const std::string_view m = insn.mnemonic;
  if (insn.operands.empty()) return error("instruction non gérée");
  const char* routine = m == "shl" || m == "sal" ? "SHL"
                        : m == "shr"             ? "SHR"
                        : m == "sar"             ? "SAR"
                        : m == "rol"             ? "ROL"
                        : m == "ror"             ? "ROR"
                        : m == "rcl"             ? "RCL"
                                                 : "RCR";
  std::string count = "1u";
  if (insn.operands.size() > 1) {
    VXR_TRY(c, read_operand(rc, insn.operands[1], 8u));
    count = c;
  }
  VXR_TRY(value, read_operand(rc, insn.operands[0]));
  VXR_TRY(store, write_operand(rc, insn.operands[0], "r"));
  return statements("{", cat({"  uint32_t n = (", count, ") & 31u;"}),
                    cat({"  uint32_t r = ", routine, width_text(first_width(insn)), "(", value, ", n);"}),
                    cat({"  ", store}), "}");
}

Result<Statements> translate_multiply(Recompiler& rc, const DecodedInsn& insn) {
  const std::string_view m = insn.mnemonic;
  const auto& ops = insn.operands;
  if (ops.empty()) return error("instruction non gérée");
  const unsigned w = first_width(insn);

  if (m == "imul" && ops.size() >= 2) {
    const char* wide = w == 32 ? "int64_t" : w == 16 ? "int32_t" : nullptr;
    const char* narrow = w == 32 ? "int32_t" : "int16_t";
    if (!wide) return error("imul " + std::to_string(w));
    std::string x;
    std::string y;
    if (ops.size() == 2) {
      VXR_TRY(rx, read_operand(rc, ops[0]));
      VXR_TRY(ry, read_operand(rc, ops[1]));
      x = rx;
      y = ry;
    } else {
      VXR_TRY(rx, read_operand(rc, ops[1]));
      x = rx;
      y = hex_u(static_cast<std::uint64_t>(ops[2].imm) & 0xffffffffu);
    }
    const std::string cast = std::string("(") + wide + ")(" + narrow + ")";
    VXR_TRY(store, write_operand(rc, ops[0], "p"));
    return statements("{", "  " + std::string(wide) + " p = " + cast + "(" + x + ") * " + cast + "(" + y + ");",
                      "  " + store, "  LF_MULFLAGS(p != " + cast + "p);", "}");
  }

  VXR_TRY(v, read_operand(rc, ops[0]));
  if (m == "div" || m == "idiv") {
    std::string name = m == "div" ? "DIV" : "IDIV";
    return statements(name + std::to_string(w) + "(" + v + ", " + hex_u(insn.address) + ");");
  }
  if (m == "mul") {
    if (w == 32) {
      return statements("{ uint64_t p = (uint64_t)R(0) * " + v + ";",
                        "  R(0) = (uint32_t)p; R(2) = (uint32_t)(p >> 32); LF_MULFLAGS(R(2) != 0); }");
    }
    if (w == 16) {
      return statements("{ uint32_t p = (uint32_t)W(0) * " + v + ";",
                        "  W(0) = (uint16_t)p; W(2) = (uint16_t)(p >> 16); LF_MULFLAGS(W(2) != 0); }");
    }
    return statements("{ uint16_t p = (uint16_t)BL_(0) * " + v + ";", "  W(0) = p; LF_MULFLAGS(BH_(0) != 0); }");
  }
  if (w == 32) {
    return statements("{ int64_t p = (int64_t)(int32_t)R(0) * (int32_t)" + v + ";",
                      "  R(0) = (uint32_t)p; R(2) = (uint32_t)(p >> 32); LF_MULFLAGS(p != (int64_t)(int32_t)p); }");
  }
  if (w == 16) {
    return statements("{ int32_t p = (int32_t)(int16_t)W(0) * (int16_t)" + v + ";",
                      "  W(0) = (uint16_t)p; W(2) = (uint16_t)(p >> 16); LF_MULFLAGS(p != (int32_t)(int16_t)p); }");
  }
  return statements("{ int16_t p = (int16_t)(int8_t)BL_(0) * (int8_t)" + v + ";",
                    "  W(0) = (uint16_t)p; LF_MULFLAGS(p != (int16_t)(int8_t)p); }");
}

}  // namespace

Result<Statements> translate_arithmetic(Recompiler& rc, const DecodedInsn& insn) {
  const std::string_view m = insn.mnemonic;
  if (m == "inc" || m == "dec" || m == "neg" || m == "not") return translate_unary(rc, insn);
  if (m == "shl" || m == "sal" || m == "shr" || m == "sar" || m == "rol" || m == "ror" || m == "rcl" || m == "rcr") {
    return translate_shift(rc, insn);
  }
  if (m == "mul" || m == "imul" || m == "div" || m == "idiv") return translate_multiply(rc, insn);
  return translate_alu(rc, insn);
}

}  // namespace vxr
