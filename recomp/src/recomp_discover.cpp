#include <capstone/capstone.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>

#include "recomp.h"
#include "recomp_decode.h"
#include "recomp_memory.h"

namespace vxr {
namespace {

enum class Flow { Jump, FarJump, Conditional, Call, FarCall, Stop, Next };

// Decided by capstone's instruction id, as translation is. An instruction
// printed with a prefix word ("bnd jmp", "bnd ret") is not the plain one its
// id names and neither translates nor ends a walk (plain_id).
Flow flow_of(const DecodedInsn& insn) {
  switch (plain_id(insn)) {
    case X86_INS_JMP:
      return Flow::Jump;
    // capstone names far transfers ljmp and lcall: a far jump never falls
    // through, a far call returns.
    case X86_INS_LJMP:
      return Flow::FarJump;
    case X86_INS_LCALL:
      return Flow::FarCall;
    case X86_INS_CALL:
      return Flow::Call;
    case X86_INS_JO:
    case X86_INS_JNO:
    case X86_INS_JB:
    case X86_INS_JAE:
    case X86_INS_JE:
    case X86_INS_JNE:
    case X86_INS_JBE:
    case X86_INS_JA:
    case X86_INS_JS:
    case X86_INS_JNS:
    case X86_INS_JP:
    case X86_INS_JNP:
    case X86_INS_JL:
    case X86_INS_JGE:
    case X86_INS_JLE:
    case X86_INS_JG:
    case X86_INS_LOOP:
    case X86_INS_LOOPE:
    case X86_INS_LOOPNE:
    case X86_INS_JCXZ:
    case X86_INS_JECXZ:
      return Flow::Conditional;
    case X86_INS_RET:
    case X86_INS_RETF:
    case X86_INS_IRET:
    case X86_INS_IRETD:
    case X86_INS_HLT:
      return Flow::Stop;
    default:
      return Flow::Next;
  }
}

std::uint32_t first_imm(const DecodedInsn& insn, bool& has) {
  has = !insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate;
  return has ? static_cast<std::uint32_t>(insn.operands[0].imm) : 0;
}

// The targets of a table of 32-bit fixups starting at the displacement of
// an indexed or register-relative memory operand; empty when it is not one.
std::vector<std::uint32_t> read_jump_table(Recompiler& rc, const Operand& op, std::vector<std::uint32_t>& slots) {
  std::vector<std::uint32_t> targets;
  // capstone sign-extends displacements: the table address is the low 32
  // bits, so a table at or above 0x80000000 reads like any other.
  const std::uint32_t disp = static_cast<std::uint32_t>(op.disp);
  const bool indexed = op.base == 0 && op.scale == 4 && op.index != 0;
  const bool relative = op.base != 0 && op.index == 0 && disp != 0;
  if (!indexed && !relative) return targets;
  std::uint32_t slot = disp;
  for (;;) {
    auto it = rc.image.fixups.find(slot);
    if (it == rc.image.fixups.end() || !rc.in_code(it->second)) break;
    targets.push_back(it->second);
    slots.push_back(slot);
    slot += 4;
    if (slot == disp) break;  // wrapped all the way round the address space
  }
  return targets;
}

// instruction_successors into a caller's record, whose vectors keep their
// capacity from one instruction to the next.
void successors_into(Recompiler& rc, const DecodedInsn& insn, Successors& s) {
  s.targets.clear();
  s.calls.clear();
  s.falls_through = false;
  const std::uint32_t a = insn.address;
  const std::uint32_t next = a + insn.size;
  bool has_imm = false;
  const std::uint32_t t = first_imm(insn, has_imm);
  switch (flow_of(insn)) {
    case Flow::Jump: {
      if (has_imm) {
        s.targets.push_back(t);
        break;
      }
      if (!insn.operands.empty() && insn.operands[0].kind == OperandKind::Memory) {
        std::vector<std::uint32_t> slots;
        auto targets = read_jump_table(rc, insn.operands[0], slots);
        if (!targets.empty()) {
          rc.unresolved_jumps.erase(a);
          rc.jump_table_slots.insert(slots.begin(), slots.end());
          s.targets.assign(targets.begin(), targets.end());
          rc.jump_tables[a] = std::move(targets);
          break;
        }
      }
      rc.jump_tables.erase(a);
      rc.unresolved_jumps[a] = insn_text(insn);
      break;
    }
    case Flow::FarJump:
      // Its selector:offset target lies outside what discovery can follow.
      rc.unresolved_jumps[a] = insn_text(insn);
      break;
    case Flow::Conditional:
      s.targets.push_back(t);
      s.targets.push_back(next);
      break;
    case Flow::Call:
      if (has_imm) s.calls.push_back(t);
      s.falls_through = true;
      break;
    case Flow::FarCall:
      s.falls_through = true;
      break;
    case Flow::Stop:
      break;
    case Flow::Next:
      s.falls_through = true;
      break;
  }
}

}  // namespace

bool falls_through(const DecodedInsn& insn) {
  const Flow flow = flow_of(insn);
  return flow == Flow::Call || flow == Flow::FarCall || flow == Flow::Next;
}

Successors instruction_successors(Recompiler& rc, const DecodedInsn& insn) {
  Successors s;
  successors_into(rc, insn, s);
  return s;
}

namespace {

// The addresses one walk has met: open addressing over a power-of-two
// table. The walk asks for every instruction whether it has been there;
// a tree would pay a search and an allocation each time.
class AddressSet {
 public:
  // False when `a` was already in.
  bool insert(std::uint32_t a) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const std::uint64_t key = std::uint64_t{a} + 1;  // 0 marks an empty slot
    for (std::size_t i = slot_of(a);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i] == key) return false;
      if (slots_[i] == 0) {
        slots_[i] = key;
        ++count_;
        return true;
      }
    }
  }

 private:
  std::size_t slot_of(std::uint32_t a) const {
    return static_cast<std::size_t>((std::uint64_t{a} * 0x9e3779b97f4a7c15ull) >> 32) & (slots_.size() - 1);
  }
  void grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(64, old.size() * 2), 0);
    count_ = 0;
    for (std::uint64_t key : old)
      if (key != 0) insert(static_cast<std::uint32_t>(key - 1));
  }

  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace

