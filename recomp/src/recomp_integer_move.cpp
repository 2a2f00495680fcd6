// mov, movzx, movsx, lea, xchg, push, pop and the far-pointer loads.
#include "recomp.h"
#include "recomp_integer.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

Result<Statements> translate_mov(Recompiler& rc, const Operand& dst, const Operand& src) {
  VXR_TRY(to_segment, is_segment_register(rc, dst));
  if (to_segment) {
    VXR_TRY(value, read_operand(rc, src));
    VXR_TRY(store, write_operand(rc, dst, value));
    return statements(std::move(store));
  }
  VXR_TRY(value, read_operand(rc, src, dst.size * 8u));
  VXR_TRY(store, write_operand(rc, dst, value));
  return statements(std::move(store));
}

Result<Statements> translate_extend(Recompiler& rc, std::string_view m, const Operand& dst, const Operand& src) {
  const bool sign = m == "movsx";
  const unsigned src_width = src.size * 8u;
  const char* narrow = nullptr;
  if (src_width == 8) narrow = sign ? "int8_t" : "uint8_t";
  if (src_width == 16) narrow = sign ? "int16_t" : "uint16_t";
  if (!narrow) return error(std::string(m) + " " + std::to_string(src_width));
  const char* wide = "uint32_t";
  if (sign) {
    const unsigned dst_width = dst.size * 8u;
    if (dst_width == 16) {
      wide = "int16_t";
    } else if (dst_width == 32) {
      wide = "int32_t";
    } else {
      return error(std::string(m) + " " + std::to_string(dst_width));
    }
  }
  VXR_TRY(value, read_operand(rc, src));
  VXR_TRY(store, write_operand(rc, dst, cat({"(", wide, ")(", narrow, ")(", value, ")"})));
  return statements(std::move(store));
}

Result<Statements> translate_xchg(Recompiler& rc, const Operand& x, const Operand& y) {
  if (x.kind == OperandKind::Register && y.kind == OperandKind::Register && x.reg == y.reg) return statements(";");
  VXR_TRY(first, read_operand(rc, x));
  VXR_TRY(second, read_operand(rc, y));
  VXR_TRY(store_first, write_operand(rc, x, second));
  VXR_TRY(store_second, write_operand(rc, y, "t"));
  return statements("{", "  uint32_t t = " + first + ";", "  " + store_first, "  " + store_second, "}");
}

Result<Statements> translate_push(Recompiler& rc, const DecodedInsn& insn, const Operand& op) {
  // With the operand-size prefix an immediate or a segment register takes two
  // bytes of stack, as on the CPU.
  if (op.kind == OperandKind::Immediate) {
    const auto value = static_cast<std::uint64_t>(op.imm);
    if (op.size == 2 || has_operand_size_prefix(insn.bytes)) return statements(cat({"PUSH16(", hex_u(value & 0xffffu), ");"}));
    return statements(cat({"PUSH32(", hex_u(value & 0xffffffffu), ");"}));
  }
  VXR_TRY(segment, is_segment_register(rc, op));
  VXR_TRY(value, read_operand(rc, op));
  if (segment) {
    const char* push = has_operand_size_prefix(insn.bytes) ? "PUSH16(" : "PUSH32(";
    return statements(cat({push, value, ");"}));
  }
  if (op.size == 2) return statements(cat({"PUSH16(", value, ");"}));
  return statements(cat({"PUSH32(", value, ");"}));
}

Result<Statements> translate_pop(Recompiler& rc, const DecodedInsn& insn, const Operand& op) {
  VXR_TRY(segment, is_segment_register(rc, op));
  VXR_TRY(store, write_operand(rc, op, "t"));
  if (segment) {
    if (has_operand_size_prefix(insn.bytes)) return statements(cat({"{ uint16_t t = POP16(); ", store, " }"}));
    return statements(cat({"{ uint32_t t = POP32(); ", store, " }"}));
  }
  if (op.size == 2) return statements(cat({"{ uint16_t t = POP16(); ", store, " }"}));
  if (op.kind != OperandKind::Register) return statements(cat({"{ uint32_t t = POP32(); ", store, " }"}));
  VXR_TRY(direct, write_operand(rc, op, "POP32()"));
  return statements(std::move(direct));
}

// les/lss/lds/lfs/lgs: offset then selector. A 16-bit destination takes a
// 2-byte offset, so the selector follows at ea+2, not ea+4.
Result<Statements> translate_far_load(Recompiler& rc, std::string_view m, const Operand& dst, const Operand& src) {
  const int segment = m == "les" ? 0 : m == "lss" ? 2 : m == "lds" ? 3 : m == "lfs" ? 4 : 5;
  VXR_TRY(ea, effective_address(rc, src));
  const bool word = dst.size == 2;
  VXR_TRY(store, write_operand(rc, dst, word ? "RD16(ea)" : "RD32(ea)"));
  return statements("{", "  uint32_t ea = " + ea + ";", "  " + store,
                    "  set_seg(" + std::to_string(segment) + (word ? ", RD16(ea + 2));" : ", RD16(ea + 4));"), "}");
}

}  // namespace

Result<Statements> translate_data_movement(Recompiler& rc, const DecodedInsn& insn) {
  const std::string_view m = insn.mnemonic;
  const auto& ops = insn.operands;
  if (m == "push" || m == "pop") {
    if (ops.empty()) return error("instruction non gérée");
    return m == "push" ? translate_push(rc, insn, ops[0]) : translate_pop(rc, insn, ops[0]);
  }
  if (ops.size() < 2) return error("instruction non gérée");
  if (m == "mov") return translate_mov(rc, ops[0], ops[1]);
  if (m == "movzx" || m == "movsx") return translate_extend(rc, m, ops[0], ops[1]);
  if (m == "lea") {
    VXR_TRY(offset, lea_address(rc, ops[1]));
    VXR_TRY(store, write_operand(rc, ops[0], offset));
    return statements(std::move(store));
  }
  if (m == "xchg") return translate_xchg(rc, ops[0], ops[1]);
  return translate_far_load(rc, m, ops[0], ops[1]);
}

}  // namespace vxr
