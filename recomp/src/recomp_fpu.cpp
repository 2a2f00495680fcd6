#include "recomp_fpu.h"

#include <capstone/capstone.h>

#include <cctype>

#include "recomp.h"
#include "recomp_operands.h"

namespace vxr {

namespace {

Result<std::string> fpu_operand(const Recompiler& rc, const Operand& op) {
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

bool is_arith(unsigned id) {
  return id == X86_INS_FADD || id == X86_INS_FSUB || id == X86_INS_FMUL || id == X86_INS_FDIV ||
         id == X86_INS_FSUBR || id == X86_INS_FDIVR;
}

bool is_arith_pop(unsigned id) {
  return id == X86_INS_FADDP || id == X86_INS_FSUBP || id == X86_INS_FMULP || id == X86_INS_FDIVP ||
         id == X86_INS_FSUBRP || id == X86_INS_FDIVRP;
}

// capstone gives the alias encodings of fxch (dd c8+i, df c8+i), fcom
// (dc d0+i), fcomp (dc d8+i, de d0+i) and fstp (df d0+i, df d8+i) extra
// st(0) operands around the one that matters. Brings them back to their
// ordinary one-operand form; false when the operands are not that shape.
bool to_ordinary_form(unsigned id, std::vector<std::string>& args) {
  static const std::string st0 = "ST_REG(0)";
  if (id == X86_INS_FXCH || id == X86_INS_FCOM || id == X86_INS_FCOMP || id == X86_INS_FUCOM || id == X86_INS_FUCOMP) {
    if (args.size() != 2) return true;
    if (args[0] != st0) return false;
    args.erase(args.begin());
    return true;
  }
  if (id == X86_INS_FST || id == X86_INS_FSTP) {
    if (args.size() == 2) {
      if (args[1] != st0) return false;
      args.pop_back();
    } else if (args.size() == 3) {
      if (args[0] != st0 || args[2] != st0) return false;
      args = {args[1]};
    }
    return true;
  }
  return true;
}

}  // namespace

InsnStatus translate_fpu(const Recompiler& rc, WaitLoopSink&, FunctionState&, const DecodedInsn& insn,
                         CodeOut& out) {
  std::vector<std::string> args;
  for (const Operand& op : insn.operands) {
    VXR_TRY(text, fpu_operand(rc, op));
    args.push_back(std::move(text));
  }
  std::string name;
  for (char c : insn.mnemonic) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!to_ordinary_form(insn.id, args)) return error("opérandes non gérées");
  if (args.size() == 2) {
    if (is_arith(insn.id)) {
      if (args[0] == "ST_REG(0)") {
        args.erase(args.begin());
      } else {
        name += '2';
      }
    } else if (is_arith_pop(insn.id)) {
      args.pop_back();
    }
  }
  if (!rc.fpu_helpers.contains(name))
    return Refusal("routine FPU_" + name + " absente de cpu.h", Refusal::Trap::Bare);
  // A call with more or fewer arguments than the routine takes would not
  // compile: the instruction traps instead.
  if (const auto it = rc.fpu_arity.find(name); it != rc.fpu_arity.end() && it->second != args.size())
    return error("opérandes non gérées");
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
