// String instructions: routine, width and repeat prefix.
#include <capstone/capstone.h>

#include "recomp_integer.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

// Prefix bytes that neither repeat nor end the prefix run.
bool is_plain_prefix(std::uint8_t b) {
  switch (b) {
    // Only these bytes are skipped as part of a prefix run. Callers handle 0xf2 and 0xf3
    // themselves, and any other byte ends the run.
    case 0x26: case 0x2e: case 0x36: case 0x3e: case 0x64: case 0x65: case 0x66: case 0x67: case 0xf0:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::string_view> repeat_word(std::string_view mnemonic) {
  // The words are tried in order. "repe cmpsb" fails the "rep" test because the character after
  // "rep" is 'e', not a space, so it then matches "repe". The returned view refers to a string
  // literal, so it stays valid.
  for (std::string_view word : {"rep", "repe", "repne"}) {
    if (mnemonic.size() > word.size() && mnemonic.starts_with(word) && mnemonic[word.size()] == ' ') return word;
  }
  return std::nullopt;
}

std::optional<std::string_view> scan_repeat_prefix(std::span<const std::uint8_t> bytes) {
  std::optional<std::string_view> prefix;
  // When both repeat bytes appear in the run, the later one wins: f2 f3 a6 gives "repe".
  for (std::uint8_t b : bytes) {
    if (b == 0xf2) {
      prefix = "repne";
    } else if (b == 0xf3) {
      prefix = "repe";
    } else if (!is_plain_prefix(b)) {
      break;
    }
  }
  return prefix;
}

bool has_operand_size_prefix(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    if (b == 0x66) return true;
    // Prefixes may come in any order, so the repeat bytes do not stop the search; only the first
    // byte outside the prefix set does.
    if (!is_plain_prefix(b) && b != 0xf2 && b != 0xf3) return false;
  }
  return false;
}

std::optional<unsigned> string_width_from_bytes(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    if (is_plain_prefix(b) || b == 0xf2 || b == 0xf3) continue;
    // Only the first byte after the prefixes is examined. An even string opcode is the byte form;
    // an odd one is 16 or 32 bits depending on the operand-size prefix, so 66 f3 a5 gives 16.
    const bool string_opcode = (b >= 0xa4 && b <= 0xa7) || (b >= 0xaa && b <= 0xaf);
    if (!string_opcode) return std::nullopt;
    if ((b & 1) == 0) return 8u;
    return has_operand_size_prefix(bytes) ? 16u : 32u;
  }
  return std::nullopt;
}

Result<std::string> translate_string_op(std::string_view mnemonic, std::optional<std::string_view> prefix) {
  const auto bad = [&] { return error("chaîne " + std::string(mnemonic)); };
  // Only four routine letters plus a width letter are accepted, so "movsq" and every other name
  // fail.
  if (mnemonic.size() != 5) return bad();
  const std::string_view head = mnemonic.substr(0, 4);
  const char last = mnemonic.back();
  const char* width = last == 'b' ? "8" : last == 'w' ? "16" : last == 'd' ? "32" : nullptr;
  const char* base = head == "movs"   ? "MOVS"
                     : head == "stos" ? "STOS"
                     : head == "lods" ? "LODS"
                     : head == "cmps" ? "CMPS"
                     : head == "scas" ? "SCAS"
                                      : nullptr;
  if (!width || !base) return bad();
  const std::string routine = std::string(base) + width + "();";
  if (!prefix) return routine;
  // Only the compare forms keep the repe/repne distinction: "cmpsb" with "repne" gives
  // "REPNE_CMPS8();", while "movsw" with either word gives "REP_MOVS16();".
  const bool compares = head == "cmps" || head == "scas";
  if (!compares) return "REP_" + routine;
  return std::string(*prefix == "repne" ? "REPNE_" : "REPE_") + routine;
}

InsnStatus translate_string(const Recompiler&, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                            CodeOut& out) {
  // The SSE2 "movsd xmm, ..." shares the id; it has a register first.
  const bool sse_move = insn.id == X86_INS_MOVSD && insn.operands.size() == 2 &&
                        insn.operands[0].kind == OperandKind::Register;
  if (sse_move) return error("instruction non gérée");
  const std::string_view mnemonic = insn.mnemonic;
  std::string_view name = mnemonic;
  // A prefix spelled in the mnemonic is cut from the name; otherwise the bytes are scanned, so a
  // bare "movsb" preceded by an f3 byte still gets "repe".
  std::optional<std::string_view> prefix = repeat_word(mnemonic);
  if (prefix) {
    name = mnemonic.substr(prefix->size() + 1);
  } else {
    prefix = scan_repeat_prefix(insn.bytes);
  }
  // capstone 4 prints 66 F3 A5 as "rep movsd": the operand-size prefix in
  // the bytes decides the width, as on the CPU.
  char fixed[5];
  // fixed must outlive name, which points into it until translate_string_op has run.
  if (name.size() == 5) {
    if (const auto width = string_width_from_bytes(insn.bytes)) {
      name.copy(fixed, 5);
      fixed[4] = *width == 8 ? 'b' : *width == 16 ? 'w' : 'd';
      name = std::string_view(fixed, 5);
    }
  }
  VXR_TRY(statement, translate_string_op(name, prefix));
  out.line({statement});
  return {};
}

}  // namespace vxr
