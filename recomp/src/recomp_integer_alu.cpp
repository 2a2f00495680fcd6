// The arithmetic and logic block, one-operand arithmetic, shifts and
// rotates, multiplication and division.
#include <capstone/capstone.h>

#include <string>

#include "recomp.h"
#include "recomp_flags.h"
#include "recomp_integer.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

// Returns the mask that cuts a result to the first operand's width: 0xffu for one byte, 0xffffu
// for two bytes, and 0xffffffffu for any other size or when there are no operands.
const char* width_mask(const DecodedInsn& insn) {
  if (!insn.operands.empty() && insn.operands[0].size == 1) return "0xffu";
  if (!insn.operands.empty() && insn.operands[0].size == 2) return "0xffffu";
  return "0xffffffffu";
}

// Gives the first operand's width in bits (its byte size times 8, so 2 gives 16), or 32 when the
// instruction has no operands.
unsigned first_width(const DecodedInsn& insn) {
  return insn.operands.empty() ? 32u : insn.operands[0].size * 8u;
}

// The expression, the flag record and its tail of each operation of the
// arithmetic and logic block.
struct AluOperation {
  // The C expression over a, b and c that computes the raw result, before it is masked to the
  // width.
  const char* expr;
  // The start of the LF flag-record statement with its kind; the width is appended after it, then
  // the tail.
  const char* record;
  // The logic tail passes zeros for both inputs and the carry. It never names a or b, which the
  // cleared xor block does not declare.
  const char* tail;
  bool carry;    // reads CF first (adc, sbb)
  bool compare;  // writes no operand (cmp, test)
};

// cmp shares sub's expression and record, and test shares and's; only the compare bit sets them
// apart. Any id other than the eight listed gets the xor entry.
AluOperation alu_operation(unsigned id) {
  static constexpr const char* kPlain = ", a, b, r, 0);";
  static constexpr const char* kCarry = ", a, b, r, c);";
  static constexpr const char* kLogic = ", 0, 0, r, 0);";
  switch (id) {
    case X86_INS_ADD: return {"(a + b)", "  LF(LF_ADD, ", kPlain, false, false};
    case X86_INS_ADC: return {"(a + b + c)", "  LF(LF_ADC, ", kCarry, true, false};
    case X86_INS_SUB: return {"(a - b)", "  LF(LF_SUB, ", kPlain, false, false};
    case X86_INS_CMP: return {"(a - b)", "  LF(LF_SUB, ", kPlain, false, true};
    case X86_INS_SBB: return {"(a - b - c)", "  LF(LF_SBB, ", kCarry, true, false};
    case X86_INS_AND: return {"(a & b)", "  LF(LF_LOGIC, ", kLogic, false, false};
    case X86_INS_TEST: return {"(a & b)", "  LF(LF_LOGIC, ", kLogic, false, true};
    case X86_INS_OR: return {"(a | b)", "  LF(LF_LOGIC, ", kLogic, false, false};
    default: return {"(a ^ b)", "  LF(LF_LOGIC, ", kLogic, false, false};  // xor
  }
}

}  // namespace

// Emits a braced block. It reads both operands at the first operand's width into a and b, computes
// r masked to that width and records the flags with LF. It then stores r into the first operand,
// or for cmp and test hands over to append_compare_shortcut. Fewer than two operands is an error.
InsnStatus translate_alu(const Recompiler& rc, WaitLoopSink&, FunctionState& fn, const DecodedInsn& insn,
                         CodeOut& out) {
  const auto& ops = insn.operands;
  if (ops.size() < 2) return error("instruction non gérée");
  const unsigned w = first_width(insn);
  const char* mask = width_mask(insn);
  const AluOperation op = alu_operation(insn.id);
  // A register xored with itself is known to give 0, so the block only declares r = 0 and reads
  // nothing. The flag record still runs as LF_LOGIC with that r.
  const bool cleared = insn.id == X86_INS_XOR && ops[0].kind == OperandKind::Register &&
                       ops[1].kind == OperandKind::Register && ops[0].reg == ops[1].reg;

  out.line({"{"});
  if (cleared) {
    out.line({"  uint32_t r = 0;"});
  } else {
    std::string& t = out.line();
    t += "  uint32_t a = ";
    if (auto st = append_read_operand(rc, ops[0], w, t); !st) return st;
    t += ", b = ";
    if (auto st = append_read_operand(rc, ops[1], w, t); !st) return st;
    t += ';';
    // adc and sbb sample CF into c before r is computed, and the carry tail passes the same c to
    // LF.
    if (op.carry) out.line({"  uint32_t c = cCF();"});
    // For example, adding the bytes a = 0xff and b = 0x01 gives (a + b) & 0xffu = 0.
    out.line({"  uint32_t r = ", op.expr, " & ", mask, ";"});
  }
  // The width goes in decimal right after the record head. The tail is added through out.text()
  // because it continues the same line, giving e.g. "  LF(LF_ADD, 16, a, b, r, 0);".
  append_dec(out.line() += op.record, w);
  out.text() += op.tail;
  if (!op.compare) {
    if (auto st = append_write_operand(rc, ops[0], "r", out.line() += "  "); !st) return st;
  } else {
    // cmp and test write no operand. The shortcut is told whether the instruction is cmp (true) or
    // test (false), along with the width.
    append_compare_shortcut(rc, fn, insn, insn.id == X86_INS_CMP, w, out);
  }
  out.line({"}"});
  return {};
}

