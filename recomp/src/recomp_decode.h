// Single-instruction decoding with capstone, the successors of one
// instruction (jump tables included), the walk of one function and the
// discovery of every function of the code object.
#pragma once

#include <capstone/capstone.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "recomp_memory.h"
#include "recomp_result.h"

namespace vxr {

struct Recompiler;

enum class OperandKind : std::uint8_t { Invalid, Register, Immediate, Memory };

// One x86 operand as capstone details it. Register ids are capstone's
// (x86_reg, all below 2^16); 0 means "none".
struct Operand {
  std::int64_t imm = 0;   // immediate; branch and call targets are absolute
  std::int32_t disp = 0;  // displacement (32-bit code: capstone's value fits); addresses use it as unsigned
  std::uint16_t reg = 0;  // register operand
  std::uint16_t segment = 0;  // memory operand parts
  std::uint16_t base = 0;
  std::uint16_t index = 0;
  std::int8_t scale = 0;
  std::uint8_t size = 0;  // bytes
  OperandKind kind = OperandKind::Invalid;
};

// The operands of one instruction. Most instructions have at most two,
// kept inline so decoding allocates nothing; more go to the heap.
class OperandList {
 public:
  static constexpr std::size_t kInline = 2;

  OperandList() = default;
  OperandList(std::initializer_list<Operand> ops) { assign(ops.begin(), ops.end()); }
  OperandList(const OperandList& other) { assign(other.begin(), other.end()); }
  OperandList& operator=(const OperandList& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  OperandList& operator=(std::initializer_list<Operand> ops) {
    assign(ops.begin(), ops.end());
    return *this;
  }

  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  Operand* data() { return n_ > kInline ? spill_.data() : inline_.data(); }
  const Operand* data() const { return n_ > kInline ? spill_.data() : inline_.data(); }
  Operand* begin() { return data(); }
  Operand* end() { return data() + n_; }
  const Operand* begin() const { return data(); }
  const Operand* end() const { return data() + n_; }
  Operand& operator[](std::size_t i) { return data()[i]; }
  const Operand& operator[](std::size_t i) const { return data()[i]; }
  Operand& at(std::size_t i) { return data()[checked(i)]; }
  const Operand& at(std::size_t i) const { return data()[checked(i)]; }
  Operand& front() { return data()[0]; }
  const Operand& front() const { return data()[0]; }
  Operand& back() { return data()[n_ - 1]; }
  const Operand& back() const { return data()[n_ - 1]; }

  void push_back(Operand op) {
    resize(n_ + 1);
    back() = op;
  }
  void clear() { resize(0); }
  // New operands are Operand{}.
  void resize(std::size_t n) {
    if (n > kInline) {
      if (n_ <= kInline) spill_.assign(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(n_));
      spill_.resize(n);
    } else if (n_ > kInline) {
      std::copy(spill_.begin(), spill_.begin() + static_cast<std::ptrdiff_t>(n), inline_.begin());
      spill_.clear();
    } else {
      for (std::size_t i = n_; i < n; ++i) inline_[i] = Operand{};
    }
    n_ = n;
  }

 private:
  std::size_t checked(std::size_t i) const {
    if (i >= n_) throw std::out_of_range("OperandList::at");
    return i;
  }
  void assign(const Operand* first, const Operand* last) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n > kInline) {
      spill_.assign(first, last);
    } else {
      std::copy(first, last, inline_.begin());
      spill_.clear();
    }
    n_ = n;
  }

  std::array<Operand, kInline> inline_{};
  std::vector<Operand> spill_;  // all operands when there are more than kInline
  std::size_t n_ = 0;
};

// The bytes of one instruction (x86 instructions have at most 15).
struct InsnBytes {
  std::array<std::uint8_t, 16> data_{};
  std::uint8_t n = 0;

  std::size_t size() const { return n; }
  bool empty() const { return n == 0; }
  const std::uint8_t* data() const { return data_.data(); }
  const std::uint8_t* begin() const { return data_.data(); }
  const std::uint8_t* end() const { return data_.data() + n; }
  std::uint8_t operator[](std::size_t i) const { return data_[i]; }
  operator std::span<const std::uint8_t>() const { return {data_.data(), n}; }
};

// One decoded instruction, immutable, one instance per address for the whole
// run. Its texts live in the recompiler's instruction store (or, for an
// instruction built by hand, wherever its maker put them) and stay valid
// as long as that recompiler.
struct DecodedInsn {
  std::string_view mnemonic;  // capstone's, lower case ("ljmp", "lock inc", ...)
  std::string_view op_str;    // Intel syntax, as capstone prints it
  InsnBytes bytes;            // the instruction's bytes
  std::uint16_t id = 0;       // capstone's instruction id (x86_insn): what translation dispatches on
  OperandList operands;
  std::uint32_t address = 0;
  std::uint32_t size = 0;
};

