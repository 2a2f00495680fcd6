// x87 instructions as calls of the runtime routines that cpu.h declares.
#include <gtest/gtest.h>

#include <capstone/capstone.h>

#include "recomp.h"
#include "recomp_fpu.h"
#include "translate_fixture.h"

using vxr_test::make_recompiler;

namespace {

const std::set<std::string> kAllHelpers{"FADD", "FADD2", "FADDP", "FILD", "FLD", "FNSTSW", "FLDZ", "FMUL", "FXCH", "FSUBR2", "FDIVRP"};

// The statements of `insn` (decoded from `hex` at 0x1000, then adjusted by
// `edit`) with the given helpers declared, or the translator's refusal.
std::vector<std::string> translate_fpu_at(const std::string& hex, const std::set<std::string>& helpers,
                                          const std::function<void(vxr::DecodedInsn&)>& edit = {}) {
  auto rc = make_recompiler(hex + " c3");
  rc.fpu_helpers = helpers;
  vxr::DecodedInsn insn = *vxr::decode_at(rc, 0x1000);
  if (edit) edit(insn);
  const auto r = vxr_test::translate_instruction(rc, insn, 0x1000);
  return r ? *r : std::vector<std::string>{"error: " + r.error()};
}

// What the function writer puts for the instruction of `hex` at 0x1000, and
// the untranslated entries it leaves.
std::vector<std::string> written_fpu_at(const std::string& hex, const std::set<std::string>& helpers,
                                        std::map<std::uint32_t, std::string>* untranslated) {
  auto rc = make_recompiler(hex + " c3");
  rc.fpu_helpers = helpers;
  const auto statements = vxr_test::written_statements(rc, *vxr::decode_at(rc, 0x1000), 0x1000);
  *untranslated = rc.untranslated;
  return statements;
}

TEST(TranslateFpu, CallForms) {
  struct Case {
    const char* hex;
    const char* statement;
  };
  const std::vector<Case> cases{
      {"d8 c3", "FPU_FADD(ST_REG(3));"},                                       // fadd st(3)
      {"dc c3", "FPU_FADD2(ST_REG(3), ST_REG(0));"},                           // fadd st(3), st(0)
      {"dc e3", "FPU_FSUBR2(ST_REG(3), ST_REG(0));"},                          // fsubr st(3), st(0)
      {"de c1", "FPU_FADDP(ST_REG(1));"},                                      // faddp st(1)
      {"de f1", "FPU_FDIVRP(ST_REG(1));"},                                     // fdivrp st(1)
      {"d9 ca", "FPU_FXCH(ST_REG(2));"},                                       // fxch st(2)
      {"df 45 fe", "FPU_FILD(MEM16((uint32_t)(SB(2)+R(5)+0xfffffffeu)));"},   // fild word ptr [ebp - 2]
      {"db 6d 00", "FPU_FLD(MEM80((uint32_t)(SB(2)+R(5))));"},                // fld xword ptr [ebp]
      {"dd 05 c0 a2 04 00", "FPU_FLD(MEM64((uint32_t)(SB(3)+0x4a2c0u)));"},   // fld qword ptr [0x4a2c0]
      {"dc 0d 00 20 00 00", "FPU_FMUL(MEM64((uint32_t)(SB(3)+0x2000u)));"},   // fmul qword ptr [0x2000]
      {"df e0", "FPU_FNSTSW(REG_ax);"},                                        // fnstsw ax
      {"d9 ee", "FPU_FLDZ();"},                                                // fldz
  };
  for (const Case& c : cases) EXPECT_EQ(translate_fpu_at(c.hex, kAllHelpers), std::vector<std::string>{c.statement}) << c.hex;
}

TEST(TranslateFpu, TwoOperandArithmeticAndPops) {
  // fadd st(0), st(3) as a two-operand form: the st(0) destination is dropped.
  const auto swap = [](vxr::DecodedInsn& insn) { std::swap(insn.operands[0], insn.operands[1]); };
  EXPECT_EQ(translate_fpu_at("dc c3", {"FADD"}, swap), std::vector<std::string>{"FPU_FADD(ST_REG(3));"});
  // faddp st(1), st(0): only the first operand is passed.
  const auto add_st0 = [](vxr::DecodedInsn& insn) {
    vxr::Operand st0 = insn.operands[0];
    st0.reg = X86_REG_ST0;
    insn.operands.push_back(st0);
  };
  EXPECT_EQ(translate_fpu_at("de c1", {"FADDP"}, add_st0), std::vector<std::string>{"FPU_FADDP(ST_REG(1));"});
  // Immediates and other operand kinds.
  const auto odd = [](vxr::DecodedInsn& insn) {
    vxr::Operand imm;
    imm.kind = vxr::OperandKind::Immediate;
    imm.imm = -5;
    vxr::Operand positive = imm;
    positive.imm = 0x10;
    insn.operands = {imm, positive, vxr::Operand{}};
  };
  EXPECT_EQ(translate_fpu_at("d9 ee", {"FLDZ"}, odd), std::vector<std::string>{"FPU_FLDZ(-0x5u, 0x10u, 0x0u);"});
}

// capstone decodes the alias encodings with extra st(0) operands; they call
// the one-operand routines like the ordinary encodings.
TEST(TranslateFpu, AliasEncodingsTakeTheirOrdinaryForm) {
  const std::set<std::string> helpers{"FXCH", "FCOM", "FCOMP", "FSTP"};
  const struct {
    const char* hex;
    const char* statement;
  } cases[] = {
      {"dd c9", "FPU_FXCH(ST_REG(1));"},   // fxch st(0), st(1)
      {"df ca", "FPU_FXCH(ST_REG(2));"},   // fxch st(0), st(2)
      {"dd c8", "FPU_FXCH(ST_REG(0));"},   // fxch st(0), st(0)
      {"dc d3", "FPU_FCOM(ST_REG(3));"},   // fcom st(0), st(3)
      {"dc dc", "FPU_FCOMP(ST_REG(4));"},  // fcomp st(0), st(4)
      {"de d5", "FPU_FCOMP(ST_REG(5));"},  // fcomp st(0), st(5)
      {"df d6", "FPU_FSTP(ST_REG(6));"},   // fstp st(6), st(0) with three operands
      {"df df", "FPU_FSTP(ST_REG(7));"},   // fstp st(7), st(0) with three operands
      {"d9 c9", "FPU_FXCH(ST_REG(1));"},   // the ordinary encodings, unchanged
      {"dd d9", "FPU_FSTP(ST_REG(1));"},
  };
  for (const auto& c : cases) EXPECT_EQ(translate_fpu_at(c.hex, helpers), std::vector<std::string>{c.statement}) << c.hex;

  // Operands of another shape, or a count the routine does not take, trap
  // with their reason rather than write a call that does not compile.
  const auto not_st0 = [](vxr::DecodedInsn& insn) { insn.operands[0].reg = X86_REG_ST2; };
  EXPECT_EQ(translate_fpu_at("dd c9", helpers, not_st0), std::vector<std::string>{"error: opérandes non gérées"});
  auto rc = make_recompiler("dc c3 c3");  // fadd st(3), st(0)
  rc.fpu_helpers = {"FADD2"};
  rc.fpu_arity = {{"FADD2", 1}};
  const std::string text = vxr_test::joined(vxr_test::function_lines(rc, 0x1000));
  EXPECT_NE(text.find("    TRAP(0x1000u); return; /* fadd st(3), st(0) */\n"), std::string::npos) << text;
  EXPECT_EQ(rc.untranslated.at(0x1000), "fadd st(3), st(0) (opérandes non gérées)");
}

// The translator refuses an instruction whose routine cpu.h does not declare,
// naming the routine; its TRAP is the bare one, under the instruction's
// comment.
TEST(TranslateFpu, UndeclaredRoutineTrapsAndIsReportedWithItsReason) {
  EXPECT_EQ(translate_fpu_at("dc c3", {"FADD"}),
            std::vector<std::string>{"error: routine FPU_FADD2 absente de cpu.h"});
  std::map<std::uint32_t, std::string> untranslated;
  EXPECT_EQ(written_fpu_at("dc c3", {"FADD"}, &untranslated),
            std::vector<std::string>{"TRAP(0x1000u); return;"});
  EXPECT_EQ(untranslated.at(0x1000), "fadd st(3), st(0) (routine FPU_FADD2 absente de cpu.h)");
  EXPECT_EQ(written_fpu_at("d9 fa", {}, &untranslated), std::vector<std::string>{"TRAP(0x1000u); return;"});
  EXPECT_EQ(untranslated.at(0x1000), "fsqrt  (routine FPU_FSQRT absente de cpu.h)");

  // In a whole function the TRAP follows the instruction's comment.
  auto rc = make_recompiler("d9 fa c3");
  const std::string text = vxr_test::joined(vxr_test::function_lines(rc, 0x1000));
  EXPECT_NE(text.find("    /* 00001000  fsqrt  */\n    TRAP(0x1000u); return;\n"), std::string::npos) << text;
  EXPECT_EQ(rc.untranslated.at(0x1000), "fsqrt  (routine FPU_FSQRT absente de cpu.h)");
}

TEST(TranslateFpu, AnAddressThatCannotBeFormedFailsTheInstruction) {
  const auto bad_base = [](vxr::DecodedInsn& insn) { insn.operands[0].base = X86_REG_CR0; };
  EXPECT_EQ(translate_fpu_at("dd 45 00", kAllHelpers, bad_base), std::vector<std::string>{"error: registre cr0"});
}

}  // namespace