// not becomes a single store of ~value, with no block and no flag record. inc, dec and neg read
// the operand into a, compute r masked to the first operand's width, record the flags and store r.
InsnStatus translate_unary(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                           CodeOut& out) {
  const unsigned id = insn.id;
  if (insn.operands.empty()) return error("instruction non gérée");
  const Operand& op = insn.operands[0];
  std::string& value = out.scratch(0);
  // A width of nullopt leaves the operand's own width to append_read_operand.
  if (auto st = append_read_operand(rc, op, std::nullopt, value); !st) return st;
  if (id == X86_INS_NOT) {
    std::string& inverted = out.scratch(1);
    inverted += '~';
    inverted += value;
    return append_write_operand(rc, op, inverted, out.line());
  }
  const std::string_view mask = width_mask(insn);
  std::string& store = out.scratch(1);
  // Both the read and the store text are built in scratch strings before any line is written. A
  // failing operand therefore returns before the "{" of the block is emitted.
  if (auto st = append_write_operand(rc, op, "r", store); !st) return st;
  out.line({"{"});
  // c is the carry passed to the record: cCF() for inc and dec, and 0 for neg.
  out.line({"  uint32_t a = ", value, "; uint32_t c = ", id == X86_INS_NEG ? "0" : "cCF()", ";"});
  // Any id other than inc or dec is taken as neg, (0u - a). For example, negating the byte 0x01
  // gives (0u - 1) & 0xffu = 0xff.
  const std::string_view form = id == X86_INS_INC ? "(a + 1)" : id == X86_INS_DEC ? "(a - 1)" : "(0u - a)";
  const std::string_view record =
      id == X86_INS_INC ? "  LF(LF_INC, " : id == X86_INS_DEC ? "  LF(LF_DEC, " : "  LF(LF_NEG, ";
  out.line({"  uint32_t r = ", form, " & ", mask, ";"});
  append_dec(out.line() += record, first_width(insn));
  out.text() += ", a, 0, r, c);";
  out.line({"  ", store});
  out.line({"}"});
  return {};
}

// Each shift or rotate becomes a call to a routine named by the operation and the first operand's
// width, such as SHL16 or RCR8. sal shares SHL, and any unlisted id becomes RCR.
InsnStatus translate_shift(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                           CodeOut& out) {
  if (insn.operands.empty()) return error("instruction non gérée");
  const unsigned id = insn.id;
  const char* routine = id == X86_INS_SHL || id == X86_INS_SAL ? "SHL"
                        : id == X86_INS_SHR                    ? "SHR"
                        : id == X86_INS_SAR                    ? "SAR"
                        : id == X86_INS_ROL                    ? "ROL"
                        : id == X86_INS_ROR                    ? "ROR"
                        : id == X86_INS_RCL                    ? "RCL"
                                                               : "RCR";
  std::string& count = out.scratch(0);
  // A second operand (an immediate or a register) is read at 8 bits. The one-operand form shifts
  // by 1.
  if (insn.operands.size() > 1) {
    if (auto st = append_read_operand(rc, insn.operands[1], 8u, count); !st) return st;
  } else {
    count = "1u";
  }
  std::string& value = out.scratch(1);
  if (auto st = append_read_operand(rc, insn.operands[0], std::nullopt, value); !st) return st;
  std::string& store = out.scratch(2);
  if (auto st = append_write_operand(rc, insn.operands[0], "r", store); !st) return st;
  out.line({"{"});
  // The count is masked at run time to 0..31, so a count of 33 shifts by 1.
  out.line({"  uint32_t n = (", count, ") & 31u;"});
  std::string& t = out.line();
  t += "  uint32_t r = ";
  t += routine;
  append_dec(t, first_width(insn));
  out.text() += '(';
  out.text() += value;
  out.text() += ", n);";
  out.line({"  ", store});
  out.line({"}"});
  return {};
}