FunctionScan explore_function(Recompiler& rc, std::uint32_t entry, bool in_translation) {
  FunctionScan scan;
  scan.reached.insert(entry);
  AddressSet seen;
  // What the walk found, in the order it found it.
  std::vector<std::pair<std::uint32_t, InsnPtr>> found;
  std::vector<std::uint32_t> work{entry};
  Successors s;  // reused: its vectors keep their memory
  while (!work.empty()) {
    std::uint32_t a = work.back();
    work.pop_back();
    for (;;) {
      if (!seen.insert(a)) break;
      InsnPtr insn = decode_at(rc, a);
      found.emplace_back(a, insn);
      if (!insn) {
        rc.untranslated[a] = "instruction illisible";
        break;
      }
      successors_into(rc, *insn, s);
      scan.calls.insert(s.calls.begin(), s.calls.end());
      for (std::uint32_t t : s.targets) {
        if (in_translation && t != entry && rc.functions.count(t)) continue;
        scan.reached.insert(t);
        work.push_back(t);
      }
      if (!s.falls_through) break;
      a += insn->size;
    }
  }
  scan.insns = InsnMap(std::move(found));
  return scan;
}

std::unordered_set<std::uint32_t> fixup_function_entries(const Recompiler& rc) {
  std::unordered_set<std::uint32_t> out;
  out.reserve(rc.image.fixups.size());
  for (const auto& [source, target] : rc.image.fixups)
    if (rc.in_code(target) && !rc.jump_table_slots.count(source)) out.insert(target);
  return out;
}

namespace {

// Discovery walks every function again in each pass, and in the first pass
// every jump-table target as a function of its own, so it touches each
// instruction many times. This index keeps, per address, the decoded
// instruction and its successors (both fixed for the run: the image never
// changes), and a per-walk visit stamp, so a repeated visit costs two array
// reads instead of map insertions. The walks have exactly the effects of
// explore_function: the same decode_cache, untranslated, jump_tables,
// jump_table_slots and unresolved_jumps entries, and the same calls.
class WalkIndex {
 public:
  explicit WalkIndex(Recompiler& rc) : rc_(rc) {
    index_.set_range(rc.code_base, rc.code_size);
    // Grown once rather than by doubling: freed large buffers left in the
    // heap slow every later small allocation down.
    const std::size_t guess = std::min<std::size_t>(rc.code_size / 3, std::size_t{1} << 22);
    nodes_.reserve(guess);
    edges_.reserve(guess);
    target_nodes_.reserve(guess);
  }

  // Direct call targets of the function at `entry`. A walk from the same
  // entry always finds the same calls and has no new effects the second
  // time, so later passes reuse the first pass's answer.
  const std::vector<std::uint32_t>& calls_of(std::uint32_t entry) {
    auto [memo, fresh] = memo_.try_emplace(entry);
    if (!fresh) return memo->second;
    ++epoch_;
    std::vector<std::uint32_t>& calls = scratch_calls_;
    calls.clear();
    work_.assign(1, node(entry));
    while (!work_.empty()) {
      std::int32_t n = work_.back();
      work_.pop_back();
      for (;;) {
        Node& nd = nodes_[static_cast<std::size_t>(n)];
        if (nd.visited == epoch_) break;
        nd.visited = epoch_;
        nd.seen_in_pass = pass_;
        if (!nd.decoded) {
          rc_.untranslated[nd.address] = "instruction illisible";
          break;
        }
        calls.insert(calls.end(), edges_.begin() + nd.calls_at, edges_.begin() + nd.calls_at + nd.calls);
        // target_node and next_node may add nodes and move `nd`.
        const std::uint32_t targets_at = nd.targets_at, targets = nd.targets;
        const bool falls_through = nd.falls_through;
        for (std::uint32_t k = 0; k < targets; ++k) work_.push_back(target_node(targets_at + k));
        if (!falls_through) break;
        n = next_node(n);
      }
    }
    memo->second.assign(calls.begin(), calls.end());  // one exact allocation
    return memo->second;
  }

