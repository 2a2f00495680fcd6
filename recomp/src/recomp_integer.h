// Translation of one integer, control, string or port instruction into C
// statements (x87 instructions are handed on to the FPU translator).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recomp_decode.h"
#include "recomp_result.h"

namespace vxr {

struct Recompiler;

using Statements = std::vector<std::string>;

// Statements from texts, each moved in (a braced list would copy them).
template <class... Texts>
Statements statements(Texts&&... texts) {
  Statements out;
  out.reserve(sizeof...(Texts));
  (out.emplace_back(std::forward<Texts>(texts)), ...);
  return out;
}

// The statements of one instruction of the function whose entry is `entry`,
// or the error text that makes the caller emit a TRAP.
Result<Statements> translate_instruction(Recompiler& rc, const DecodedInsn& insn, std::uint32_t entry);

// "MOVS8();", "REP_STOS32();", "REPE_CMPS8();", "REPNE_SCAS16();" ...
Result<std::string> translate_string_op(std::string_view mnemonic, std::optional<std::string_view> prefix);

// The repeat prefix found in the instruction's bytes ("repe" for F3, "repne"
// for F2, the last one winning), skipping segment, size and lock prefixes.
std::optional<std::string_view> scan_repeat_prefix(std::span<const std::uint8_t> bytes);

// True when the bytes carry the operand-size prefix 0x66 before the opcode.
bool has_operand_size_prefix(std::span<const std::uint8_t> bytes);

// The width (8, 16 or 32) of a string instruction from its opcode and its
// operand-size prefix; none when the bytes hold no string opcode.
std::optional<unsigned> string_width_from_bytes(std::span<const std::uint8_t> bytes);

// The families, each for one instruction whose mnemonic belongs to it.
Result<Statements> translate_data_movement(Recompiler& rc, const DecodedInsn& insn);
Result<Statements> translate_arithmetic(Recompiler& rc, const DecodedInsn& insn);
Result<Statements> translate_control(Recompiler& rc, const DecodedInsn& insn, std::uint32_t entry);
Result<Statements> translate_ports(Recompiler& rc, const DecodedInsn& insn);
Result<Statements> translate_string(const DecodedInsn& insn);

}  // namespace vxr