// The instruction's id, or 0 (X86_INS_INVALID) when capstone printed a
// prefix word before its name ("lock inc", "bnd jmp", "rep movsd"): the
// instruction is then not the plain one its id names.
unsigned plain_id(const DecodedInsn& insn);

// "mnemonic op_str", as reports and comments show an instruction.
std::string insn_text(const DecodedInsn& insn);

// A null pointer stands for an address that could not be decoded.
using InsnPtr = const DecodedInsn*;

// Memory handed out in pieces from large blocks that never move and are
// freed together. Blocks grow to 2 MiB, asked of the system as huge pages
// where it offers them: a run stores hundreds of megabytes' worth of small
// records otherwise paid for in page faults.
class Arena {
 public:
  Arena() = default;
  Arena(Arena&& other) noexcept = default;
  Arena& operator=(Arena&& other) noexcept = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `bytes` (at most a block) aligned to `align` (at most 16).
  void* allocate(std::size_t bytes, std::size_t align);

  static constexpr std::size_t kMaxBlock = std::size_t{2} << 20;

 private:
  struct Free {
    std::size_t size = 0;
    void operator()(void* p) const noexcept;
  };
  std::vector<std::unique_ptr<std::byte, Free>> blocks_;
  std::size_t used_ = 0, capacity_ = 0;
};

// Owner of every decoded instruction of a run and of their texts, in blocks
// that never move (so pointers into it survive moving the store).
class InsnStore {
 public:
  InsnStore() = default;
  InsnStore(InsnStore&& other) noexcept;
  InsnStore& operator=(InsnStore&& other) noexcept;
  InsnStore(const InsnStore&) = delete;
  InsnStore& operator=(const InsnStore&) = delete;
  ~InsnStore();

  DecodedInsn& add();
  // A copy of `text` that lives as long as the store.
  std::string_view keep(std::string_view text);
  // `insn` (one of add()'s) holds heap memory to free with the store.
  void note_spilled(DecodedInsn& insn) { spilled_.push_back(&insn); }

 private:
  void destroy() noexcept;

  Arena insn_memory_;
  Arena text_memory_;
  std::vector<DecodedInsn*> spilled_;  // those whose operands went to the heap
};

// A number per address of one range, -1 where none was set. The cells of a
// page of 4096 addresses are made on its first write, all in one table.
class PagedIndex {
 public:
  void set_range(std::uint32_t base, std::uint32_t size) {
    base_ = base;
    size_ = size;
  }
  bool covers(std::uint32_t a) const { return a >= base_ && static_cast<std::uint64_t>(a) - base_ < size_; }
  // -1 when unset; `a` must be covered.
  std::int32_t get(std::uint32_t a) const {
    const std::uint32_t off = a - base_;
    const std::size_t p = off >> kPageBits;
    if (p >= page_at_.size() || page_at_[p] < 0) return -1;
    return cells_[static_cast<std::size_t>(page_at_[p]) + (off & kPageMask)];
  }
  // The cell of `a`, which must be covered; valid until the next call.
  std::int32_t& cell(std::uint32_t a) {
    const std::uint32_t off = a - base_;
    const std::size_t p = off >> kPageBits;
    if (p >= page_at_.size()) page_at_.resize(p + 1, -1);
    if (page_at_[p] < 0) {
      page_at_[p] = static_cast<std::int32_t>(cells_.size());
      cells_.resize(cells_.size() + (std::size_t{1} << kPageBits), -1);
    }
    return cells_[static_cast<std::size_t>(page_at_[p]) + (off & kPageMask)];
  }

 private:
  static constexpr std::uint32_t kPageBits = 12;
  static constexpr std::uint32_t kPageMask = (1u << kPageBits) - 1;
  std::uint32_t base_ = 0, size_ = 0;
  std::vector<std::int32_t> page_at_;  // page number -> its first cell, or -1
  std::vector<std::int32_t, HugePageAllocator<std::int32_t>> cells_;
};

// Decoded instruction (or null) per address already asked for. Addresses of
// the code object are found through pages indexed by offset, so a lookup
// costs two array reads and an insertion no allocation of its own; the
// entries lie in one array, in the order they were added.
class DecodeCache {
 public:
  using const_iterator =
      std::vector<std::pair<std::uint32_t, InsnPtr>, HugePageAllocator<std::pair<std::uint32_t, InsnPtr>>>::const_iterator;

