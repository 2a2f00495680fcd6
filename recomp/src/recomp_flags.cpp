#include "recomp_flags.h"

#include <array>
#include <utility>

#include "recomp.h"
#include "recomp_integer.h"
#include "recomp_operands.h"
#include "recomp_translate.h"

namespace vxr {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kConditions{{
    {"jo", "OF"},
    {"jno", "!OF"},
    {"jb", "CF"},
    {"jae", "!CF"},
    {"je", "ZF"},
    {"jne", "!ZF"},
    {"jbe", "(CF||ZF)"},
    {"ja", "!(CF||ZF)"},
    {"js", "SF"},
    {"jns", "!SF"},
    {"jp", "PF"},
    {"jnp", "!PF"},
    {"jl", "(SF!=OF)"},
    {"jge", "(SF==OF)"},
    {"jle", "(ZF||(SF!=OF))"},
    {"jg", "(!ZF&&(SF==OF))"},
}};

struct WidthTypes {
  const char* u;
  const char* s;
};

WidthTypes types_for(unsigned width) {
  if (width == 8) return {"uint8_t", "int8_t"};
  if (width == 16) return {"uint16_t", "int16_t"};
  return {"uint32_t", "int32_t"};
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

}  // namespace

std::optional<std::string_view> jcc_conditions(std::string_view mnemonic) {
  for (const auto& [name, expr] : kConditions) {
    if (name == mnemonic) return expr;
  }
  return std::nullopt;
}

bool setcc_condition(std::string_view mnemonic) {
  if (!mnemonic.starts_with("set") || mnemonic.size() == 3) return false;
  std::string jump = "j";
  jump += mnemonic.substr(3);
  return jcc_conditions(jump).has_value();
}

std::string flag_condition(std::int64_t fz_valid_at, std::string_view suffix, std::uint32_t address) {
  if (fz_valid_at == static_cast<std::int64_t>(address)) return "fz";
  std::string jump = "j";
  jump += suffix;
  const auto expr = jcc_conditions(jump);
  if (!expr) return {};
  std::string text(*expr);
  replace_all(text, "OF", "cOF()");
  replace_all(text, "CF", "cCF()");
  replace_all(text, "ZF", "cZF()");
  replace_all(text, "SF", "cSF()");
  replace_all(text, "PF", "cPF()");
  return text;
}

std::optional<std::string> result_condition(std::string_view suffix, unsigned width) {
  const WidthTypes t = types_for(width);
  const std::string u = std::string("(") + t.u + ")r";
  const std::string s = std::string("(") + t.s + ")r";
  if (suffix == "e" || suffix == "be") return "(" + u + "==0)";
  if (suffix == "ne" || suffix == "a") return "(" + u + "!=0)";
  if (suffix == "s" || suffix == "l") return "(" + s + "<0)";
  if (suffix == "ns" || suffix == "ge") return "(" + s + ">=0)";
  if (suffix == "g") return "(" + s + ">0)";
  if (suffix == "le") return "(" + s + "<=0)";
  if (suffix == "b") return "0";
  if (suffix == "ae") return "1";
  return std::nullopt;
}

std::optional<std::string> compare_condition(std::string_view suffix, unsigned width) {
  const WidthTypes t = types_for(width);
  const auto both = [](const char* type, const char* op) {
    return std::string("((") + type + ")a" + op + "(" + type + ")b)";
  };
  if (suffix == "e") return both(t.u, "==");
  if (suffix == "ne") return both(t.u, "!=");
  if (suffix == "a") return both(t.u, ">");
  if (suffix == "ae") return both(t.u, ">=");
  if (suffix == "b") return both(t.u, "<");
  if (suffix == "be") return both(t.u, "<=");
  if (suffix == "g") return both(t.s, ">");
  if (suffix == "ge") return both(t.s, ">=");
  if (suffix == "l") return both(t.s, "<");
  if (suffix == "le") return both(t.s, "<=");
  if (suffix == "s") return std::string("((") + t.s + ")(a-b)<0)";
  if (suffix == "ns") return std::string("((") + t.s + ")(a-b)>=0)";
  return std::nullopt;
}

std::optional<std::string> compare_shortcut(Recompiler& rc, const DecodedInsn& insn, bool is_cmp, unsigned width) {
  const std::uint32_t next_address = insn.address + insn.size;
  const InsnPtr next = decode_at(rc, next_address);
  if (!next) return std::nullopt;
  std::string_view suffix;
  if (jcc_conditions(next->mnemonic)) {
    suffix = std::string_view(next->mnemonic).substr(1);
  } else if (setcc_condition(next->mnemonic)) {
    suffix = std::string_view(next->mnemonic).substr(3);
  } else {
    return std::nullopt;
  }
  if (rc.labels.contains(next->address)) return std::nullopt;
  const auto condition = is_cmp ? compare_condition(suffix, width) : result_condition(suffix, width);
  if (!condition) return std::nullopt;
  rc.fz_valid_at = next->address;
  return "  fz = " + *condition + ";";
}

Result<std::vector<std::string>> translate_condition(Recompiler& rc, const DecodedInsn& insn, std::uint32_t entry) {
  const std::string_view m = insn.mnemonic;
  if (jcc_conditions(m)) {
    std::uint32_t target = 0;
    if (!insn.operands.empty() && insn.operands[0].kind == OperandKind::Immediate) {
      target = static_cast<std::uint32_t>(insn.operands[0].imm);
    }
    const std::string cond = flag_condition(rc.fz_valid_at, m.substr(1), insn.address);
    return statements(cat({"if (", cond, ") ", translate_branch(rc, target, entry)}));
  }
  if (insn.operands.empty()) return error("instruction non gérée");
  const std::string cond = flag_condition(rc.fz_valid_at, m.substr(3), insn.address);
  auto store = write_operand(rc, insn.operands[0], cond);
  if (!store) return std::move(store).take_error();
  return statements(std::move(*store));
}

}  // namespace vxr
