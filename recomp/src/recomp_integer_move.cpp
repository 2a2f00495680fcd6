// mov, movzx, movsx, lea, xchg, push, pop, the far-pointer loads and the
// segment checks.
#include <capstone/capstone.h>

#include "recomp.h"
#include "recomp_integer.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

// The source is read at the destination's width in bits, so mov eax, imm reads at 32. The text
// read is then stored through append_write_operand.
Status move(const Recompiler& rc, const Operand& dst, const Operand& src, CodeOut& out) {
  VXR_TRY(to_segment, is_segment_register(rc, dst));
  std::string& value = out.scratch(0);
  // A segment register takes the source at its own width.
  const std::optional<unsigned> width = to_segment ? std::nullopt : std::optional<unsigned>(dst.size * 8u);
  if (auto st = append_read_operand(rc, src, width, value); !st) return st;
  return append_write_operand(rc, dst, value, out.line());
}

// The source must be 8 or 16 bits wide, or the mnemonic and width come back as an error. movzx
// always widens through uint32_t. movsx widens to int16_t or int32_t by destination width, so
// movsx eax, byte becomes "(int32_t)(int8_t)(value)".
Status extend(const Recompiler& rc, std::string_view m, bool sign, const Operand& dst, const Operand& src,
              CodeOut& out) {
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

// Exchanging a register with itself emits an empty statement. Otherwise both operands are read,
// and the first one's old value is kept in t. The first operand is then written from the second's
// read expression, and the second from t.
Status exchange(const Recompiler& rc, const Operand& x, const Operand& y, CodeOut& out) {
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

// An immediate is pushed as 16 bits when its size is 2 or the 0x66 prefix is present, and masked
// to that width. A segment register's push width follows only the prefix, and any other operand's
// follows its size.
Status push(const Recompiler& rc, const DecodedInsn& insn, const Operand& op, CodeOut& out) {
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

// A plain 32-bit register is written straight from POP32(). Every other case pops into a temporary
// in its own statement first, and then writes the operand from it.
Status pop(const Recompiler& rc, const DecodedInsn& insn, const Operand& op, CodeOut& out) {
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
Status far_load(const Recompiler& rc, unsigned id, const Operand& dst, const Operand& src, CodeOut& out) {
  const int segment = id == X86_INS_LES ? 0 : id == X86_INS_LSS ? 2 : id == X86_INS_LDS ? 3 : id == X86_INS_LFS ? 4 : 5;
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
  // The selector is read as 16 bits at ea + 2 for a word destination and ea + 4 for a doubleword
  // one.
  t += word ? ", RD16(ea + 2));" : ", RD16(ea + 4));";
  out.line({"}"});
  return {};
}

}  // namespace

InsnStatus translate_mov(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                         CodeOut& out) {
  if (insn.operands.size() < 2) return error("instruction non gérée");
  return move(rc, insn.operands[0], insn.operands[1], out);
}

InsnStatus translate_extend(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                            CodeOut& out) {
  if (insn.operands.size() < 2) return error("instruction non gérée");
  // Sign extension is chosen by the movsx id; the mnemonic is passed only for the error text.
  return extend(rc, insn.mnemonic, insn.id == X86_INS_MOVSX, insn.operands[0], insn.operands[1], out);
}

InsnStatus translate_lea(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                         CodeOut& out) {
  if (insn.operands.size() < 2) return error("instruction non gérée");
  std::string& offset = out.scratch(0);
  // lea stores the computed address itself and reads no memory.
  if (auto st = append_lea_address(rc, insn.operands[1], offset); !st) return st;
  return append_write_operand(rc, insn.operands[0], offset, out.line());
}

InsnStatus translate_xchg(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                          CodeOut& out) {
  if (insn.operands.size() < 2) return error("instruction non gérée");
  return exchange(rc, insn.operands[0], insn.operands[1], out);
}

InsnStatus translate_push(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                          CodeOut& out) {
  if (insn.operands.empty()) return error("instruction non gérée");
  return push(rc, insn, insn.operands[0], out);
}

InsnStatus translate_pop(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                         CodeOut& out) {
  if (insn.operands.empty()) return error("instruction non gérée");
  return pop(rc, insn, insn.operands[0], out);
}

InsnStatus translate_far_load(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                              CodeOut& out) {
  if (insn.operands.size() < 2) return error("instruction non gérée");
  return far_load(rc, insn.id, insn.operands[0], insn.operands[1], out);
}

// verr and verw find every selector valid; lar and lsl load the access rights
// and the limit of a flat 4 GiB data segment.
InsnStatus translate_segment_check(const Recompiler& rc, WaitLoopSink&, FunctionState&,
                                   const DecodedInsn& insn, CodeOut& out) {
  if (insn.id == X86_INS_VERR || insn.id == X86_INS_VERW) {
    // ZF is set to 1 without reading any operand.
    out.line({"LF_ZF(1);"});
    return {};
  }
  if (insn.operands.empty()) return error("instruction non gérée");
  // lar writes the fixed access-rights value, and lsl writes the 4 GiB limit. Both then set ZF.
  const char* value = insn.id == X86_INS_LAR ? "0x00cff300u" : "0xffffffffu";
  if (auto st = append_write_operand(rc, insn.operands[0], value, out.line()); !st) return st;
  out.text() += " LF_ZF(1);";
  return {};
}

}  // namespace vxr
