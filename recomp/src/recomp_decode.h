// Single-instruction decoding with capstone, the successors of one
// instruction (jump tables included), the walk of one function and the
// discovery of every function of the code object.
#pragma once

#include <capstone/capstone.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "recomp_result.h"

namespace vxr {

struct Recompiler;

enum class OperandKind : std::uint8_t { Invalid, Register, Immediate, Memory };

// One x86 operand as capstone details it. Register ids are capstone's
// (x86_reg); 0 means "none".
struct Operand {
  OperandKind kind = OperandKind::Invalid;
  unsigned reg = 0;       // register operand
  std::int64_t imm = 0;   // immediate; branch and call targets are absolute
  unsigned segment = 0;   // memory operand parts
  unsigned base = 0;
  unsigned index = 0;
  std::int32_t scale = 0;
  std::int64_t disp = 0;  // sign-extended by capstone: use the low 32 bits for addresses
  std::uint8_t size = 0;  // bytes
};

// One decoded instruction; shared and immutable, one instance per address for
// the whole run.
struct DecodedInsn {
  std::string mnemonic;             // capstone's, lower case ("ljmp", "lock inc", ...)
  std::string op_str;               // Intel syntax, as capstone prints it
  std::vector<std::uint8_t> bytes;  // the instruction's bytes
  std::vector<Operand> operands;
  std::uint32_t address = 0;
  std::uint32_t size = 0;
};

// A null pointer stands for an address that could not be decoded.
using InsnPtr = std::shared_ptr<const DecodedInsn>;

struct Successors {
  std::vector<std::uint32_t> targets;  // branch targets, the fall-through of a conditional last
  std::vector<std::uint32_t> calls;    // direct call targets
  bool falls_through = false;
};

struct FunctionScan {
  std::map<std::uint32_t, InsnPtr> insns;  // null: undecodable address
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
  // At most one instruction from `code` at `address`.
  InsnPtr disassemble(std::span<const std::uint8_t> code, std::uint32_t address) const;

 private:
  void close();

  csh handle_ = 0;
  cs_insn* insn_ = nullptr;  // reused buffer of one instruction
};

// Cached decoding of the instruction at a linear address of the code object;
// null when it is outside the code, outside every object or not decodable.
InsnPtr decode_at(Recompiler& rc, std::uint32_t address);

// Where control can go after the instruction. May record a jump table (and
// its slots) or an unresolved jump for the instruction's address.
Successors instruction_successors(Recompiler& rc, const DecodedInsn& insn);

// The instructions of one function, walked from its entry. In translation
// mode a branch to another function's entry is not followed.
FunctionScan explore_function(Recompiler& rc, std::uint32_t entry, bool in_translation);

// Code addresses held by 32-bit fixups that are not jump-table slots.
std::unordered_set<std::uint32_t> fixup_function_entries(const Recompiler& rc);

// Discovery passes until the fixup-derived entries are stable; fills
// rc.functions.
void discover_functions(Recompiler& rc);

}  // namespace vxr
