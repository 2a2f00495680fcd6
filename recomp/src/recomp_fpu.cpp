#include "recomp_fpu.h"

#include <cctype>

#include "recomp.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

Result<std::string> fpu_operand(Recompiler& rc, const Operand& op) {
  switch (op.kind) {
    case OperandKind::Register: {
      const std::string& name = register_name(rc, op.reg);
      if (name == "st") return std::string("ST_REG(0)");
      if (name.starts_with("st") && name.find('(') != std::string::npos && name.size() >= 4) {
        // "st(3)" -> "3": from the fourth character to the one before the last.
        return "ST_REG(" + name.substr(3, name.size() - 4) + ")";
      }
      return "REG_" + name;
    }
    case OperandKind::Memory: {
      VXR_TRY(ea, effective_address(rc, op));
      return "MEM" + std::to_string(op.size * 8u) + "(" + ea + ")";
    }
    case OperandKind::Immediate:
      return signed_hex(op.imm) + "u";
    default:
      return std::string("0x0u");
  }
}

bool is_arith(std::string_view m) {
  return m == "fadd" || m == "fsub" || m == "fmul" || m == "fdiv" || m == "fsubr" || m == "fdivr";
}

bool is_arith_pop(std::string_view m) {
  return m == "faddp" || m == "fsubp" || m == "fmulp" || m == "fdivp" || m == "fsubrp" || m == "fdivrp";
}

}  // namespace

Status translate_fpu(Recompiler& rc, const DecodedInsn& insn, CodeOut& out) {
  std::vector<std::string> args;
  for (const Operand& op : insn.operands) {
    VXR_TRY(text, fpu_operand(rc, op));
    args.push_back(std::move(text));
  }
  std::string name;
  for (char c : insn.mnemonic) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (args.size() == 2) {
    if (is_arith(insn.mnemonic)) {
      if (args[0] == "ST_REG(0)") {
        args.erase(args.begin());
      } else {
        name += '2';
      }
    } else if (is_arith_pop(insn.mnemonic)) {
      args.pop_back();
    }
  }
  if (!rc.fpu_helpers.contains(name)) {
    rc.untranslated[insn.address] = insn_text(insn);
    out.line({"TRAP(", hex_u(insn.address), "); return;"});
    return {};
  }
  std::string call = "FPU_" + name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) call += ", ";
    call += args[i];
  }
  call += ");";
  out.line({call});
  return {};
}

}  // namespace vxr
