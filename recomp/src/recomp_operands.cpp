/*
 * Turns decoded x86 operands into C source text. A register id is mapped through rc.reg_names to
 * its name, then by its letters to an lvalue macro such as R(n) or SEGR(n). A memory operand
 * becomes a sum of base, scaled index and 32-bit displacement, wrapped with a segment base SB(n)
 * for accesses or left bare for lea. Each form has an append_ variant that writes into a caller's
 * string, plus a Result-returning wrapper built on it through built. The hex and decimal appenders
 * serve both the operand text and other generators.
 */
#include "recomp_operands.h"

#include <array>

#include "recomp.h"

namespace vxr {

namespace {

const char* width_type(unsigned width) {
  switch (width) {
    case 8: return "uint8_t";
    case 16: return "uint16_t";
    case 32: return "uint32_t";
    default: return nullptr;
  }
}

// Appends the lvalue of a register name ("R(0)" ...); false for a name
// outside the table. Every lookup of an operand goes through here, so it
// reads the name by its letters instead of scanning the table.
bool append_register_text(std::string_view name, std::string& out) {
  // The number is written as a single character, which holds because every caller passes a table
  // index from 0 to 7.
  const auto make = [&out](std::string_view form, int number) {
    out += form;
    out += '(';
    out += static_cast<char>('0' + number);
    out += ')';
    return true;
  };
  // "ax" 0 ... "di" 7 by the two letters after an optional "e".
  const auto word_index = [](std::string_view two) -> int {
    static constexpr std::array<std::string_view, 8> kWords{"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
    for (int i = 0; i < 8; ++i) {
      if (kWords[static_cast<std::size_t>(i)] == two) return i;
    }
    return -1;
  };
  // "esi" strips to "si", index 6, giving "R(6)".
  if (name.size() == 3 && name[0] == 'e') {
    const int i = word_index(name.substr(1));
    // The && short-circuits, so nothing is appended when the name is unknown.
    return i >= 0 && make("R", i);
  }
  if (name.size() != 2) return false;
  // Words are tested before the byte forms, so "sp" and "bp" become W(4) and W(5). Names such as
  // "si" give W(6).
  if (const int i = word_index(name); i >= 0) return make("W", i);
  if (name[1] == 'l' || name[1] == 'h') {
    static constexpr std::string_view kBytes = "acdb";
    // "ah" finds 'a' at 0, giving "BH_(0)", and "bl" gives "BL_(3)". A letter outside "acdb"
    // fails.
    const auto i = kBytes.find(name[0]);
    if (i == std::string_view::npos) return false;
    return make(name[1] == 'l' ? "BL_" : "BH_", static_cast<int>(i));
  }
  // Segment names come last, so "ds" gives "SEGR(3)". An empty name from an unknown id matches
  // nothing and returns false.
  if (const auto seg = segment_index(name)) return make("SEGR", *seg);
  return false;
}

// Appends the offset terms joined with "+".
Status append_terms(const Recompiler& rc, const Operand& op, std::string& out) {
  if (op.kind != OperandKind::Memory) {
    out += "0x0u";
    return {};
  }
  bool first = true;
  // Slot 0 is the base and slot 1 the index; an id of 0 marks an absent register. A scale of 4 on
  // ebx gives "R(3)*4u".
  for (int slot = 0; slot < 2; ++slot) {
    const unsigned id = slot == 0 ? op.base : op.index;
    if (id == 0) continue;
    if (!first) out += '+';
    first = false;
    if (auto st = append_register_operand(rc, id, out); !st) return st;
    if (slot == 1 && op.scale != 1) {
      out += '*';
      append_dec(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(op.scale)));
      out += 'u';
    }
  }
  // The displacement is truncated to 32 bits, so -4 prints as 0xfffffffcu; the enclosing
  // (uint32_t) cast keeps the sum modulo 2^32.
  const auto disp = static_cast<std::uint32_t>(static_cast<std::uint64_t>(op.disp));
  // The displacement is printed when nonzero or when no register was written: [ebx+8] gives
  // "R(3)+0x8u", and [0] gives "0x0u".
  if (disp != 0 || first) {
    if (!first) out += '+';
    append_hex_u(out, disp);
  }
  return {};
}

// Returns a segment_index number: 3 (ds) by default, 2 (ss) for an esp or ebp base. An explicit
// segment override in the table takes precedence over both.
int segment_of(const Recompiler& rc, const Operand& op) {
  if (op.kind != OperandKind::Memory) return 3;
  if (op.segment != 0) {
    if (const auto n = segment_index(register_name(rc, op.segment))) return *n;
  }
  if (op.base != 0) {
    const std::string& base = register_name(rc, op.base);
    if (base == "esp" || base == "ebp") return 2;
  }
  return 3;
}

}  // namespace

void append_hex(std::string& out, std::uint64_t value) {
  // Digits are filled from the end of the buffer. Sixteen places hold any 64-bit value, and the
  // do-while prints "0" for zero.
  char buf[16];
  int n = 16;
  do {
    buf[--n] = "0123456789abcdef"[value & 0xf];
    value >>= 4;
  } while (value != 0);
  out.append(buf + n, static_cast<std::size_t>(16 - n));
}

void append_hex8(std::string& out, std::uint32_t value) {
  char buf[8];
  // Leading zeros are kept: 0x1f gives "0000001f".
  for (int i = 7; i >= 0; --i, value >>= 4) buf[i] = "0123456789abcdef"[value & 0xf];
  out.append(buf, 8);
}

void append_hex_u(std::string& out, std::uint64_t value) {
  out += "0x";
  append_hex(out, value);
  out += 'u';
}

void append_dec(std::string& out, std::uint64_t value) {
  // The largest 64-bit value has 20 decimal digits, so 24 places are enough.
  char buf[24];
  int n = 24;
  do {
    buf[--n] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(buf + n, static_cast<std::size_t>(24 - n));
}

std::string hex_u(std::uint64_t value) {
  std::string out;
  append_hex_u(out, value);
  return out;
}

std::string signed_hex(std::int64_t value) {
  std::string out;
  if (value >= 0) {
    out = "0x";
    append_hex(out, static_cast<std::uint64_t>(value));
  } else {
    // The magnitude of INT64_MIN does not fit a signed value: negate unsigned.
    out = "-0x";
    // For INT64_MIN this gives 0x8000000000000000, with no signed overflow.
    append_hex(out, 0ull - static_cast<std::uint64_t>(value));
  }
  return out;
}

const std::string& register_name(const Recompiler& rc, unsigned id) {
  static const std::string none;
  // An unknown id returns a static empty string, so the reference stays valid; the register lookup
  // then rejects it.
  return id < rc.reg_names.size() ? rc.reg_names[id] : none;
}

std::optional<int> segment_index(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kSegments{"es", "cs", "ss", "ds", "fs", "gs"};
  for (std::size_t i = 0; i < kSegments.size(); ++i) {
    if (kSegments[i] == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

Status append_register_operand(const Recompiler& rc, unsigned id, std::string& out) {
  const std::string& name = register_name(rc, id);
  if (!append_register_text(name, out)) return error("registre " + name);
  return {};
}

Result<std::string> register_operand(const Recompiler& rc, unsigned id) {
  std::string text;
  if (auto st = append_register_operand(rc, id, text); !st) return std::move(st).take_error();
  return text;
}

Result<bool> is_segment_register(const Recompiler& rc, const Operand& op) {
  if (op.kind != OperandKind::Register) return false;
  auto text = register_operand(rc, op.reg);
  if (!text) return std::move(text).take_error();
  // The test relies on segment registers being the only ones written as "SEGR(".
  return text->starts_with("SEGR(");
}

// Same terms as append_terms, but as separate strings for callers that combine them differently.
Result<std::vector<std::string>> address_terms(const Recompiler& rc, const Operand& op) {
  std::vector<std::string> terms;
  if (op.kind != OperandKind::Memory) {
    terms.emplace_back("0x0u");
    return terms;
  }
  if (op.base != 0) {
    auto base = register_operand(rc, op.base);
    if (!base) return std::move(base).take_error();
    terms.push_back(std::move(*base));
  }
  if (op.index != 0) {
    auto index = register_operand(rc, op.index);
    if (!index) return std::move(index).take_error();
    if (op.scale == 1) {
      terms.push_back(std::move(*index));
    } else {
      terms.push_back(*index + "*" + std::to_string(op.scale) + "u");
    }
  }
  const auto disp = static_cast<std::uint32_t>(static_cast<std::uint64_t>(op.disp));
  if (disp != 0 || terms.empty()) terms.push_back(hex_u(disp));
  return terms;
}

Status append_effective_address(const Recompiler& rc, const Operand& op, std::string& out) {
  out += "(uint32_t)(SB(";
  // The segment number is 0 to 5, so one character suffices.
  out += static_cast<char>('0' + segment_of(rc, op));
  out += ")+";
  if (auto st = append_terms(rc, op, out); !st) return st;
  out += ')';
  return {};
}

Status append_lea_address(const Recompiler& rc, const Operand& op, std::string& out) {
  out += "(uint32_t)(";
  if (auto st = append_terms(rc, op, out); !st) return st;
  out += ')';
  return {};
}

Status append_read_operand(const Recompiler& rc, const Operand& op, std::optional<unsigned> width_bits,
                           std::string& out) {
  // The width comes from the explicit argument when given, otherwise from the operand's own size.
  const unsigned width = width_bits.value_or(op.size * 8u);
  switch (op.kind) {
    case OperandKind::Register:
      return append_register_operand(rc, op.reg, out);
    case OperandKind::Immediate: {
      auto value = static_cast<std::uint64_t>(op.imm);
      // Masking to the width turns an 8-bit immediate of -1 into 0xffu. Widths of 64 and above are
      // skipped because shifting by 64 is undefined.
      if (width < 64) value &= (std::uint64_t{1} << width) - 1;
      append_hex_u(out, value);
      return {};
    }
    // Memory operands reach here and become RDn of their linear address, such as RD16(...).
    default:
      out += "RD";
      append_dec(out, width);
      out += '(';
      if (auto st = append_effective_address(rc, op, out); !st) return st;
      out += ')';
      return {};
  }
}

Status append_write_operand(const Recompiler& rc, const Operand& op, std::string_view value,
                            std::string& out) {
  const unsigned width = op.size * 8u;
  if (op.kind == OperandKind::Register) {
    // start marks where the register text begins, so it can be inspected and taken back.
    const std::size_t start = out.size();
    if (auto st = append_register_operand(rc, op.reg, out); !st) return st;
    // A segment register cannot be assigned directly. Its text is replaced by a set_seg call using
    // the digit after "SEGR(": writing W(0) to ds gives "set_seg(3, (uint16_t)(W(0)));".
    if (std::string_view(out).substr(start).starts_with("SEGR(")) {
      const char number = out[start + 5];
      out.resize(start);
      out += "set_seg(";
      out += number;
      out += ", (uint16_t)(";
      out += value;
      out += "));";
      return {};
    }
    // Only 8-, 16- and 32-bit registers have a cast type; any other width is an error.
    const char* type = width_type(width);
    if (!type) return error("taille " + std::to_string(width));
    out += " = (";
    out += type;
    out += ")(";
    out += value;
    out += ");";
    return {};
  }
  out += "WR";
  append_dec(out, width);
  out += '(';
  if (auto st = append_effective_address(rc, op, out); !st) return st;
  out += ", ";
  out += value;
  out += ");";
  return {};
}

namespace {

// One of the forms above as a text of its own.
template <class Append>
Result<std::string> built(std::size_t room, Append&& append) {
  std::string out;
  // The reserve is only a size hint. On an error the partly built string is dropped, and only the
  // error travels back.
  out.reserve(room);
  if (auto st = append(out); !st) return std::move(st).take_error();
  return out;
}

}  // namespace

Result<std::string> effective_address(const Recompiler& rc, const Operand& op) {
  return built(48, [&](std::string& out) { return append_effective_address(rc, op, out); });
}

Result<std::string> lea_address(const Recompiler& rc, const Operand& op) {
  return built(40, [&](std::string& out) { return append_lea_address(rc, op, out); });
}

Result<std::string> read_operand(const Recompiler& rc, const Operand& op,
                                 std::optional<unsigned> width_bits) {
  return built(56, [&](std::string& out) { return append_read_operand(rc, op, width_bits, out); });
}

Result<std::string> write_operand(const Recompiler& rc, const Operand& op, std::string_view value) {
  // The value is copied into the statement, so its length is added to the room.
  return built(value.size() + 64, [&](std::string& out) { return append_write_operand(rc, op, value, out); });
}

}  // namespace vxr
