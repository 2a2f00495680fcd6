// Jumps (direct, through a jump table, indirect, far), calls, returns,
// loops, interrupts, enter, and port input and output.
#include <capstone/capstone.h>

#include "recomp.h"
#include "recomp_branch.h"
#include "recomp_function.h"
#include "recomp_integer.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

// The immediate is truncated to 32 bits. When the first operand is not an immediate, the target is
// 0.
std::uint32_t direct_target(const DecodedInsn& insn) {
  if (!insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate) {
    return static_cast<std::uint32_t>(insn.operands[0].imm);
  }
  return 0;
}

bool is_direct(const DecodedInsn& insn) {
  return !insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate;
}

// A 6-byte memory operand is an m16:32 far pointer: a 32-bit offset followed by a 16-bit selector.
bool is_far_pointer(const DecodedInsn& insn) {
  return !insn.operands.empty() && insn.operands[0].kind == OperandKind::Memory && insn.operands[0].size == 6;
}

// Turns a table jump into a switch whose case i branches through append_branch to targets[i]. Any
// other selector value falls to the default, which loads the entry at the effective address and
// jumps indirectly.
Status translate_jump_table(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                            const DecodedInsn& insn, const std::vector<std::uint32_t>& targets,
                            CodeOut& out) {
  const Operand& op = insn.operands[0];
  std::string& selector = out.scratch(0);
  // With an index register, the switch selects on that register directly. With only a base, the
  // base is shifted right by 2 to give the entry number, so a base of 12 selects case 3.
  if (op.index != 0) {
    if (auto st = append_register_operand(rc, op.index, selector); !st) return st;
  } else {
    selector += '(';
    if (auto st = append_register_operand(rc, op.base, selector); !st) return st;
    selector += " >> 2)";
  }
  std::string& ea = out.scratch(1);
  if (auto st = append_effective_address(rc, op, ea); !st) return st;
  out.line({"switch (", selector, ") {"});
  for (std::size_t i = 0; i < targets.size(); ++i) {
    std::string& t = out.line();
    t += "  case ";
    append_dec(t, i);
    t += ": ";
    append_branch(rc, waits, fn, insn.address, targets[i], t);
  }
  out.line({"  default: JUMP_INDIRECT(RD32(", ea, ")); return;"});
  out.line({"}"});
  return {};
}

// "TRAP(0x...u); return;" for the instruction at `address`.
void append_trap(std::uint32_t address, std::string& t) {
  t += "TRAP(";
  append_hex_u(t, address);
  t += "); return;";
}

}  // namespace

// A direct jump goes through append_branch, and a memory jump with a non-empty recorded table
// becomes a switch. A 6-byte pointer goes to JUMP_FAR with its address, and anything else to
// JUMP_INDIRECT with the value read. These last two both end the function with return.
InsnStatus translate_jmp(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                         const DecodedInsn& insn, CodeOut& out) {
  if (insn.operands.empty()) return error("instruction non gérée");
  if (is_direct(insn)) {
    append_branch(rc, waits, fn, insn.address, direct_target(insn), out.line());
    return {};
  }
  // Jump tables are keyed by the address of the jump itself.
  const auto table = rc.jump_tables.find(insn.address);
  if (table != rc.jump_tables.end() && !table->second.empty() && insn.operands[0].kind == OperandKind::Memory) {
    return translate_jump_table(rc, waits, fn, insn, table->second, out);
  }
  std::string& t = out.line();
  if (is_far_pointer(insn)) {
    t += "JUMP_FAR(";
    if (auto st = append_effective_address(rc, insn.operands[0], t); !st) return st;
  } else {
    t += "JUMP_INDIRECT(";
    if (auto st = append_read_operand(rc, insn.operands[0], std::nullopt, t); !st) return st;
  }
  t += "); return;";
  return {};
}

// A direct call pushes the next instruction's address and then calls the generated function named
// rc.prefix, an underscore and the target. A 6-byte pointer goes to CALL_FAR with the return
// address. Other calls read the target and call indirectly.
InsnStatus translate_call(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                          CodeOut& out) {
  if (insn.operands.empty()) return error("instruction non gérée");
  const std::uint32_t next = insn.address + insn.size;
  if (is_direct(insn)) {
    const std::uint32_t target = direct_target(insn);
    std::string& t = out.line();
    // A direct call whose target is neither the next instruction nor in rc.functions becomes a
    // trap at this instruction.
    if (target != next && !rc.functions.contains(target)) {
      append_trap(insn.address, t);
      return {};
    }
    t += "PUSH32(";
    append_hex_u(t, next);
    t += ");";
    // A call to the very next instruction only pushes the address, so control simply falls
    // through.
    if (target != next) {
      t += ' ';
      t += rc.prefix;
      t += '_';
      append_hex8(t, target);
      t += "();";
    }
    return {};
  }
  if (is_far_pointer(insn)) {
    std::string& t = out.line();
    t += "CALL_FAR(";
    if (auto st = append_effective_address(rc, insn.operands[0], t); !st) return st;
    t += ", ";
    append_hex_u(t, next);
    t += ");";
    return {};
  }
  out.line({"{"});
  // The target is read into t before the return address is pushed, so an operand that uses the
  // stack pointer sees its value from before the push.
  if (auto st = append_read_operand(rc, insn.operands[0], std::nullopt, out.line() += "  uint32_t t = "); !st) return st;
  out.text() += ';';
  std::string& t = out.line();
  t += "  PUSH32(";
  append_hex_u(t, next);
  t += "); CALL_INDIRECT(t);";
  out.line({"}"});
  return {};
}

