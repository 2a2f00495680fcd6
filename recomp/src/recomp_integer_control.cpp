// Jumps (direct, through a jump table, indirect, far), calls, returns,
// loops, interrupts, enter, and port input and output.
#include "recomp.h"
#include "recomp_integer.h"
#include "recomp_operands.h"
#include "recomp_translate.h"

namespace vxr {

namespace {

std::uint32_t direct_target(const DecodedInsn& insn) {
  if (!insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate) {
    return static_cast<std::uint32_t>(insn.operands[0].imm);
  }
  return 0;
}

bool is_direct(const DecodedInsn& insn) {
  return !insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate;
}

bool is_far_pointer(const DecodedInsn& insn) {
  return !insn.operands.empty() && insn.operands[0].kind == OperandKind::Memory && insn.operands[0].size == 6;
}

Result<Statements> translate_jump_table(Recompiler& rc, const DecodedInsn& insn, const std::vector<std::uint32_t>& targets,
                                        std::uint32_t entry) {
  const Operand& op = insn.operands[0];
  std::string selector;
  if (op.index != 0) {
    VXR_TRY(index, register_operand(rc, op.index));
    selector = index;
  } else {
    VXR_TRY(base, register_operand(rc, op.base));
    selector = "(" + base + " >> 2)";
  }
  VXR_TRY(ea, effective_address(rc, op));
  Statements out{"switch (" + selector + ") {"};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    out.push_back("  case " + std::to_string(i) + ": " + translate_branch(rc, targets[i], entry));
  }
  out.push_back("  default: JUMP_INDIRECT(RD32(" + ea + ")); return;");
  out.emplace_back("}");
  return out;
}

Result<Statements> translate_jmp(Recompiler& rc, const DecodedInsn& insn, std::uint32_t entry) {
  if (is_direct(insn)) return statements(translate_branch(rc, direct_target(insn), entry));
  const auto table = rc.jump_tables.find(insn.address);
  if (table != rc.jump_tables.end() && !table->second.empty() && insn.operands[0].kind == OperandKind::Memory) {
    // The targets are copied: translating a branch may look the table map up.
    const std::vector<std::uint32_t> targets = table->second;
    return translate_jump_table(rc, insn, targets, entry);
  }
  if (is_far_pointer(insn)) {
    VXR_TRY(ea, effective_address(rc, insn.operands[0]));
    return statements("JUMP_FAR(" + ea + "); return;");
  }
  VXR_TRY(target, read_operand(rc, insn.operands[0]));
  return statements("JUMP_INDIRECT(" + target + "); return;");
}

Result<Statements> translate_call(Recompiler& rc, const DecodedInsn& insn) {
  const std::uint32_t next = insn.address + insn.size;
  if (is_direct(insn)) {
    const std::uint32_t target = direct_target(insn);
    if (target == next) return statements("PUSH32(" + hex_u(next) + ");");
    if (rc.functions.contains(target)) {
      return statements(cat({"PUSH32(", hex_u(next), "); ", rc.prefix, "_", hex8(target), "();"}));
    }
    return statements("TRAP(" + hex_u(insn.address) + "); return;");
  }
  if (is_far_pointer(insn)) {
    VXR_TRY(ea, effective_address(rc, insn.operands[0]));
    return statements("CALL_FAR(" + ea + ", " + hex_u(next) + ");");
  }
  VXR_TRY(target, read_operand(rc, insn.operands[0]));
  return statements("{", "  uint32_t t = " + target + ";", "  PUSH32(" + hex_u(next) + "); CALL_INDIRECT(t);", "}");
}

// capstone prints the far forms "ljmp" and "lcall". Through a 6-byte pointer
// in memory they are the far jump and call; the direct ptr16:32 form has no
// pointer in memory to hand to the runtime.
Result<Statements> translate_far(Recompiler& rc, const DecodedInsn& insn) {
  if (!is_far_pointer(insn)) return error("instruction non gérée");
  VXR_TRY(ea, effective_address(rc, insn.operands[0]));
  if (insn.mnemonic == "ljmp") return statements("JUMP_FAR(" + ea + "); return;");
  return statements("CALL_FAR(" + ea + ", " + hex_u(insn.address + insn.size) + ");");
}

}  // namespace

Result<Statements> translate_control(Recompiler& rc, const DecodedInsn& insn, std::uint32_t entry) {
  const std::string_view m = insn.mnemonic;
  if (m == "ret") {
    std::uint64_t drop = 4;
    if (!insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate) {
      drop += static_cast<std::uint64_t>(insn.operands[0].imm) & 0xffffu;
    }
    return statements(cat({"R(4) += ", std::to_string(drop), "u; return;"}));
  }
  if (m == "iretd") return statements("R(4) += 12u; return;");
  if (m == "int3") return statements("rt_int(3u);");
  if (m == "int") {
    const std::uint64_t number = is_direct(insn) ? static_cast<std::uint64_t>(insn.operands[0].imm) & 0xffu : 0;
    return statements("rt_int(" + hex_u(number) + ");");
  }
  if (m == "hlt") return statements("TRAP(" + hex_u(insn.address) + "); return;");
  if (m == "enter") {
    if (insn.operands.size() > 1 && insn.operands[1].kind == OperandKind::Immediate && insn.operands[1].imm != 0) {
      return error("enter imbriqué");
    }
    const std::int64_t size = is_direct(insn) ? insn.operands[0].imm : 0;
    return statements("PUSH32(R(5)); R(5) = R(4); R(4) -= " + signed_hex(size) + "u;");
  }
  if (insn.operands.empty()) return error("instruction non gérée");
  if (m == "jmp") return translate_jmp(rc, insn, entry);
  if (m == "call") return translate_call(rc, insn);
  if (m == "ljmp" || m == "lcall") return translate_far(rc, insn);
  const std::string branch = translate_branch(rc, direct_target(insn), entry);
  if (m == "loop") return statements(cat({"if (--R(1) != 0) ", branch}));
  if (m == "loope") return statements(cat({"if (--R(1) != 0 && cZF()) ", branch}));
  if (m == "loopne") return statements(cat({"if (--R(1) != 0 && !cZF()) ", branch}));
  return statements(cat({"if (R(1) == 0) ", branch}));  // jecxz
}

Result<Statements> translate_ports(Recompiler& rc, const DecodedInsn& insn) {
  const auto& ops = insn.operands;
  if (ops.size() < 2) return error("instruction non gérée");
  const bool is_in = insn.mnemonic == "in";
  const Operand& port_op = is_in ? ops[1] : ops[0];
  std::string port;
  if (port_op.kind == OperandKind::Register) {
    VXR_TRY(p, read_operand(rc, port_op, 16u));
    port = p;
  } else {
    port = hex_u(static_cast<std::uint64_t>(port_op.imm) & 0xffffu);
  }
  if (is_in) {
    VXR_TRY(store, write_operand(rc, ops[0], "rt_in(" + port + ", " + std::to_string(ops[0].size * 8u) + ")"));
    return statements(std::move(store));
  }
  VXR_TRY(value, read_operand(rc, ops[1]));
  return statements("rt_out(" + port + ", " + value + ", " + std::to_string(ops[1].size * 8u) + ");");
}

}  // namespace vxr
