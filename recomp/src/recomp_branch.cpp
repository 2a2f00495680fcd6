/*
 * Chooses the C statement for a jump. A jump to another discovered function becomes a call
 * followed by return, and a forward jump becomes a plain goto. A backward jump becomes a goto
 * wrapped in WAIT_LOOP or POLL. WAIT_LOOP is used when the target is a listed wait loop, or when
 * is_wait_loop finds a short body that only loads registers and compares memory whose addresses
 * none of those loads change. Each such head is recorded through the WaitLoopSink.
 */
#include "recomp_branch.h"

#include <capstone/capstone.h>

#include <cctype>
#include <set>

#include "recomp.h"
#include "recomp_flags.h"
#include "recomp_function.h"
#include "recomp_operands.h"
#include "recomp_text.h"

namespace vxr {

void append_goto_label(std::string_view what, std::uint32_t target, std::string& out) {
  if (!what.empty()) {
    out += "{ ";
    out += what;
    out += "(); ";
  }
  out += "goto L_";
  append_hex8(out, target);
  out += what.empty() ? ";" : "; }";
}

std::string register_family(std::string_view name) {
  std::string family;
  family.reserve(name.size());
  for (char c : name) family += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The leading "e" is removed only from three-letter names: "esi" gives "si", and "eax" gives
  // "ax". "al" and "ah" then become "ax" in the next step.
  if (family.size() == 3 && family[0] == 'e') family.erase(0, 1);
  if (family.size() == 2 && (family[0] >= 'a' && family[0] <= 'd') &&
      (family[1] == 'h' || family[1] == 'l' || family[1] == 'x')) {
    family[1] = 'x';
  }
  return family;
}

namespace {

// True when the backward jump at `jump` closes a loop that only reads memory
// and compares (a body of at most 8 instructions).
bool is_wait_loop(const Recompiler& rc, const FunctionState& fn, std::uint32_t jump, std::uint32_t target) {
  std::set<std::string> written;
  std::set<std::string> addressing;
  bool memory_seen = false;
  std::uint32_t p = target;
  int count = 0;
  do {
    // A ninth instruction before the closing jump rejects the loop, so the body holds at most 8.
    if (count == 8) return false;
    const auto it = fn.insns.find(p);
    // An address the function did not decode, or decoded as null, means the body is not one run of
    // known instructions.
    if (it == fn.insns.end() || !it->second) return false;
    const DecodedInsn& insn = *it->second;
    const unsigned id = plain_id(insn);
    if (id == X86_INS_MOV || id == X86_INS_MOVZX || id == X86_INS_MOVSX) {
      if (insn.operands.size() != 2 || insn.operands[0].kind != OperandKind::Register) return false;
      const std::string& name = register_name(rc, insn.operands[0].reg);
      // Loads are recorded by register family, so "mov al, [esi]" followed by an access through
      // "[eax]" counts as a clash at the end.
      if (name == "esp") return false;
      written.insert(register_family(name));
    } else if (id == X86_INS_CMP || id == X86_INS_TEST) {
      // reads only
    } else if (id == X86_INS_JMP) {
      // An unconditional jmp is allowed only as the closing jump itself.
      if (p != jump) return false;
    } else if (is_conditional_jump(insn)) {
      const bool direct = !insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate;
      // Before the closing jump only direct conditional exits are allowed; the closing jump may be
      // indirect.
      if (p != jump && !direct) return false;
    } else {
      return false;
    }
    for (const Operand& op : insn.operands) {
      if (op.kind != OperandKind::Memory) continue;
      if (op.base != 0) addressing.insert(register_family(register_name(rc, op.base)));
      memory_seen = true;
      if (op.index != 0) addressing.insert(register_family(register_name(rc, op.index)));
    }
    // The body ends at the jump; a wrap of the 32-bit address also ends it.
    const std::uint32_t next = p + insn.size;
    ++count;
    if (next <= p) break;
    p = next;
  } while (p <= jump);
  // The body must read memory, and no loaded register may appear in an address. "mov al, [esi];
  // cmp al, 0; je head" passes, while "mov esi, [esi]" fails.
  if (!memory_seen) return false;
  for (const std::string& f : written) {
    if (addressing.contains(f)) return false;
  }
  return true;
}

}  // namespace

void append_branch(const Recompiler& rc, WaitLoopSink& waits, const FunctionState& fn, std::uint32_t from,
                   std::uint32_t target, std::string& out) {
  // With an empty function set nothing becomes a call. A jump back to the function's own entry
  // stays a goto inside it.
  if (!rc.functions.empty() && rc.functions.contains(target) && target != fn.entry) {
    out += "{ ";
    out += rc.prefix;
    out += '_';
    append_hex8(out, target);
    out += "(); return; }";
    return;
  }
  // Only backward jumps, including a jump to itself, can repeat, so only they get WAIT_LOOP or
  // POLL.
  if (target > from) return append_goto_label({}, target, out);
  if (rc.listed_wait_loops.contains(target) || is_wait_loop(rc, fn, from, target)) {
    waits.add(target);
    return append_goto_label("WAIT_LOOP", target, out);
  }
  append_goto_label("POLL", target, out);
}

}  // namespace vxr
