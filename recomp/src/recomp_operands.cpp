#include "recomp_operands.h"

#include <array>
#include <cstdio>

#include "recomp.h"

namespace vxr {

namespace {

struct RegisterRow {
  std::string_view name;
  const char* form;
  int number;
};

// capstone's names -> the runtime's register lvalues, numbered in the x86
// encoding order.
constexpr std::array<RegisterRow, 30> kRegisterTable{{
    {"eax", "R", 0},    {"ecx", "R", 1},    {"edx", "R", 2},    {"ebx", "R", 3},    {"esp", "R", 4},
    {"ebp", "R", 5},    {"esi", "R", 6},    {"edi", "R", 7},    {"ax", "W", 0},     {"cx", "W", 1},
    {"dx", "W", 2},     {"bx", "W", 3},     {"sp", "W", 4},     {"bp", "W", 5},     {"si", "W", 6},
    {"di", "W", 7},     {"al", "BL_", 0},   {"cl", "BL_", 1},   {"dl", "BL_", 2},   {"bl", "BL_", 3},
    {"ah", "BH_", 0},   {"ch", "BH_", 1},   {"dh", "BH_", 2},   {"bh", "BH_", 3},   {"es", "SEGR", 0},
    {"cs", "SEGR", 1},  {"ss", "SEGR", 2},  {"ds", "SEGR", 3},  {"fs", "SEGR", 4},  {"gs", "SEGR", 5},
}};

const char* width_type(unsigned width) {
  switch (width) {
    case 8: return "uint8_t";
    case 16: return "uint16_t";
    case 32: return "uint32_t";
    default: return nullptr;
  }
}

std::string join_terms(const std::vector<std::string>& terms) {
  std::string out;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (i) out += '+';
    out += terms[i];
  }
  return out;
}

}  // namespace

std::string hex_u(std::uint64_t value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llxu", static_cast<unsigned long long>(value));
  return buf;
}

std::string signed_hex(std::int64_t value) {
  char buf[24];
  if (value >= 0) {
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(value));
  } else {
    // The magnitude of INT64_MIN does not fit a signed value: negate unsigned.
    std::snprintf(buf, sizeof buf, "-0x%llx", 0ull - static_cast<unsigned long long>(value));
  }
  return buf;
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
  for (const RegisterRow& row : kRegisterTable) {
    if (row.name == name) {
      std::string out = row.form;
      out += '(';
      out += std::to_string(row.number);
      out += ')';
      return out;
    }
  }
  return error("registre " + name);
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
  auto terms = address_terms(rc, op);
  if (!terms) return std::move(terms).take_error();
  int segment = 3;
  std::optional<int> explicit_segment;
  if (op.kind == OperandKind::Memory && op.segment != 0) explicit_segment = segment_index(register_name(rc, op.segment));
  if (explicit_segment) {
    segment = *explicit_segment;
  } else if (op.kind == OperandKind::Memory && op.base != 0) {
    const std::string& base = register_name(rc, op.base);
    if (base == "esp" || base == "ebp") segment = 2;
  }
  return "(uint32_t)(SB(" + std::to_string(segment) + ")+" + join_terms(*terms) + ")";
}

Result<std::string> lea_address(Recompiler& rc, const Operand& op) {
  auto terms = address_terms(rc, op);
  if (!terms) return std::move(terms).take_error();
  return "(uint32_t)(" + join_terms(*terms) + ")";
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
      auto ea = effective_address(rc, op);
      if (!ea) return ea;
      return "RD" + std::to_string(width) + "(" + *ea + ")";
    }
  }
}

Result<std::string> write_operand(Recompiler& rc, const Operand& op, std::string_view value) {
  const unsigned width = op.size * 8u;
  if (op.kind == OperandKind::Register) {
    auto lvalue = register_operand(rc, op.reg);
    if (!lvalue) return lvalue;
    if (lvalue->starts_with("SEGR(")) {
      const std::string n = lvalue->substr(5, lvalue->size() - 6);
      return "set_seg(" + n + ", (uint16_t)(" + std::string(value) + "));";
    }
    const char* type = width_type(width);
    if (!type) return error("taille " + std::to_string(width));
    return *lvalue + " = (" + type + ")(" + std::string(value) + ");";
  }
  auto ea = effective_address(rc, op);
  if (!ea) return ea;
  return "WR" + std::to_string(width) + "(" + *ea + ", " + std::string(value) + ");";
}

}  // namespace vxr
