// Conditions of jumps and setcc, and the cmp/test shortcut through `fz`.
#include <gtest/gtest.h>

#include "recomp.h"
#include "recomp_flags.h"
#include "translate_fixture.h"

using vxr_test::make_recompiler;
using vxr_test::translate_at;

namespace {

// The condition suffix and the lazy-flag expression that a jump or setcc with that suffix must
// read; the index in this table is the x86 condition code.
const std::vector<std::pair<const char*, const char*>> kLazyConditions{
    {"o", "cOF()"},
    {"no", "!cOF()"},
    {"b", "cCF()"},
    {"ae", "!cCF()"},
    {"e", "cZF()"},
    {"ne", "!cZF()"},
    {"be", "(cCF()||cZF())"},
    {"a", "!(cCF()||cZF())"},
    {"s", "cSF()"},
    {"ns", "!cSF()"},
    {"p", "cPF()"},
    {"np", "!cPF()"},
    {"l", "(cSF()!=cOF())"},
    {"ge", "(cSF()==cOF())"},
    {"le", "(cZF()||(cSF()!=cOF()))"},
    {"g", "(!cZF()&&(cSF()==cOF()))"},
};

TEST(TranslateFlags, EveryJumpAndSetccReadsTheLazyFlags) {
  // Opcodes 70..7F and 0F 90..9F come in the order of the table above.
  for (std::size_t i = 0; i < kLazyConditions.size(); ++i) {
    const auto& [suffix, condition] = kLazyConditions[i];
    const auto cc = static_cast<std::uint8_t>(i);
    // A two-byte jcc with displacement 0 at 0x1000 targets 0x1002, where a setcc with ModRM 0xc0
    // writes the low byte of register 0. A final 0xc3 ends the code.
    auto rc = make_recompiler(std::vector<std::uint8_t>{static_cast<std::uint8_t>(0x70 + cc), 0x00, 0x0f,
                                                        static_cast<std::uint8_t>(0x90 + cc), 0xc0, 0xc3});
    const auto jump = translate_at(rc, 0x1000);
    ASSERT_TRUE(jump) << jump.error();
    EXPECT_EQ(*jump, std::vector<std::string>{"if (" + std::string(condition) + ") goto L_00001002;"}) << suffix;
    const auto set = translate_at(rc, 0x1002);
    ASSERT_TRUE(set) << set.error();
    EXPECT_EQ(*set, std::vector<std::string>{"BL_(0) = (uint8_t)(" + std::string(condition) + ");"}) << suffix;
    EXPECT_TRUE(vxr::is_conditional_jump(*vxr::decode_at(rc, 0x1000))) << suffix;
  }
}

TEST(TranslateFlags, ConditionalJumpsAreTheSixteenFlagJumps) {
  // is_conditional_jump must be true only for jumps that read the flags, whatever name the decoder
  // gives them.
  const std::vector<std::pair<const char*, bool>> cases{
      {"74 00", true},      // jz: je's other name, the same instruction
      {"e3 00", false},     // jecxz tests ecx, not the flags
      {"0f 94 c0", false},  // sete: a flag condition, but no jump
      {"eb 00", false},     // jmp: a jump without a condition
  };
  for (const auto& [hex, expected] : cases) {
    auto rc = make_recompiler(hex);
    const vxr::InsnPtr insn = vxr::decode_at(rc, 0x1000);
    ASSERT_TRUE(insn) << hex;
    EXPECT_EQ(vxr::is_conditional_jump(*insn), expected) << hex;
  }
}

// compare_condition builds the condition from the operands a and b of a cmp, and result_condition
// builds it from the result r of a test. Because test leaves CF clear, "b" is 0, "ae" is 1 and "a"
// is r!=0. Because it leaves OF clear, the signed conditions compare r with 0.
TEST(TranslateFlags, CompareAndResultTables) {
  const std::vector<std::tuple<const char*, const char*, const char*>> rows{
      // suffix, after cmp, after test (width 32)
      {"e", "((uint32_t)a==(uint32_t)b)", "((uint32_t)r==0)"},
      {"ne", "((uint32_t)a!=(uint32_t)b)", "((uint32_t)r!=0)"},
      {"a", "((uint32_t)a>(uint32_t)b)", "((uint32_t)r!=0)"},
      {"ae", "((uint32_t)a>=(uint32_t)b)", "1"},
      {"b", "((uint32_t)a<(uint32_t)b)", "0"},
      {"be", "((uint32_t)a<=(uint32_t)b)", "((uint32_t)r==0)"},
      {"g", "((int32_t)a>(int32_t)b)", "((int32_t)r>0)"},
      {"ge", "((int32_t)a>=(int32_t)b)", "((int32_t)r>=0)"},
      {"l", "((int32_t)a<(int32_t)b)", "((int32_t)r<0)"},
      {"le", "((int32_t)a<=(int32_t)b)", "((int32_t)r<=0)"},
      {"s", "((int32_t)(a-b)<0)", "((int32_t)r<0)"},
      {"ns", "((int32_t)(a-b)>=0)", "((int32_t)r>=0)"},
  };
  for (const auto& [suffix, cmp, test] : rows) {
    EXPECT_EQ(vxr::compare_condition(suffix, 32), cmp) << suffix;
    EXPECT_EQ(vxr::result_condition(suffix, 32), test) << suffix;
  }
  // Overflow and parity have no shortcut form, so both builders return nothing and callers fall
  // back to the lazy flags.
  for (const char* none : {"o", "no", "p", "np"}) {
    EXPECT_FALSE(vxr::compare_condition(none, 32)) << none;
    EXPECT_FALSE(vxr::result_condition(none, 32)) << none;
  }
  // The width picks the casts: 8 gives int8_t, 16 gives int16_t and uint16_t.
  EXPECT_EQ(vxr::compare_condition("l", 8), "((int8_t)a<(int8_t)b)");
  EXPECT_EQ(vxr::compare_condition("s", 16), "((int16_t)(a-b)<0)");
  EXPECT_EQ(vxr::result_condition("e", 16), "((uint16_t)r==0)");
  EXPECT_EQ(vxr::result_condition("g", 64), "((int32_t)r>0)");
}

// The cmp/test block at 0x1000 and the statement of the instruction after it.
struct Pair {
  std::vector<std::string> first;
  std::vector<std::string> second;
  // The address at which fz holds the pending condition, or -1 when no fz was written.
  std::int64_t fz_valid_at;
};

// Both instructions are translated with the same FunctionState, so what the cmp/test leaves in it,
// such as fz_valid_at, is seen by the instruction after it.
Pair translate_pair(const std::string& hex, std::set<std::uint32_t> labels = {}) {
  auto rc = make_recompiler(hex);
  vxr::FunctionState fn;
  fn.entry = vxr_test::kBase;
  fn.labels = std::move(labels);
  auto first = translate_at(rc, fn, 0x1000);
  if (!first) ADD_FAILURE() << first.error();
  // The next address is 0x1000 plus the first instruction's length. For example, the 3-byte "83 f8
  // 05" gives 0x1003.
  const auto next = vxr::decode_at(rc, 0x1000)->size + 0x1000u;
  auto second = translate_at(rc, fn, next);
  if (!second) ADD_FAILURE() << second.error();
  return {*first, *second, fn.fz_valid_at};
}

TEST(TranslateFlags, CompareFollowedByJumpHandsTheConditionOver) {
  const Pair p = translate_pair("83 f8 05 7c 00 c3");  // cmp eax, 5; jl
  EXPECT_EQ(p.first, (std::vector<std::string>{"{", "  uint32_t a = R(0), b = 0x5u;",
                                               "  uint32_t r = (a - b) & 0xffffffffu;",
                                               "  LF(LF_SUB, 32, a, b, r, 0);",
                                               "  fz = ((int32_t)a<(int32_t)b);", "}"}));
  EXPECT_EQ(p.second, std::vector<std::string>{"if (fz) goto L_00001005;"});
  // fz is valid only for the jump at 0x1003, the instruction right after the cmp.
  EXPECT_EQ(p.fz_valid_at, 0x1003);

  // A label at 0x1003 means the jump can be reached from elsewhere, where fz may not hold. So no
  // fz line is written, the block keeps 5 lines, and the jump reads the lazy flags.
  const Pair labelled = translate_pair("83 f8 05 7c 00 c3", {0x1003});
  EXPECT_EQ(labelled.first.size(), 5u);
  EXPECT_EQ(labelled.first[3], "  LF(LF_SUB, 32, a, b, r, 0);");
  EXPECT_EQ(labelled.second, std::vector<std::string>{"if ((cSF()!=cOF())) goto L_00001005;"});
  EXPECT_EQ(labelled.fz_valid_at, -1);
}

TEST(TranslateFlags, ShortcutForms) {
  struct Case {
    const char* what;
    const char* hex;
    // Tested through its first character, so an empty string means that no line before the closing
    // brace may start with "  fz".
    const char* fz;  // "" when no fz line is expected
    const char* second;
  };
  const std::vector<Case> cases{
      {"test al, al; je", "84 c0 74 00 c3", "  fz = ((uint8_t)r==0);", "if (fz) goto L_00001004;"},
      {"test al, al; jb", "84 c0 72 00 c3", "  fz = 0;", "if (fz) goto L_00001004;"},
      {"test al, al; jae", "84 c0 73 00 c3", "  fz = 1;", "if (fz) goto L_00001004;"},
      {"test al, al; jo", "84 c0 70 00 c3", "", "if (cOF()) goto L_00001004;"},
      {"test al, al; jp", "84 c0 7a 00 c3", "", "if (cPF()) goto L_00001004;"},
      {"cmp eax, ebx; setg al", "39 d8 0f 9f c0 c3", "  fz = ((int32_t)a>(int32_t)b);", "BL_(0) = (uint8_t)(fz);"},
      {"cmp ax, bx; ja", "66 39 d8 77 00 c3", "  fz = ((uint16_t)a>(uint16_t)b);", "if (fz) goto L_00001005;"},
      {"test eax, eax; jle", "85 c0 7e 00 c3", "  fz = ((int32_t)r<=0);", "if (fz) goto L_00001004;"},
      {"cmp eax, ebx; nop", "39 d8 90 c3", "", ";"},
      {"cmp eax, ebx; loope", "39 d8 e1 fc c3", "", "if (--R(1) != 0 && cZF()) { POLL(); goto L_00001000; }"},
      {"add eax, ebx; je", "01 d8 74 00 c3", "", "if (cZF()) goto L_00001004;"},
  };
  for (const Case& c : cases) {
    const Pair p = translate_pair(c.hex);
    // The line just before the block's closing "}" is where an fz assignment goes.
    const std::string& before_close = p.first[p.first.size() - 2];
    // A non-empty expectation means that exact fz line must be present.
    if (*c.fz) {
      EXPECT_EQ(before_close, c.fz) << c.what;
    } else {
      EXPECT_FALSE(before_close.starts_with("  fz")) << c.what;
    }
    EXPECT_EQ(p.second, std::vector<std::string>{c.second}) << c.what;
  }
}

// flag_condition yields "fz" only when the first argument equals the instruction's address;
// otherwise it yields the lazy-flag expression.
TEST(TranslateFlags, FlagConditionUsesFzOnlyAtItsAddress) {
  EXPECT_EQ(vxr::flag_condition(0x1234, "l", 0x1234), "fz");
  EXPECT_EQ(vxr::flag_condition(0x1234, "l", 0x1236), "(cSF()!=cOF())");
  // With -1 no address matches, not even 0xffffffff, because -1 is compared as a 64-bit value and
  // never equals an unsigned 32-bit address.
  EXPECT_EQ(vxr::flag_condition(-1, "o", 0xffffffffu), "cOF()");
}

}  // namespace