  // Passes are numbered from 1; walks made since this call belong to a new one.
  void next_pass() { ++pass_; }

  // Whether a fresh walk of this pass reached `a`. That walk already found
  // every call a walk from `a` would find (everything reachable from `a`
  // is reachable from its entry) with every side effect, and its calls are
  // in this pass's set already, so walking from `a` adds nothing.
  bool inside_walk_of_this_pass(std::uint32_t a) const {
    if (!index_.covers(a)) return false;
    const std::int32_t n = index_.get(a);
    return n >= 0 && nodes_[static_cast<std::size_t>(n)].seen_in_pass == pass_;
  }

 private:
  struct Node {
    std::uint32_t address = 0;
    std::uint32_t targets_at = 0, targets = 0, calls_at = 0, calls = 0;
    std::uint32_t size = 0;
    std::uint32_t visited = 0;
    std::uint32_t seen_in_pass = 0;
    std::int32_t next = -1;  // node of the fall-through address, once looked up
    bool decoded = false;
    bool falls_through = false;
  };

  std::int32_t& slot(std::uint32_t a) {
    if (index_.covers(a)) return index_.cell(a);
    return outside_.try_emplace(a, -1).first->second;
  }

  std::int32_t next_node(std::int32_t n) {
    const Node& nd = nodes_[static_cast<std::size_t>(n)];
    if (nd.next >= 0) return nd.next;
    const std::int32_t next = node(nd.address + nd.size);  // may move nodes_
    nodes_[static_cast<std::size_t>(n)].next = next;
    return next;
  }

  // Targets are stored as addresses and turned into node numbers on first use.
  std::int32_t target_node(std::uint32_t edge) {
    if (target_nodes_[edge] < 0) {
      const std::int32_t t = node(edges_[edge]);
      target_nodes_[edge] = t;
    }
    return target_nodes_[edge];
  }

  std::int32_t node(std::uint32_t a) {
    std::int32_t& s = slot(a);
    if (s >= 0) return s;
    Node nd;
    nd.address = a;
    if (InsnPtr insn = decode_at(rc_, a)) {
      successors_into(rc_, *insn, succ_);
      const Successors& succ = succ_;
      nd.decoded = true;
      nd.size = insn->size;
      nd.falls_through = succ.falls_through;
      nd.targets_at = static_cast<std::uint32_t>(edges_.size());
      nd.targets = static_cast<std::uint32_t>(succ.targets.size());
      edges_.insert(edges_.end(), succ.targets.begin(), succ.targets.end());
      nd.calls_at = static_cast<std::uint32_t>(edges_.size());
      nd.calls = static_cast<std::uint32_t>(succ.calls.size());
      edges_.insert(edges_.end(), succ.calls.begin(), succ.calls.end());
      target_nodes_.resize(edges_.size(), -1);
    }
    s = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back(nd);
    return s;
  }

  Recompiler& rc_;
  PagedIndex index_;  // node of each code address
  std::unordered_map<std::uint32_t, std::int32_t> outside_;
  std::vector<Node, HugePageAllocator<Node>> nodes_;
  std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> edges_;
  std::vector<std::int32_t, HugePageAllocator<std::int32_t>> target_nodes_;
  Successors succ_;
  std::vector<std::int32_t> work_;
  std::vector<std::uint32_t> scratch_calls_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> memo_;
  std::uint32_t epoch_ = 0;
  std::uint32_t pass_ = 0;
};

}  // namespace

void discover_functions(Recompiler& rc) {
  // Roughly one instruction per 3 to 4 bytes of code; bounded so a huge
  // virtual size does not reserve memory it will never use.
  rc.decode_cache.reserve(std::min<std::size_t>(rc.code_size / 3, std::size_t{1} << 22));
  WalkIndex index(rc);
  std::unordered_set<std::uint32_t> s = fixup_function_entries(rc);
  std::unordered_set<std::uint32_t> known;
  for (;;) {
    index.next_pass();
    known = s;
    known.insert(rc.image.entry);
    // Taken in rising address order: a function usually lies before the
    // targets of its jump tables, which each count as an entry until the
    // tables are known, and once its walk has reached them they need none
    // of their own.
    std::vector<std::uint32_t> work(known.begin(), known.end());
    std::sort(work.begin(), work.end(), std::greater<>());
    std::unordered_set<std::uint32_t> done;
    while (!work.empty()) {
      const std::uint32_t a = work.back();
      work.pop_back();
      if (!done.insert(a).second || index.inside_walk_of_this_pass(a)) continue;
      for (std::uint32_t t : index.calls_of(a)) {
        if (rc.in_code(t) && known.insert(t).second) work.push_back(t);
      }
    }
    std::unordered_set<std::uint32_t> s2 = fixup_function_entries(rc);
    bool same = s2.size() == s.size();
    if (same)
      for (std::uint32_t x : s2)
        if (!s.count(x)) {
          same = false;
          break;
        }
    if (same) break;
    s = std::move(s2);
  }
  rc.functions.clear();
  for (std::uint32_t a : known)
    if (rc.in_code(a)) rc.functions.insert(a);
}

}  // namespace vxr
