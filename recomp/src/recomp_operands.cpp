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

// The lvalue of a register name ("R(0)" ...), empty for a name outside the
// table. Every lookup of an operand goes through here, so it reads the name
// by its letters instead of scanning the table.
std::string register_text(std::string_view name) {
  const auto make = [](const char* form, int number) {
    std::string out = form;
    out += '(';
    out += static_cast<char>('0' + number);
    out += ')';
    return out;
  };
  // "ax" 0 ... "di" 7 by the two letters after an optional "e".
  const auto word_index = [](std::string_view two) -> int {
    static constexpr std::array<std::string_view, 8> kWords{"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
    for (int i = 0; i < 8; ++i) {
      if (kWords[static_cast<std::size_t>(i)] == two) return i;
    }
    return -1;
  };
  if (name.size() == 3 && name[0] == 'e') {
    const int i = word_index(name.substr(1));
    return i < 0 ? std::string() : make("R", i);
  }
  if (name.size() != 2) return {};
  if (const int i = word_index(name); i >= 0) return make("W", i);
  if (name[1] == 'l' || name[1] == 'h') {
    static constexpr std::string_view kBytes = "acdb";
    const auto i = kBytes.find(name[0]);
    if (i == std::string_view::npos) return {};
    return make(name[1] == 'l' ? "BL_" : "BH_", static_cast<int>(i));
  }
  if (const auto seg = segment_index(name)) return make("SEGR", *seg);
  return {};
}

// Appends the offset terms joined with "+"; false with `error` set when a
// register is outside the table.
bool append_terms(Recompiler& rc, const Operand& op, std::string& out, std::string& error) {
  if (op.kind != OperandKind::Memory) {
    out += "0x0u";
    return true;
  }
  bool first = true;
  for (int slot = 0; slot < 2; ++slot) {
    const unsigned id = slot == 0 ? op.base : op.index;
    if (id == 0) continue;
    auto reg = register_operand(rc, id);
    if (!reg) {
      error = reg.error();
      return false;
    }
    if (!first) out += '+';
    first = false;
    out += *reg;
    if (slot == 1 && op.scale != 1) {
      out += '*';
      append_dec(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(op.scale)));
      out += 'u';
    }
  }
  const auto disp = static_cast<std::uint32_t>(static_cast<std::uint64_t>(op.disp));
  if (disp != 0 || first) {
    if (!first) out += '+';
    append_hex_u(out, disp);
  }
  return true;
}

int segment_of(Recompiler& rc, const Operand& op) {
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
  for (int i = 7; i >= 0; --i, value >>= 4) buf[i] = "0123456789abcdef"[value & 0xf];
  out.append(buf, 8);
}

void append_hex_u(std::string& out, std::uint64_t value) {
  out += "0x";
  append_hex(out, value);
  out += 'u';
}

void append_dec(std::string& out, std::uint64_t value) {
  char buf[24];
  int n = 24;
  do {
    buf[--n] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  out.append(buf + n, static_cast<std::size_t>(24 - n));
}

std::string cat(std::initializer_list<std::string_view> texts) {
  std::size_t size = 8;
  for (std::string_view p : texts) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : texts) out.append(p.data(), p.size());
  return out;
}

std::string width_text(unsigned width) {
  std::string out;
  append_dec(out, width);
  return out;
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
    append_hex(out, 0ull - static_cast<std::uint64_t>(value));
  }
  return out;
}

const std::string& register_name(Recompiler& rc, unsigned id) {
  auto it = rc.reg_names.find(id);
  if (it != rc.reg_names.end()) return it->second;
  return rc.reg_names.emplace(id, rc.disassembler.reg_name(id)).first->second;
}

std::optional<int> segment_index(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kSegments{"es", "cs", "ss", "ds", "fs", "gs"};
  for (std::size_t i = 0; i < kSegments.size(); ++i) {
    if (kSegments[i] == name) return static_cast<int>(i);
  }
  return std::nullopt;
}

Result<std::string> register_operand(Recompiler& rc, unsigned id) {
  const std::string& name = register_name(rc, id);
  std::string text = register_text(name);
  if (text.empty()) return error("registre " + name);
  return text;
}

Result<bool> is_segment_register(Recompiler& rc, const Operand& op) {
  if (op.kind != OperandKind::Register) return false;
  auto text = register_operand(rc, op.reg);
  if (!text) return std::move(text).take_error();
  return text->starts_with("SEGR(");
}

Result<std::vector<std::string>> address_terms(Recompiler& rc, const Operand& op) {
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

Result<std::string> effective_address(Recompiler& rc, const Operand& op) {
  std::string out;
  out.reserve(48);
  out += "(uint32_t)(SB(";
  out += static_cast<char>('0' + segment_of(rc, op));
  out += ")+";
  std::string err;
  if (!append_terms(rc, op, out, err)) return error(std::move(err));
  out += ')';
  return out;
}

Result<std::string> lea_address(Recompiler& rc, const Operand& op) {
  std::string out = "(uint32_t)(";
  std::string err;
  if (!append_terms(rc, op, out, err)) return error(std::move(err));
  out += ')';
  return out;
}

Result<std::string> read_operand(Recompiler& rc, const Operand& op, std::optional<unsigned> width_bits) {
  const unsigned width = width_bits.value_or(op.size * 8u);
  switch (op.kind) {
    case OperandKind::Register:
      return register_operand(rc, op.reg);
    case OperandKind::Immediate: {
      auto value = static_cast<std::uint64_t>(op.imm);
      if (width < 64) value &= (std::uint64_t{1} << width) - 1;
      return hex_u(value);
    }
    default: {
      std::string out;
      out.reserve(56);
      out += "RD";
      append_dec(out, width);
      out += "((uint32_t)(SB(";
      out += static_cast<char>('0' + segment_of(rc, op));
      out += ")+";
      std::string err;
      if (!append_terms(rc, op, out, err)) return error(std::move(err));
      out += "))";
      return out;
    }
  }
}

Result<std::string> write_operand(Recompiler& rc, const Operand& op, std::string_view value) {
  const unsigned width = op.size * 8u;
  std::string out;
  if (op.kind == OperandKind::Register) {
    auto lvalue = register_operand(rc, op.reg);
    if (!lvalue) return lvalue;
    if (lvalue->starts_with("SEGR(")) {
      out.reserve(value.size() + 28);
      out += "set_seg(";
      out += (*lvalue)[5];
      out += ", (uint16_t)(";
      out += value;
      out += "));";
      return out;
    }
    const char* type = width_type(width);
    if (!type) return error("taille " + std::to_string(width));
    // Room for the indentation the function writer adds.
    out.reserve(lvalue->size() + value.size() + 20);
    out += *lvalue;
    out += " = (";
    out += type;
    out += ")(";
    out += value;
    out += ");";
    return out;
  }
  out.reserve(value.size() + 64);
  out += "WR";
  append_dec(out, width);
  out += "((uint32_t)(SB(";
  out += static_cast<char>('0' + segment_of(rc, op));
  out += ")+";
  std::string err;
  if (!append_terms(rc, op, out, err)) return error(std::move(err));
  out += ')';
  out += ", ";
  out += value;
  out += ");";
  return out;
}

}  // namespace vxr