  // The code object's range, before the first insertion.
  void set_range(std::uint32_t base, std::uint32_t size) { index_.set_range(base, size); }
  void reserve(std::size_t n) { entries_.reserve(n); }

  // The entry's position and whether it was just added (holding null).
  std::pair<std::size_t, bool> find_or_add(std::uint32_t address);
  InsnPtr& value_at(std::size_t position) { return entries_[position].second; }

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator find(std::uint32_t address) const;
  std::size_t count(std::uint32_t address) const { return find(address) != end() ? 1 : 0; }
  InsnPtr at(std::uint32_t address) const;

 private:
  static constexpr std::int32_t kNone = -1;

  PagedIndex index_;                                          // addresses of the code object
  std::unordered_map<std::uint32_t, std::int32_t> outside_;  // addresses outside the range
  std::vector<std::pair<std::uint32_t, InsnPtr>, HugePageAllocator<std::pair<std::uint32_t, InsnPtr>>> entries_;
};

struct Successors {
  std::vector<std::uint32_t> targets;  // branch targets, the fall-through of a conditional last
  std::vector<std::uint32_t> calls;    // direct call targets
  bool falls_through = false;
};

// Address -> instruction (null: undecodable address) of one function, in
// rising address order. Built once from a walk and then only read, so it
// lies in one sorted array rather than a tree of nodes.
class InsnMap {
 public:
  using value_type = std::pair<std::uint32_t, InsnPtr>;
  using const_iterator = std::vector<value_type>::const_iterator;

  InsnMap() = default;
  // From entries in any order, each address once.
  explicit InsnMap(std::vector<value_type> entries) : entries_(std::move(entries)) {
    std::sort(entries_.begin(), entries_.end(), [](const value_type& x, const value_type& y) { return x.first < y.first; });
  }

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator find(std::uint32_t address) const {
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), address,
                                     [](const value_type& e, std::uint32_t a) { return e.first < a; });
    return it != entries_.end() && it->first == address ? it : entries_.end();
  }
  bool contains(std::uint32_t address) const { return find(address) != end(); }
  std::size_t count(std::uint32_t address) const { return contains(address) ? 1 : 0; }

 private:
  std::vector<value_type> entries_;
};

struct FunctionScan {
  InsnMap insns;                           // null: undecodable address
  std::set<std::uint32_t> reached;         // the entry and every followed branch target
  std::set<std::uint32_t> calls;           // direct call targets met
};

// The capstone handle: x86, 32-bit, little-endian, detail on, Intel syntax.
// Closed when destroyed; movable, not copyable.
class Disassembler {
 public:
  Disassembler() = default;
  ~Disassembler();
  Disassembler(Disassembler&& other) noexcept;
  Disassembler& operator=(Disassembler&& other) noexcept;
  Disassembler(const Disassembler&) = delete;
  Disassembler& operator=(const Disassembler&) = delete;

  // "capstone : <description>" when the library refuses.
  static Result<Disassembler> open();

  bool is_open() const { return insn_ != nullptr; }
  csh handle() const { return handle_; }
  // capstone's name of a register id ("" for an unknown id).
  std::string reg_name(unsigned reg) const;
  // At most one instruction from `code` at `address`, kept in `store`;
  // null when the bytes do not decode.
  InsnPtr disassemble(std::span<const std::uint8_t> code, std::uint32_t address, InsnStore& store) const;

 private:
  void close();

  csh handle_ = 0;
  cs_insn* insn_ = nullptr;  // reused buffer of one instruction
};

// Cached decoding of the instruction at a linear address of the code object;
// null when it is outside the code, outside every object or not decodable.
InsnPtr decode_at(const Recompiler& rc, std::uint32_t address);

// Where control can go after the instruction. May record a jump table (and
// its slots) or an unresolved jump for the instruction's address.
Successors instruction_successors(Recompiler& rc, const DecodedInsn& insn);

// Whether execution goes on after the instruction (instruction_successors'
// falls_through), without its side effects.
bool falls_through(const DecodedInsn& insn);

// The instructions of one function, walked from its entry. In translation
// mode a branch to another function's entry is not followed.
FunctionScan explore_function(Recompiler& rc, std::uint32_t entry, bool in_translation);

// Code addresses held by 32-bit fixups that are not jump-table slots.
std::unordered_set<std::uint32_t> fixup_function_entries(const Recompiler& rc);

// Discovery passes until the fixup-derived entries are stable; fills
// rc.functions.
void discover_functions(Recompiler& rc);

}  // namespace vxr
