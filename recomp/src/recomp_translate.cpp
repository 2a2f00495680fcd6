#include "recomp_translate.h"

#include <capstone/capstone.h>

#include "recomp.h"
#include "recomp_branch.h"
#include "recomp_dispatch.h"
#include "recomp_flags.h"
#include "recomp_integer.h"
#include "recomp_operands.h"
#include "recomp_text.h"

namespace vxr {

namespace {

// Whether execution can go on at the address right after the instruction:
// its successors say so, or it is a conditional branch whose fall-through is
// the second target.
bool can_continue(const DecodedInsn& insn) {
  if (falls_through(insn)) return true;
  if (is_conditional_jump(insn)) return true;
  const unsigned id = plain_id(insn);
  return id == X86_INS_LOOP || id == X86_INS_LOOPE || id == X86_INS_LOOPNE || id == X86_INS_JECXZ;
}

void append_function_name(const Recompiler& rc, std::uint32_t entry, std::string& out) {
  out += rc.prefix;
  out += '_';
  append_hex8(out, entry);
  if (rc.overrides.contains(entry)) out += "_orig";
}

}  // namespace

FunctionState begin_function(Recompiler& rc, std::uint32_t entry) {
  FunctionScan scan = explore_function(rc, entry, true);
  FunctionState fn;
  fn.entry = entry;
  fn.insns = std::move(scan.insns);

  // Whether each instruction (in address order) can go on at its next
  // address, and the addresses it goes on to that do not follow it in
  // address order.
  fn.continues.reserve(fn.insns.size());
  std::vector<std::uint32_t> gaps;
  for (auto it = fn.insns.begin(); it != fn.insns.end(); ++it) {
    const bool cont = it->second && can_continue(*it->second);
    fn.continues.push_back(cont);
    if (!cont) continue;
    const std::uint32_t next = it->first + it->second->size;
    const auto following = std::next(it);
    if (following == fn.insns.end() || following->first != next) gaps.push_back(next);
  }
  fn.labels = std::move(scan.reached);
  fn.labels.insert(gaps.begin(), gaps.end());
  return fn;
}

void append_function(Recompiler& rc, std::uint32_t entry, std::string& out) {
  FunctionState fn = begin_function(rc, entry);
  append_function(rc, fn, out);
}

void append_statements(Recompiler& rc, WaitLoopSink& waits, FunctionState& fn, const DecodedInsn& insn,
                       CodeOut& out) {
  const std::size_t start = out.text().size();
  InsnStatus st = append_instruction(rc, waits, fn, insn, out);
  if (st) return;
  out.text().resize(start);
  const Refusal refusal = std::move(st).take_error();
  const std::string text = insn_text(insn);
  rc.untranslated[insn.address] = text + " (" + refusal.text + ")";
  std::string& t = out.line();
  t += "TRAP(";
  append_hex_u(t, insn.address);
  t += "); return;";
  if (refusal.trap == Refusal::Trap::Commented) {
    t += " /* ";
    t += text;
    t += " */";
  }
}

void append_function(Recompiler& rc, FunctionState& fn, std::string& out) {
  out += "void ";
  append_function_name(rc, fn.entry, out);
  out += "(void) {\n    int fz = 0; (void)fz;\n    POLL();\n    ";
  append_goto_label({}, fn.entry, out);

  // Instructions and labels both come in rising address order: one pass
  // over the labels instead of a search per instruction.
  CodeOut code(out, "\n    ");
  WaitLoopSink waits(rc.wait_loops);
  auto label = fn.labels.begin();
  std::size_t position = 0;
  for (auto it = fn.insns.begin(); it != fn.insns.end(); ++it, ++position) {
    const std::uint32_t a = it->first;
    while (label != fn.labels.end() && *label < a) ++label;
    if (label != fn.labels.end() && *label == a) {
      out += "\nL_";
      append_hex8(out, a);
      out += ':';
    }
    if (!it->second) {
      out += "\n    TRAP(";
      append_hex_u(out, a);
      out += "); return;";
      continue;
    }
    const DecodedInsn* insn = it->second;
    out += "\n    /* ";
    append_hex8(out, a);
    out += "  ";
    out += insn->mnemonic;
    out += ' ';
    out += insn->op_str;
    out += " */";
    append_statements(rc, waits, fn, *insn, code);

    // An instruction that goes on to an address that does not follow it
    // jumps there.
    const std::uint32_t next = a + insn->size;
    const auto following = std::next(it);
    if (fn.continues[position] && (following == fn.insns.end() || following->first != next)) {
      out += "\n    ";
      append_branch(rc, waits, fn, a, next, out);
    }
  }
  out += "\n}";
}

}  // namespace vxr
