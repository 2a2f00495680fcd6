// mov, movzx, movsx, lea, xchg, push, pop and the far-pointer loads.
#include "recomp.h"
#include "recomp_integer.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

Status translate_mov(Recompiler& rc, const Operand& dst, const Operand& src, CodeOut& out) {
  VXR_TRY(to_segment, is_segment_register(rc, dst));
  std::string& value = out.scratch(0);
  // A segment register takes the source at its own width.
  const std::optional<unsigned> width = to_segment ? std::nullopt : std::optional<unsigned>(dst.size * 8u);
  if (auto st = append_read_operand(rc, src, width, value); !st) return st;
  return append_write_operand(rc, dst, value, out.line());
}

Status translate_extend(Recompiler& rc, std::string_view m, const Operand& dst, const Operand& src, CodeOut& out) {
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
  std::string& value = out.scratch(0);
  value += '(';
  value += wide;
  value += ")(";
  value += narrow;
  value += ")(";
  if (auto st = append_read_operand(rc, src, std::nullopt, value); !st) return st;
  value += ')';
  return append_write_operand(rc, dst, value, out.line());
}

Status translate_xchg(Recompiler& rc, const Operand& x, const Operand& y, CodeOut& out) {
  if (x.kind == OperandKind::Register && y.kind == OperandKind::Register && x.reg == y.reg) {
    out.line({";"});
    return {};
  }
  std::string& first = out.scratch(0);
  if (auto st = append_read_operand(rc, x, std::nullopt, first); !st) return st;
  std::string& second = out.scratch(1);
  if (auto st = append_read_operand(rc, y, std::nullopt, second); !st) return st;
  out.line({"{"});
  out.line({"  uint32_t t = ", first, ";"});
  if (auto st = append_write_operand(rc, x, second, out.line() += "  "); !st) return st;
  if (auto st = append_write_operand(rc, y, "t", out.line() += "  "); !st) return st;
  out.line({"}"});
  return {};
}

Status translate_push(Recompiler& rc, const DecodedInsn& insn, const Operand& op, CodeOut& out) {
  // With the operand-size prefix an immediate or a segment register takes two
  // bytes of stack, as on the CPU.
  if (op.kind == OperandKind::Immediate) {
    const auto value = static_cast<std::uint64_t>(op.imm);
    std::string& t = out.line();
    if (op.size == 2 || has_operand_size_prefix(insn.bytes)) {
      t += "PUSH16(";
      append_hex_u(t, value & 0xffffu);
    } else {
      t += "PUSH32(";
      append_hex_u(t, value & 0xffffffffu);
    }
    t += ");";
    return {};
  }
  VXR_TRY(segment, is_segment_register(rc, op));
  std::string& t = out.line();
  if (segment) {
    t += has_operand_size_prefix(insn.bytes) ? "PUSH16(" : "PUSH32(";
  } else {
    t += op.size == 2 ? "PUSH16(" : "PUSH32(";
  }
  if (auto st = append_read_operand(rc, op, std::nullopt, t); !st) return st;
  t += ");";
  return {};
}

Status translate_pop(Recompiler& rc, const DecodedInsn& insn, const Operand& op, CodeOut& out) {
  VXR_TRY(segment, is_segment_register(rc, op));
  const bool word = segment ? has_operand_size_prefix(insn.bytes) : op.size == 2;
  if (!segment && !word && op.kind == OperandKind::Register) return append_write_operand(rc, op, "POP32()", out.line());
  std::string& t = out.line();
  t += word ? "{ uint16_t t = POP16(); " : "{ uint32_t t = POP32(); ";
  if (auto st = append_write_operand(rc, op, "t", t); !st) return st;
  t += " }";
  return {};
}

// les/lss/lds/lfs/lgs: offset then selector. A 16-bit destination takes a
// 2-byte offset, so the selector follows at ea+2, not ea+4.
Status translate_far_load(Recompiler& rc, std::string_view m, const Operand& dst, const Operand& src, CodeOut& out) {
  const int segment = m == "les" ? 0 : m == "lss" ? 2 : m == "lds" ? 3 : m == "lfs" ? 4 : 5;
  std::string& ea = out.scratch(0);
  if (auto st = append_effective_address(rc, src, ea); !st) return st;
  const bool word = dst.size == 2;
  std::string& store = out.scratch(1);
  if (auto st = append_write_operand(rc, dst, word ? "RD16(ea)" : "RD32(ea)", store); !st) return st;
  out.line({"{"});
  out.line({"  uint32_t ea = ", ea, ";"});
  out.line({"  ", store});
  std::string& t = out.line();
  t += "  set_seg(";
  append_dec(t, static_cast<std::uint64_t>(segment));
  t += word ? ", RD16(ea + 2));" : ", RD16(ea + 4));";
  out.line({"}"});
  return {};
}

}  // namespace

Status translate_data_movement(Recompiler& rc, const DecodedInsn& insn, CodeOut& out) {
  const std::string_view m = insn.mnemonic;
  const auto& ops = insn.operands;
  if (m == "push" || m == "pop") {
    if (ops.empty()) return error("instruction non gérée");
    return m == "push" ? translate_push(rc, insn, ops[0], out) : translate_pop(rc, insn, ops[0], out);
  }
  if (ops.size() < 2) return error("instruction non gérée");
  if (m == "mov") return translate_mov(rc, ops[0], ops[1], out);
  if (m == "movzx" || m == "movsx") return translate_extend(rc, m, ops[0], ops[1], out);
  if (m == "lea") {
    std::string& offset = out.scratch(0);
    if (auto st = append_lea_address(rc, ops[1], offset); !st) return st;
    return append_write_operand(rc, ops[0], offset, out.line());
  }
  if (m == "xchg") return translate_xchg(rc, ops[0], ops[1], out);
  return translate_far_load(rc, m, ops[0], ops[1], out);
}

}  // namespace vxr