// capstone prints the far forms "ljmp" and "lcall". Through a 6-byte pointer
// in memory they are the far jump and call; the direct ptr16:32 form has no
// pointer in memory to hand to the runtime.
InsnStatus translate_far(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                         CodeOut& out) {
  // Only the memory-pointer form is translated; the direct ptr16:32 form is an error.
  if (!is_far_pointer(insn)) return error("instruction non gérée");
  const bool jump = insn.id == X86_INS_LJMP;
  std::string& t = out.line();
  t += jump ? "JUMP_FAR(" : "CALL_FAR(";
  if (auto st = append_effective_address(rc, insn.operands[0], t); !st) return st;
  if (jump) {
    t += "); return;";
  } else {
    t += ", ";
    append_hex_u(t, insn.address + insn.size);
    t += ");";
  }
  return {};
}

// Drops 4 bytes plus the 16-bit immediate, if there is one. For example, ret 8 emits "R(4) += 12u;
// return;".
InsnStatus translate_ret(const Recompiler&, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                         CodeOut& out) {
  std::uint64_t drop = 4;
  if (!insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate) {
    drop += static_cast<std::uint64_t>(insn.operands[0].imm) & 0xffffu;
  }
  append_dec(out.line() += "R(4) += ", drop);
  out.text() += "u; return;";
  return {};
}

InsnStatus translate_int(const Recompiler&, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                         CodeOut& out) {
  // Only an immediate operand gives a number, and only its low byte is kept; any other form passes
  // 0.
  const std::uint64_t number = is_direct(insn) ? static_cast<std::uint64_t>(insn.operands[0].imm) & 0xffu : 0;
  append_hex_u(out.line() += "rt_int(", number);
  out.text() += ");";
  return {};
}

InsnStatus translate_hlt(const Recompiler&, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                         CodeOut& out) {
  append_trap(insn.address, out.line());
  return {};
}

// Only nesting level 0 is translated; a nonzero second immediate is an error. Without an immediate
// size, the size is 0.
InsnStatus translate_enter(const Recompiler&, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                           CodeOut& out) {
  if (insn.operands.size() > 1 && insn.operands[1].kind == OperandKind::Immediate && insn.operands[1].imm != 0) {
    return error("enter imbriqué");
  }
  const std::int64_t size = is_direct(insn) ? insn.operands[0].imm : 0;
  out.line({"PUSH32(R(5)); R(5) = R(4); R(4) -= ", signed_hex(size), "u;"});
  return {};
}

// The three loop forms decrement R(1) before testing it, while jecxz only tests. Any id other than
// loop, loope and loopne is taken as jecxz. The emitted if guards the branch that append_branch
// appends.
InsnStatus translate_loop(const Recompiler& rc, WaitLoopSink& waits, FunctionState& fn,
                          const DecodedInsn& insn, CodeOut& out) {
  if (insn.operands.empty()) return error("instruction non gérée");
  const std::string_view test = insn.id == X86_INS_LOOP     ? "if (--R(1) != 0) "
                                : insn.id == X86_INS_LOOPE  ? "if (--R(1) != 0 && cZF()) "
                                : insn.id == X86_INS_LOOPNE ? "if (--R(1) != 0 && !cZF()) "
                                                            : "if (R(1) == 0) ";  // jecxz
  append_branch(rc, waits, fn, insn.address, direct_target(insn), out.line() += test);
  return {};
}

// For in, the port is the second operand and the first operand receives the value; for out, the
// port comes first and the value second. A register port is read at 16 bits, and an immediate port
// is masked to 16 bits.
InsnStatus translate_ports(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                           CodeOut& out) {
  const auto& ops = insn.operands;
  if (ops.size() < 2) return error("instruction non gérée");
  const bool is_in = insn.id == X86_INS_IN;
  const Operand& port_op = is_in ? ops[1] : ops[0];
  std::string& port = out.scratch(0);
  if (port_op.kind == OperandKind::Register) {
    if (auto st = append_read_operand(rc, port_op, 16u, port); !st) return st;
  } else {
    append_hex_u(port, static_cast<std::uint64_t>(port_op.imm) & 0xffffu);
  }
  if (is_in) {
    std::string& value = out.scratch(1);
    value += "rt_in(";
    value += port;
    value += ", ";
    // The width in bits comes from the data operand, so in al, dx passes 8.
    append_dec(value, ops[0].size * 8u);
    value += ')';
    return append_write_operand(rc, ops[0], value, out.line());
  }
  std::string& t = out.line();
  t += "rt_out(";
  t += port;
  t += ", ";
  if (auto st = append_read_operand(rc, ops[1], std::nullopt, t); !st) return st;
  t += ", ";
  append_dec(t, ops[1].size * 8u);
  t += ");";
  return {};
}

}  // namespace vxr
