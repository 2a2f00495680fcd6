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
bool can_continue(Recompiler& rc, const DecodedInsn& insn) {
  if (instruction_successors(rc, insn).falls_through) return true;
  const std::string_view m = insn.mnemonic;
  return jcc_conditions(m).has_value() || m.starts_with("loop") || m == "jecxz";
}

std::string function_name(const Recompiler& rc, std::uint32_t entry) {
  std::string name = rc.prefix + "_";
  append_hex8(name, entry);
  if (rc.overrides.contains(entry)) name += "_orig";
  return name;
}

// Eight hexadecimal digits on the stack, for texts built in one go.
struct Hex8 {
  char text[8];
  explicit Hex8(std::uint32_t value) {
    for (int i = 7; i >= 0; --i, value >>= 4) text[i] = "0123456789abcdef"[value & 0xf];
  }
  std::string_view view() const { return {text, 8}; }
};

// "{ <what>(); goto L_xxxxxxxx; }" or "goto L_xxxxxxxx;" when `what` is empty.
std::string goto_label(std::string_view what, std::uint32_t target) {
  std::string out;
  out.reserve(40);
  if (!what.empty()) {
    out += "{ ";
    out += what;
    out += "(); ";
  }
  out += "goto L_";
  append_hex8(out, target);
  out += what.empty() ? ";" : "; }";
  return out;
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

std::string translate_branch(Recompiler& rc, std::uint32_t target, std::uint32_t entry) {
  if (!rc.functions.empty() && rc.functions.contains(target) && target != entry) {
    std::string call = "{ " + rc.prefix + "_";
    append_hex8(call, target);
    call += "(); return; }";
    return call;
  }
  if (target > rc.current_address) return goto_label({}, target);
  if (rc.listed_wait_loops.contains(target) || is_wait_loop(rc, target)) {
    rc.wait_loops.insert(target);
    return goto_label("WAIT_LOOP", target);
  }
  return goto_label("POLL", target);
}

namespace {

// Hands each line of the function, in pieces, to `emit`; the two public
// forms below collect them as separate lines or append them to one text.
template <class Emit>
void emit_function(Recompiler& rc, std::uint32_t entry, Emit&& emit) {
  FunctionScan scan = explore_function(rc, entry, true);
  rc.insns = std::move(scan.insns);

  // Whether each instruction (in address order) can go on at its next
  // address, and the addresses it goes on to that do not follow it in
  // address order.
  std::vector<char> continues;
  continues.reserve(rc.insns.size());
  std::set<std::uint32_t> gaps;
  for (auto it = rc.insns.begin(); it != rc.insns.end(); ++it) {
    const bool cont = it->second && can_continue(rc, *it->second);
    continues.push_back(cont);
    if (!cont) continue;
    const std::uint32_t next = it->first + it->second->size;
    const auto following = std::next(it);
    if (following == rc.insns.end() || following->first != next) gaps.insert(next);
  }
  rc.labels = std::move(scan.reached);
  rc.labels.insert(gaps.begin(), gaps.end());
  rc.fz_valid_at = -1;

  emit({"void ", function_name(rc, entry), "(void) {"});
  emit({"    int fz = 0; (void)fz;"});
  emit({"    POLL();"});
  emit({"    ", goto_label({}, entry)});

  // Instructions and labels both come in rising address order: one pass
  // over the labels instead of a search per instruction.
  auto label = rc.labels.begin();
  std::size_t position = 0;
  for (auto it = rc.insns.begin(); it != rc.insns.end(); ++it, ++position) {
    const std::uint32_t a = it->first;
    while (label != rc.labels.end() && *label < a) ++label;
    if (label != rc.labels.end() && *label == a) emit({"L_", Hex8(a).view(), ":"});
    if (!it->second) {
      emit({"    TRAP(", hex_u(a), "); return;"});
      continue;
    }
    const DecodedInsn* insn = it->second;
    rc.current_address = a;
    std::vector<std::string> statements;
    auto translated = translate_instruction(rc, *insn, entry);
    if (translated) {
      statements = std::move(*translated);
    } else {
      rc.untranslated[a] = insn_text(*insn) + " (" + translated.error() + ")";
      statements.push_back("TRAP(" + hex_u(a) + "); return; /* " + insn_text(*insn) + " */");
    }
    emit({"    /* ", Hex8(a).view(), "  ", insn->mnemonic, " ", insn->op_str, " */"});
    for (const std::string& statement : statements) emit({"    ", statement});

    const std::uint32_t next = a + insn->size;
    const auto following = std::next(it);
    if (continues[position] && gaps.contains(next) && (following == rc.insns.end() || following->first != next)) {
      emit({"    ", translate_branch(rc, next, entry)});
    }
  }
  emit({"}"});
}

}  // namespace

std::vector<std::string> translate_function(Recompiler& rc, std::uint32_t entry) {
  std::vector<std::string> lines;
  emit_function(rc, entry, [&lines](std::initializer_list<std::string_view> pieces) { lines.push_back(cat(pieces)); });
  return lines;
}

void append_function(Recompiler& rc, std::uint32_t entry, std::string& out) {
  bool first = true;
  emit_function(rc, entry, [&out, &first](std::initializer_list<std::string_view> pieces) {
    if (!first) out += '\n';
    first = false;
    for (std::string_view piece : pieces) out += piece;
  });
}

}  // namespace vxr