// There are three paths: the multi-operand imul, div and idiv as a routine call, and the
// one-operand mul or imul from a table indexed by width.
InsnStatus translate_multiply(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                              CodeOut& out) {
  const unsigned id = insn.id;
  const auto& ops = insn.operands;
  if (ops.empty()) return error("instruction non gérée");
  const unsigned w = first_width(insn);

  // The two-operand form multiplies the first and second operands; the three-operand form
  // multiplies the second operand by the immediate. Either way, the product is computed signed in
  // twice the width and stored into the first operand.
  if (id == X86_INS_IMUL && ops.size() >= 2) {
    const char* wide = w == 32 ? "int64_t" : w == 16 ? "int32_t" : nullptr;
    const char* narrow = w == 32 ? "int32_t" : "int16_t";
    // Byte-width forms of the multi-operand imul are refused with an error naming the width.
    if (!wide) return error("imul " + std::to_string(w));
    std::string& x = out.scratch(0);
    std::string& y = out.scratch(1);
    if (ops.size() == 2) {
      if (auto st = append_read_operand(rc, ops[0], std::nullopt, x); !st) return st;
      if (auto st = append_read_operand(rc, ops[1], std::nullopt, y); !st) return st;
    } else {
      if (auto st = append_read_operand(rc, ops[1], std::nullopt, x); !st) return st;
      // The immediate is written as a 32-bit hex constant, and the narrow cast in the expression
      // makes it signed again. For example, -2 at 16 bits becomes 0xfffffffeu, and (int16_t) of
      // that is -2.
      append_hex_u(y, static_cast<std::uint64_t>(ops[2].imm) & 0xffffffffu);
    }
    std::string& store = out.scratch(2);
    if (auto st = append_write_operand(rc, ops[0], "p", store); !st) return st;
    out.line({"{"});
    out.line({"  ", wide, " p = (", wide, ")(", narrow, ")(", x, ") * (", wide, ")(", narrow, ")(", y, ");"});
    out.line({"  ", store});
    // CF and OF are set when the product does not fit the narrow signed type. At 16 bits, 300 *
    // 300 = 90000, which differs from its int16_t truncation.
    out.line({"  LF_MULFLAGS(p != (", wide, ")(", narrow, ")p);"});
    out.line({"}"});
    return {};
  }

  std::string& v = out.scratch(0);
  if (auto st = append_read_operand(rc, ops[0], std::nullopt, v); !st) return st;
  // The divide routine, suffixed by the width, receives the divisor and this instruction's address
  // as a hex constant.
  if (id == X86_INS_DIV || id == X86_INS_IDIV) {
    std::string& t = out.line();
    t += id == X86_INS_DIV ? "DIV" : "IDIV";
    append_dec(t, w);
    t += '(';
    t += v;
    t += ", ";
    append_hex_u(t, insn.address);
    t += ");";
    return {};
  }
  // One-operand MUL and IMUL: the product of AL, AX or EAX and the operand
  // in the double width, its declaration up to the operand and then the
  // statement that stores it and sets CF and OF.
  struct Product {
    std::string_view head, store;
  };
  // Rows are for 8, 16 and 32 bits. In the wider rows, p is stored as a low half and a high half,
  // and mul sets CF and OF when the high half is nonzero.
  static constexpr Product kMul[] = {
      {"{ uint16_t p = (uint16_t)BL_(0) * ", "  W(0) = p; LF_MULFLAGS(BH_(0) != 0); }"},
      {"{ uint32_t p = (uint32_t)W(0) * ", "  W(0) = (uint16_t)p; W(2) = (uint16_t)(p >> 16); LF_MULFLAGS(W(2) != 0); }"},
      {"{ uint64_t p = (uint64_t)R(0) * ", "  R(0) = (uint32_t)p; R(2) = (uint32_t)(p >> 32); LF_MULFLAGS(R(2) != 0); }"},
  };
  static constexpr Product kImul[] = {
      {"{ int16_t p = (int16_t)(int8_t)BL_(0) * (int8_t)", "  W(0) = (uint16_t)p; LF_MULFLAGS(p != (int16_t)(int8_t)p); }"},
      {"{ int32_t p = (int32_t)(int16_t)W(0) * (int16_t)",
       "  W(0) = (uint16_t)p; W(2) = (uint16_t)(p >> 16); LF_MULFLAGS(p != (int32_t)(int16_t)p); }"},
      {"{ int64_t p = (int64_t)(int32_t)R(0) * (int32_t)",
       "  R(0) = (uint32_t)p; R(2) = (uint32_t)(p >> 32); LF_MULFLAGS(p != (int64_t)(int32_t)p); }"},
  };
  // Width 32 picks row 2, 16 picks row 1, and anything else the byte row 0. Each imul head ends
  // with a signed cast, so the operand v is multiplied as a signed value.
  const Product& product = (id == X86_INS_MUL ? kMul : kImul)[w == 32 ? 2 : w == 16 ? 1 : 0];
  out.line({product.head, v, ";"});
  out.line({product.store});
  return {};
}

// Returns an error for every input, whatever the operands are.
InsnStatus translate_double_shift(const Recompiler&, WaitLoopSink&, FunctionState&, const DecodedInsn&,
                                  CodeOut&) {
  return error("shld/shrd");
}

}  // namespace vxr
