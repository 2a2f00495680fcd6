// Translation of one integer, control, string or port instruction into C
// statements (x87 instructions are handed on to the FPU translator).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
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

// Where the translators write an instruction's statements: each one on a
// line of its own after `lead` (the function writer's line break and
// indentation). The scratch texts keep their memory from one instruction to
// the next, so translating a function allocates next to nothing.
class CodeOut {
 public:
  CodeOut(std::string& text, std::string_view lead) : text_(text), lead_(lead) {}
  CodeOut(const CodeOut&) = delete;
  CodeOut& operator=(const CodeOut&) = delete;

  // Starts a statement; the caller appends its text to the string returned.
  std::string& line() {
    text_ += lead_;
    return text_;
  }
  // One whole statement.
  void line(std::initializer_list<std::string_view> pieces) {
    line();
    for (std::string_view p : pieces) text_ += p;
  }
  std::string& text() { return text_; }
  // Scratch text number i (below kScratch), emptied. Only the translator of
  // one instruction family uses them, never the helpers it calls.
  static constexpr std::size_t kScratch = 3;
  std::string& scratch(std::size_t i) {
    scratch_[i].clear();
    return scratch_[i];
  }

 private:
  std::string& text_;
  std::string_view lead_;
  std::array<std::string, kScratch> scratch_;
};

// Appends the statements of one instruction of the function whose entry is
// `entry`; on an error (the text that makes the caller emit a TRAP) the
// caller drops what was appended.
Status append_instruction(Recompiler& rc, const DecodedInsn& insn, std::uint32_t entry, CodeOut& out);

// The same statements as separate texts, or the error.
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
Status translate_data_movement(Recompiler& rc, const DecodedInsn& insn, CodeOut& out);
Status translate_arithmetic(Recompiler& rc, const DecodedInsn& insn, CodeOut& out);
Status translate_control(Recompiler& rc, const DecodedInsn& insn, std::uint32_t entry, CodeOut& out);
Status translate_ports(Recompiler& rc, const DecodedInsn& insn, CodeOut& out);
Status translate_string(const DecodedInsn& insn, CodeOut& out);

}  // namespace vxr
