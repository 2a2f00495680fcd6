#include "recomp_translate.h"

#include <cctype>

#include "recomp.h"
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
  const std::string_view m = insn.mnemonic;
  return jcc_conditions(m).has_value() || m.starts_with("loop") || m == "jecxz";
}

void append_function_name(const Recompiler& rc, std::uint32_t entry, std::string& out) {
  out += rc.prefix;
  out += '_';
  append_hex8(out, entry);
  if (rc.overrides.contains(entry)) out += "_orig";
}

// "{ <what>(); goto L_xxxxxxxx; }" or "goto L_xxxxxxxx;" when `what` is empty.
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

}  // namespace

std::string register_family(std::string_view name) {
  std::string family;
  family.reserve(name.size());
  for (char c : name) family += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (family.size() == 3 && family[0] == 'e') family.erase(0, 1);
  if (family.size() == 2 && (family[0] >= 'a' && family[0] <= 'd') &&
      (family[1] == 'h' || family[1] == 'l' || family[1] == 'x')) {
    family[1] = 'x';
  }
  return family;
}

bool is_wait_loop(Recompiler& rc, std::uint32_t target) {
  std::set<std::string> written;
  std::set<std::string> addressing;
  bool memory_seen = false;
  std::uint32_t p = target;
  int count = 0;
  do {
    if (count == 8) return false;
    const auto it = rc.insns.find(p);
    if (it == rc.insns.end() || !it->second) return false;
    const DecodedInsn& insn = *it->second;
    const std::string_view m = insn.mnemonic;
    if (m == "mov" || m == "movzx" || m == "movsx") {
      if (insn.operands.size() != 2 || insn.operands[0].kind != OperandKind::Register) return false;
      const std::string& name = register_name(rc, insn.operands[0].reg);
      if (name == "esp") return false;
      written.insert(register_family(name));
    } else if (m == "cmp" || m == "test") {
      // reads only
    } else if (m == "jmp") {
      if (p != rc.current_address) return false;
    } else if (jcc_conditions(m)) {
      const bool direct = !insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate;
      if (p != rc.current_address && !direct) return false;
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
  } while (p <= rc.current_address);
  if (!memory_seen) return false;
  for (const std::string& f : written) {
    if (addressing.contains(f)) return false;
  }
  return true;
}

void append_branch(Recompiler& rc, std::uint32_t target, std::uint32_t entry, std::string& out) {
  if (!rc.functions.empty() && rc.functions.contains(target) && target != entry) {
    out += "{ ";
    out += rc.prefix;
    out += '_';
    append_hex8(out, target);
    out += "(); return; }";
    return;
  }
  if (target > rc.current_address) return append_goto_label({}, target, out);
  if (rc.listed_wait_loops.contains(target) || is_wait_loop(rc, target)) {
    rc.wait_loops.insert(target);
    return append_goto_label("WAIT_LOOP", target, out);
  }
  append_goto_label("POLL", target, out);
}

std::string translate_branch(Recompiler& rc, std::uint32_t target, std::uint32_t entry) {
  std::string out;
  append_branch(rc, target, entry, out);
  return out;
}

void append_function(Recompiler& rc, std::uint32_t entry, std::string& out) {
  FunctionScan scan = explore_function(rc, entry, true);
  rc.insns = std::move(scan.insns);

  // Whether each instruction (in address order) can go on at its next
  // address, and the addresses it goes on to that do not follow it in
  // address order.
  std::vector<char> continues;
  continues.reserve(rc.insns.size());
  std::vector<std::uint32_t> gaps;
  for (auto it = rc.insns.begin(); it != rc.insns.end(); ++it) {
    const bool cont = it->second && can_continue(*it->second);
    continues.push_back(cont);
    if (!cont) continue;
    const std::uint32_t next = it->first + it->second->size;
    const auto following = std::next(it);
    if (following == rc.insns.end() || following->first != next) gaps.push_back(next);
  }
  rc.labels = std::move(scan.reached);
  rc.labels.insert(gaps.begin(), gaps.end());
  rc.fz_valid_at = -1;

  out += "void ";
  append_function_name(rc, entry, out);
  out += "(void) {\n    int fz = 0; (void)fz;\n    POLL();\n    ";
  append_goto_label({}, entry, out);

  // Instructions and labels both come in rising address order: one pass
  // over the labels instead of a search per instruction.
  CodeOut code(out, "\n    ");
  auto label = rc.labels.begin();
  std::size_t position = 0;
  for (auto it = rc.insns.begin(); it != rc.insns.end(); ++it, ++position) {
    const std::uint32_t a = it->first;
    while (label != rc.labels.end() && *label < a) ++label;
    if (label != rc.labels.end() && *label == a) {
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
    rc.current_address = a;
    out += "\n    /* ";
    append_hex8(out, a);
    out += "  ";
    out += insn->mnemonic;
    out += ' ';
    out += insn->op_str;
    out += " */";
    const std::size_t statements_start = out.size();
    if (auto st = append_instruction(rc, *insn, entry, code); !st) {
      out.resize(statements_start);
      const std::string text = insn_text(*insn);
      rc.untranslated[a] = text + " (" + st.error() + ")";
      out += "\n    TRAP(";
      append_hex_u(out, a);
      out += "); return; /* ";
      out += text;
      out += " */";
    }

    // An instruction that goes on to an address that does not follow it
    // jumps there.
    const std::uint32_t next = a + insn->size;
    const auto following = std::next(it);
    if (continues[position] && (following == rc.insns.end() || following->first != next)) {
      out += "\n    ";
      append_branch(rc, next, entry, out);
    }
  }
  out += "\n}";
}

std::vector<std::string> translate_function(Recompiler& rc, std::uint32_t entry) {
  std::string text;
  append_function(rc, entry, text);
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', at);
    lines.emplace_back(text, at, nl == std::string::npos ? std::string::npos : nl - at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return lines;
}

}  // namespace vxr
