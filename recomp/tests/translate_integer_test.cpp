// Statement forms of integer, control, string and port instructions.
#include <gtest/gtest.h>

#include "recomp.h"
#include "recomp_integer.h"
#include "translate_fixture.h"

using vxr_test::make_recompiler;
using vxr_test::translate_at;

namespace {

struct Case {
  const char* hex;   // the instruction at 0x1000 (followed by a ret)
  const char* text;  // capstone's mnemonic and operands, to show what the bytes are
  std::vector<std::string> statements;  // or {"error: <text>"}
};

// Decodes and translates each case at 0x1000, first checking capstone's text against the case's
// own so that a wrong hex string shows. functions lists the entries that calls and jumps may
// reach.
void check(const std::vector<Case>& cases, const std::unordered_set<std::uint32_t>& functions = {}) {
  for (const Case& c : cases) {
    auto rc = make_recompiler(std::string(c.hex) + " c3");
    rc.functions = functions;
    const vxr::InsnPtr insn = vxr::decode_at(rc, 0x1000);
    // ASSERT stops at the first undecodable case, since insn is dereferenced next.
    ASSERT_TRUE(insn) << c.hex;
    EXPECT_EQ(vxr::insn_text(*insn), c.text) << c.hex;
    const auto r = translate_at(rc, 0x1000);
    // A refusal becomes a single error line, so it compares against the expected statements like
    // any other result.
    const std::vector<std::string> got = r ? *r : std::vector<std::string>{"error: " + r.error()};
    EXPECT_EQ(got, c.statements) << c.text;
  }
}

TEST(TranslateInteger, FixedStatementsAndNoEffect) {
  // Register macros follow x86 numbering, as these cases show. R(0) is eax and R(2) is edx, W(n)
  // is the low 16 bits, and BL_(n) and BH_(n) are the low and high bytes. cbw therefore reads
  // BL_(0), which is al, and lahf writes BH_(0), which is ah. clc, stc and cmc act on bit 0 of the
  // flags, while cld and std set cpu.df directly.
  check({
      {"98", "cwde ", {"R(0) = (uint32_t)(int32_t)(int16_t)W(0);"}},
      {"66 98", "cbw ", {"W(0) = (uint16_t)(int16_t)(int8_t)BL_(0);"}},
      {"99", "cdq ", {"R(2) = ((int32_t)R(0) < 0) ? 0xffffffffu : 0;"}},
      {"66 99", "cwd ", {"W(2) = ((int16_t)W(0) < 0) ? 0xffffu : 0;"}},
      {"f8", "clc ", {"set_eflags(get_eflags() & ~1u);"}},
      {"f9", "stc ", {"set_eflags(get_eflags() | 1u);"}},
      {"f5", "cmc ", {"set_eflags(get_eflags() ^ 1u);"}},
      {"fc", "cld ", {"cpu.df = 0;"}},
      {"fd", "std ", {"cpu.df = 1;"}},
      {"9f", "lahf ", {"BH_(0) = (uint8_t)get_eflags();"}},
      {"9e", "sahf ", {"set_eflags((get_eflags() & ~0xffu) | BH_(0));"}},
      {"9c", "pushfd ", {"PUSH32(get_eflags());"}},
      {"9d", "popfd ", {"set_eflags(POP32());"}},
      // With 0x66 the flags move as 16 bits.
      {"66 9c", "pushf ", {"PUSH16((uint16_t)get_eflags());"}},
      {"66 9d", "popf ", {"set_eflags((get_eflags() & 0xffff0000u) | POP16());"}},
      {"60", "pushal ", {"PUSHAD();"}},
      {"61", "popal ", {"POPAD();"}},
      {"c9", "leave ", {"R(4) = R(5); R(5) = POP32();"}},
      {"90", "nop ", {";"}},
      {"9b", "wait ", {";"}},
      {"fa", "cli ", {";"}},
      {"fb", "sti ", {";"}},
  });
}

TEST(TranslateInteger, DataMovement) {
  // A memory operand adds a segment base: SB(2) when esp or ebp is the base, SB(3) otherwise.
  // Segment numbers run es 0, ss 2, ds 3, fs 4, gs 5, as the far-pointer loads show. A far-pointer
  // load forms ea once and then reads the offset and selector from it. pop to [esp] forms its
  // address after POP32 has moved R(4).
  check({
      {"8b 44 24 04", "mov eax, dword ptr [esp + 4]", {"R(0) = (uint32_t)(RD32((uint32_t)(SB(2)+R(4)+0x4u)));"}},
      {"c6 05 00 20 00 00 ff", "mov byte ptr [0x2000], 0xff", {"WR8((uint32_t)(SB(3)+0x2000u), 0xffu);"}},
      {"66 c7 00 ff ff", "mov word ptr [eax], 0xffff", {"WR16((uint32_t)(SB(3)+R(0)), 0xffffu);"}},
      {"8e d8", "mov ds, eax", {"set_seg(3, (uint16_t)(R(0)));"}},
      {"8c d8", "mov eax, ds", {"R(0) = (uint32_t)(SEGR(3));"}},
      {"0f b6 06", "movzx eax, byte ptr [esi]", {"R(0) = (uint32_t)((uint32_t)(uint8_t)(RD8((uint32_t)(SB(3)+R(6)))));"}},
      {"0f b7 c3", "movzx eax, bx", {"R(0) = (uint32_t)((uint32_t)(uint16_t)(W(3)));"}},
      {"0f be 06", "movsx eax, byte ptr [esi]", {"R(0) = (uint32_t)((int32_t)(int8_t)(RD8((uint32_t)(SB(3)+R(6)))));"}},
      {"66 0f be c3", "movsx ax, bl", {"W(0) = (uint16_t)((int16_t)(int8_t)(BL_(3)));"}},
      {"0f bf c3", "movsx eax, bx", {"R(0) = (uint32_t)((int32_t)(int16_t)(W(3)));"}},
      {"8d 44 24 04", "lea eax, [esp + 4]", {"R(0) = (uint32_t)((uint32_t)(R(4)+0x4u));"}},
      {"87 c3", "xchg ebx, eax", {"{", "  uint32_t t = R(3);", "  R(3) = (uint32_t)(R(0));", "  R(0) = (uint32_t)(t);", "}"}},
      {"86 c0", "xchg al, al", {";"}},
      {"87 06", "xchg dword ptr [esi], eax",
       {"{", "  uint32_t t = RD32((uint32_t)(SB(3)+R(6)));", "  WR32((uint32_t)(SB(3)+R(6)), R(0));",
        "  R(0) = (uint32_t)(t);", "}"}},
      {"6a ff", "push -1", {"PUSH32(0xffffffffu);"}},
      {"68 00 10 00 00", "push 0x1000", {"PUSH32(0x1000u);"}},
      {"1e", "push ds", {"PUSH32(SEGR(3));"}},
      {"66 50", "push ax", {"PUSH16(W(0));"}},
      {"54", "push esp", {"PUSH32(R(4));"}},
      {"ff 74 24 04", "push dword ptr [esp + 4]", {"PUSH32(RD32((uint32_t)(SB(2)+R(4)+0x4u)));"}},
      // 0x66 makes an immediate or segment-register push two bytes wide.
      {"66 6a ff", "push -1", {"PUSH16(0xffffu);"}},
      {"66 1e", "push ds", {"PUSH16(SEGR(3));"}},
      {"1f", "pop ds", {"{ uint32_t t = POP32(); set_seg(3, (uint16_t)(t)); }"}},
      {"66 1f", "pop ds", {"{ uint16_t t = POP16(); set_seg(3, (uint16_t)(t)); }"}},
      {"66 58", "pop ax", {"{ uint16_t t = POP16(); W(0) = (uint16_t)(t); }"}},
      {"8f 04 24", "pop dword ptr [esp]", {"{ uint32_t t = POP32(); WR32((uint32_t)(SB(2)+R(4)), t); }"}},
      {"5b", "pop ebx", {"R(3) = (uint32_t)(POP32());"}},
      {"5c", "pop esp", {"R(4) = (uint32_t)(POP32());"}},
      {"c4 1e", "les ebx, ptr [esi]",
       {"{", "  uint32_t ea = (uint32_t)(SB(3)+R(6));", "  R(3) = (uint32_t)(RD32(ea));", "  set_seg(0, RD16(ea + 4));", "}"}},
      {"0f b2 16", "lss edx, ptr [esi]",
       {"{", "  uint32_t ea = (uint32_t)(SB(3)+R(6));", "  R(2) = (uint32_t)(RD32(ea));", "  set_seg(2, RD16(ea + 4));", "}"}},
      {"c5 16", "lds edx, ptr [esi]",
       {"{", "  uint32_t ea = (uint32_t)(SB(3)+R(6));", "  R(2) = (uint32_t)(RD32(ea));", "  set_seg(3, RD16(ea + 4));", "}"}},
      {"0f b4 16", "lfs edx, ptr [esi]",
       {"{", "  uint32_t ea = (uint32_t)(SB(3)+R(6));", "  R(2) = (uint32_t)(RD32(ea));", "  set_seg(4, RD16(ea + 4));", "}"}},
      {"0f b5 16", "lgs edx, ptr [esi]",
       {"{", "  uint32_t ea = (uint32_t)(SB(3)+R(6));", "  R(2) = (uint32_t)(RD32(ea));", "  set_seg(5, RD16(ea + 4));", "}"}},
      // A 16-bit far pointer is offset16 then selector: the selector is at ea+2.
      {"66 c4 1e", "les bx, ptr [esi]",
       {"{", "  uint32_t ea = (uint32_t)(SB(3)+R(6));", "  W(3) = (uint16_t)(RD16(ea));", "  set_seg(0, RD16(ea + 2));", "}"}},
  });
}

TEST(TranslateInteger, ArithmeticAndLogicBlocks) {
  // Each two-operand block reads a and b, masks r to the operand width (0xffu for 8 bits, 0xffffu
  // for 16), records it with LF, and writes it back; cmp and test skip the write. Logic operations
  // pass 0 for a and b to LF, and xor of a register with itself sets r to 0 without reading it.
  // adc and sbb add the carry into r. inc and dec pass the old carry c to LF, neg passes c = 0,
  // and not sets no flags.
  check({
      {"83 c0 08", "add eax, 8",
       {"{", "  uint32_t a = R(0), b = 0x8u;", "  uint32_t r = (a + b) & 0xffffffffu;", "  LF(LF_ADD, 32, a, b, r, 0);",
        "  R(0) = (uint32_t)(r);", "}"}},
      {"31 c0", "xor eax, eax", {"{", "  uint32_t r = 0;", "  LF(LF_LOGIC, 32, 0, 0, r, 0);", "  R(0) = (uint32_t)(r);", "}"}},
      {"30 e4", "xor ah, ah", {"{", "  uint32_t r = 0;", "  LF(LF_LOGIC, 8, 0, 0, r, 0);", "  BH_(0) = (uint8_t)(r);", "}"}},
      {"31 d8", "xor eax, ebx",
       {"{", "  uint32_t a = R(0), b = R(3);", "  uint32_t r = (a ^ b) & 0xffffffffu;", "  LF(LF_LOGIC, 32, 0, 0, r, 0);",
        "  R(0) = (uint32_t)(r);", "}"}},
      {"85 c0", "test eax, eax",
       {"{", "  uint32_t a = R(0), b = R(0);", "  uint32_t r = (a & b) & 0xffffffffu;", "  LF(LF_LOGIC, 32, 0, 0, r, 0);", "}"}},
      {"83 ec 10", "sub esp, 0x10",
       {"{", "  uint32_t a = R(4), b = 0x10u;", "  uint32_t r = (a - b) & 0xffffffffu;", "  LF(LF_SUB, 32, a, b, r, 0);",
        "  R(4) = (uint32_t)(r);", "}"}},
      {"24 f0", "and al, 0xf0",
       {"{", "  uint32_t a = BL_(0), b = 0xf0u;", "  uint32_t r = (a & b) & 0xffu;", "  LF(LF_LOGIC, 8, 0, 0, r, 0);",
        "  BL_(0) = (uint8_t)(r);", "}"}},
      {"11 d8", "adc eax, ebx",
       {"{", "  uint32_t a = R(0), b = R(3);", "  uint32_t c = cCF();", "  uint32_t r = (a + b + c) & 0xffffffffu;",
        "  LF(LF_ADC, 32, a, b, r, c);", "  R(0) = (uint32_t)(r);", "}"}},
      {"66 19 d8", "sbb ax, bx",
       {"{", "  uint32_t a = W(0), b = W(3);", "  uint32_t c = cCF();", "  uint32_t r = (a - b - c) & 0xffffu;",
        "  LF(LF_SBB, 16, a, b, r, c);", "  W(0) = (uint16_t)(r);", "}"}},
      {"66 83 c8 ff", "or ax, 0xffff",
       {"{", "  uint32_t a = W(0), b = 0xffffu;", "  uint32_t r = (a | b) & 0xffffu;", "  LF(LF_LOGIC, 16, 0, 0, r, 0);",
        "  W(0) = (uint16_t)(r);", "}"}},
      {"80 3d 00 20 00 00 05", "cmp byte ptr [0x2000], 5",
       {"{", "  uint32_t a = RD8((uint32_t)(SB(3)+0x2000u)), b = 0x5u;", "  uint32_t r = (a - b) & 0xffu;",
        "  LF(LF_SUB, 8, a, b, r, 0);", "}"}},
      {"01 18", "add dword ptr [eax], ebx",
       {"{", "  uint32_t a = RD32((uint32_t)(SB(3)+R(0))), b = R(3);", "  uint32_t r = (a + b) & 0xffffffffu;",
        "  LF(LF_ADD, 32, a, b, r, 0);", "  WR32((uint32_t)(SB(3)+R(0)), r);", "}"}},
      {"41", "inc ecx",
       {"{", "  uint32_t a = R(1); uint32_t c = cCF();", "  uint32_t r = (a + 1) & 0xffffffffu;", "  LF(LF_INC, 32, a, 0, r, c);",
        "  R(1) = (uint32_t)(r);", "}"}},
      {"66 ff 0e", "dec word ptr [esi]",
       {"{", "  uint32_t a = RD16((uint32_t)(SB(3)+R(6))); uint32_t c = cCF();", "  uint32_t r = (a - 1) & 0xffffu;",
        "  LF(LF_DEC, 16, a, 0, r, c);", "  WR16((uint32_t)(SB(3)+R(6)), r);", "}"}},
      {"f7 d8", "neg eax",
       {"{", "  uint32_t a = R(0); uint32_t c = 0;", "  uint32_t r = (0u - a) & 0xffffffffu;", "  LF(LF_NEG, 32, a, 0, r, c);",
        "  R(0) = (uint32_t)(r);", "}"}},
      {"f6 d0", "not al", {"BL_(0) = (uint8_t)(~BL_(0));"}},
      {"f7 16", "not dword ptr [esi]", {"WR32((uint32_t)(SB(3)+R(6)), ~RD32((uint32_t)(SB(3)+R(6))));"}},
  });
}

TEST(TranslateInteger, ShiftsAndRotates) {
  // Builds the five-line block that every shift and rotate takes: the count masked with 31u at
  // every width, the call of the width's routine, then the store of r.
  const auto shift = [](const char* count, const char* call, const char* store) {
    return std::vector<std::string>{"{", std::string("  uint32_t n = (") + count + ") & 31u;",
                                    std::string("  uint32_t r = ") + call + ";", std::string("  ") + store, "}"};
  };
  check({
      {"d1 e0", "shl eax, 1", shift("0x1u", "SHL32(R(0), n)", "R(0) = (uint32_t)(r);")},
      {"d3 e0", "shl eax, cl", shift("BL_(1)", "SHL32(R(0), n)", "R(0) = (uint32_t)(r);")},
      {"c1 f8 04", "sar eax, 4", shift("0x4u", "SAR32(R(0), n)", "R(0) = (uint32_t)(r);")},
      {"c1 e8 1f", "shr eax, 0x1f", shift("0x1fu", "SHR32(R(0), n)", "R(0) = (uint32_t)(r);")},
      {"c0 c8 03", "ror al, 3", shift("0x3u", "ROR8(BL_(0), n)", "BL_(0) = (uint8_t)(r);")},
      {"66 c1 c0 05", "rol ax, 5", shift("0x5u", "ROL16(W(0), n)", "W(0) = (uint16_t)(r);")},
      {"66 d1 d3", "rcl bx, 1", shift("0x1u", "RCL16(W(3), n)", "W(3) = (uint16_t)(r);")},
      {"d0 db", "rcr bl, 1", shift("0x1u", "RCR8(BL_(3), n)", "BL_(3) = (uint8_t)(r);")},
      {"d3 26", "shl dword ptr [esi], cl",
       shift("BL_(1)", "SHL32(RD32((uint32_t)(SB(3)+R(6))), n)", "WR32((uint32_t)(SB(3)+R(6)), r);")},
  });
  // A shift printed with a single operand counts 1.
  auto rc = make_recompiler("d1 e0 c3");
  vxr::DecodedInsn one = *vxr::decode_at(rc, 0x1000);
  // With the count operand dropped, the count becomes 1u; at(1) is the block's count line.
  one.operands.resize(1);
  EXPECT_EQ(vxr_test::translate_instruction(rc, one, 0x1000)->at(1), "  uint32_t n = (1u) & 31u;");
}

TEST(TranslateInteger, MultiplyAndDivide) {
  // One-operand mul and imul write a product twice the width into edx:eax, dx:ax, or ax for 8
  // bits. Their flags are set when the upper half is nonzero (mul) or is not the sign extension of
  // the lower half (imul). Two- and three-operand imul keep only the low half. The immediate -4
  // appears as 0xfffffffcu and is narrowed through int16_t. div and idiv pass 0x1000u, the
  // instruction's address, to their routines.
  check({
      {"f7 e3", "mul ebx",
       {"{ uint64_t p = (uint64_t)R(0) * R(3);", "  R(0) = (uint32_t)p; R(2) = (uint32_t)(p >> 32); LF_MULFLAGS(R(2) != 0); }"}},
      {"66 f7 e3", "mul bx",
       {"{ uint32_t p = (uint32_t)W(0) * W(3);", "  W(0) = (uint16_t)p; W(2) = (uint16_t)(p >> 16); LF_MULFLAGS(W(2) != 0); }"}},
      {"f6 e3", "mul bl", {"{ uint16_t p = (uint16_t)BL_(0) * BL_(3);", "  W(0) = p; LF_MULFLAGS(BH_(0) != 0); }"}},
      {"f7 eb", "imul ebx",
       {"{ int64_t p = (int64_t)(int32_t)R(0) * (int32_t)R(3);",
        "  R(0) = (uint32_t)p; R(2) = (uint32_t)(p >> 32); LF_MULFLAGS(p != (int64_t)(int32_t)p); }"}},
      {"66 f7 eb", "imul bx",
       {"{ int32_t p = (int32_t)(int16_t)W(0) * (int16_t)W(3);",
        "  W(0) = (uint16_t)p; W(2) = (uint16_t)(p >> 16); LF_MULFLAGS(p != (int32_t)(int16_t)p); }"}},
      {"f6 2e", "imul byte ptr [esi]",
       {"{ int16_t p = (int16_t)(int8_t)BL_(0) * (int8_t)RD8((uint32_t)(SB(3)+R(6)));",
        "  W(0) = (uint16_t)p; LF_MULFLAGS(p != (int16_t)(int8_t)p); }"}},
      {"0f af c3", "imul eax, ebx",
       {"{", "  int64_t p = (int64_t)(int32_t)(R(0)) * (int64_t)(int32_t)(R(3));", "  R(0) = (uint32_t)(p);",
        "  LF_MULFLAGS(p != (int64_t)(int32_t)p);", "}"}},
      {"6b c3 0c", "imul eax, ebx, 0xc",
       {"{", "  int64_t p = (int64_t)(int32_t)(R(3)) * (int64_t)(int32_t)(0xcu);", "  R(0) = (uint32_t)(p);",
        "  LF_MULFLAGS(p != (int64_t)(int32_t)p);", "}"}},
      {"66 6b c3 fc", "imul ax, bx, -4",
       {"{", "  int32_t p = (int32_t)(int16_t)(W(3)) * (int32_t)(int16_t)(0xfffffffcu);", "  W(0) = (uint16_t)(p);",
        "  LF_MULFLAGS(p != (int32_t)(int16_t)p);", "}"}},
      {"f7 f3", "div ebx", {"DIV32(R(3), 0x1000u);"}},
      {"66 f7 36", "div word ptr [esi]", {"DIV16(RD16((uint32_t)(SB(3)+R(6))), 0x1000u);"}},
      {"f6 f9", "idiv cl", {"IDIV8(BL_(1), 0x1000u);"}},
  });
  // Two 8-bit operands do not come out of the CPU's encodings; the form is refused.
  auto rc = make_recompiler("0f af c3 c3");
  vxr::DecodedInsn narrow = *vxr::decode_at(rc, 0x1000);
  // Both operands are forced to one byte, a form that the translator refuses as imul 8.
  narrow.operands[0].size = 1;
  narrow.operands[1].size = 1;
  EXPECT_EQ(vxr_test::translate_instruction(rc, narrow, 0x1000).error(), "imul 8");
}

TEST(TranslateInteger, ControlTransfers) {
  // With entries 0x1000 and 0x1010, a call to the very next address only pushes, while a call to a
  // listed entry pushes and calls it. A call to 0x2005, which is not listed, traps. An indirect
  // call reads its target into t before PUSH32, so an esp-based operand sees R(4) before the push.
  // ret 8 adds 4 + 8 = 12 to R(4), as does iretd. The backward loop polls before its goto, but the
  // forward loope and loopne do not.
  check(
      {
          {"e8 00 00 00 00", "call 0x1005", {"PUSH32(0x1005u);"}},
          {"e8 0b 00 00 00", "call 0x1010", {"PUSH32(0x1005u); F_00001010();"}},
          {"e8 00 10 00 00", "call 0x2005", {"TRAP(0x1000u); return;"}},
          {"ff d0", "call eax", {"{", "  uint32_t t = R(0);", "  PUSH32(0x1002u); CALL_INDIRECT(t);", "}"}},
          {"ff 54 24 04", "call dword ptr [esp + 4]",
           {"{", "  uint32_t t = RD32((uint32_t)(SB(2)+R(4)+0x4u));", "  PUSH32(0x1004u); CALL_INDIRECT(t);", "}"}},
          {"ff 1d 00 20 00 00", "lcall [0x2000]", {"CALL_FAR((uint32_t)(SB(3)+0x2000u), 0x1006u);"}},
          {"ff 2d 00 20 00 00", "ljmp [0x2000]", {"JUMP_FAR((uint32_t)(SB(3)+0x2000u)); return;"}},
          {"ea 00 00 00 00 10 00", "ljmp 0x10:0", {"error: instruction non gérée"}},
          {"ff e0", "jmp eax", {"JUMP_INDIRECT(R(0)); return;"}},
          {"ff 25 00 20 00 00", "jmp dword ptr [0x2000]", {"JUMP_INDIRECT(RD32((uint32_t)(SB(3)+0x2000u))); return;"}},
          {"eb 0e", "jmp 0x1010", {"{ F_00001010(); return; }"}},
          {"eb 02", "jmp 0x1004", {"goto L_00001004;"}},
          {"c2 08 00", "ret 8", {"R(4) += 12u; return;"}},
          {"cf", "iretd ", {"R(4) += 12u; return;"}},
          {"e2 fe", "loop 0x1000", {"if (--R(1) != 0) { POLL(); goto L_00001000; }"}},
          {"e1 02", "loope 0x1004", {"if (--R(1) != 0 && cZF()) goto L_00001004;"}},
          {"e0 02", "loopne 0x1004", {"if (--R(1) != 0 && !cZF()) goto L_00001004;"}},
          {"e3 02", "jecxz 0x1004", {"if (R(1) == 0) goto L_00001004;"}},
          {"cd 21", "int 0x21", {"rt_int(0x21u);"}},
          {"cc", "int3 ", {"rt_int(3u);"}},
          {"f4", "hlt ", {"TRAP(0x1000u); return;"}},
          {"c8 10 00 00", "enter 0x10, 0", {"PUSH32(R(5)); R(5) = R(4); R(4) -= 0x10u;"}},
          {"c8 08 00 01", "enter 8, 1", {"error: enter imbriqué"}},
      },
      {0x1000, 0x1010});
}

TEST(TranslateInteger, JumpTablesBecomeSwitches) {
  // 1000: jmp [eax*4 + 0x1100] | 1007: jmp [ebx + 0x1100] | 100d: three targets
  // | table at 0x1100 with three slots, each a 32-bit fixup into the code.
  std::vector<std::uint8_t> code = vxr_test::hex_bytes("ff 24 85 00 11 00 00  ff a3 00 11 00 00  90 90 c3");
  // Pads the code to end at 0x110c, covering the three 4-byte slots that start at 0x1100.
  code.resize(0x10c, 0x00);
  auto rc = make_recompiler(code);
  // The slot values come from the fixups, not from the padded zero bytes. Slots 0x1100, 0x1104 and
  // 0x1108 become cases 0, 1 and 2.
  rc.image.fixups = {{0x1100, 0x100d}, {0x1104, 0x100e}, {0x1108, 0x100f}};
  const auto lines = vxr_test::function_lines(rc, 0x1000);
  const std::string text = vxr_test::joined(lines);
  // With the index scaled by 4, the switch is on the index register itself. default keeps the
  // indirect jump for values outside the table.
  EXPECT_NE(text.find("    /* 00001000  jmp dword ptr [eax*4 + 0x1100] */\n"
                      "    switch (R(0)) {\n"
                      "      case 0: goto L_0000100d;\n"
                      "      case 1: goto L_0000100e;\n"
                      "      case 2: goto L_0000100f;\n"
                      "      default: JUMP_INDIRECT(RD32((uint32_t)(SB(3)+R(0)*4u+0x1100u))); return;\n"
                      "    }\n"),
            std::string::npos)
      << text;
  // The second entry is translated from a new recompiler given the same fixups.
  auto base = make_recompiler(code);
  base.image.fixups = rc.image.fixups;
  const std::string second = vxr_test::joined(vxr_test::function_lines(base, 0x1007));
  // Without a scale, ebx holds a byte offset, so the switch shifts it right by 2 to get the slot
  // number.
  EXPECT_NE(second.find("    switch ((R(3) >> 2)) {\n"), std::string::npos) << second;
  EXPECT_NE(second.find("      default: JUMP_INDIRECT(RD32((uint32_t)(SB(3)+R(3)+0x1100u))); return;\n"), std::string::npos);
}

TEST(TranslateInteger, PortsAndSegmentChecks) {
  // in and out pass the width in bits, and the port is W(2), which is dx, or the immediate. verr
  // and verw always set ZF to 1. lar and lsl load fixed constants and set ZF.
  check({
      {"ec", "in al, dx", {"BL_(0) = (uint8_t)(rt_in(W(2), 8));"}},
      {"ed", "in eax, dx", {"R(0) = (uint32_t)(rt_in(W(2), 32));"}},
      {"e4 60", "in al, 0x60", {"BL_(0) = (uint8_t)(rt_in(0x60u, 8));"}},
      {"ee", "out dx, al", {"rt_out(W(2), BL_(0), 8);"}},
      {"66 ef", "out dx, ax", {"rt_out(W(2), W(0), 16);"}},
      {"e6 43", "out 0x43, al", {"rt_out(0x43u, BL_(0), 8);"}},
      {"0f 00 e0", "verr ax", {"LF_ZF(1);"}},
      {"0f 00 e8", "verw ax", {"LF_ZF(1);"}},
      {"0f 02 c3", "lar eax, ebx", {"R(0) = (uint32_t)(0x00cff300u); LF_ZF(1);"}},
      {"0f 03 c3", "lsl eax, ebx", {"R(0) = (uint32_t)(0xffffffffu); LF_ZF(1);"}},
  });
}

TEST(TranslateInteger, StringInstructions) {
  // The repeat prefix read from the bytes picks the routine. f2 on movs still gives REP_MOVS32,
  // and 66 before f3 gives the 16-bit routine even though capstone prints dword. f2 0f 10 is the
  // SSE movsd and is refused although its mnemonic matches.
  check({
      {"a4", "movsb byte ptr es:[edi], byte ptr [esi]", {"MOVS8();"}},
      {"66 ad", "lodsw ax, word ptr [esi]", {"LODS16();"}},
      {"af", "scasd eax, dword ptr es:[edi]", {"SCAS32();"}},
      {"f3 a5", "rep movsd dword ptr es:[edi], dword ptr [esi]", {"REP_MOVS32();"}},
      {"f2 a5", "movsd dword ptr es:[edi], dword ptr [esi]", {"REP_MOVS32();"}},
      {"f3 aa", "rep stosb byte ptr es:[edi], al", {"REP_STOS8();"}},
      {"f2 ae", "repne scasb al, byte ptr es:[edi]", {"REPNE_SCAS8();"}},
      {"f3 a6", "repe cmpsb byte ptr [esi], byte ptr es:[edi]", {"REPE_CMPS8();"}},
      {"f3 66 a5", "rep movsw word ptr es:[edi], word ptr [esi]", {"REP_MOVS16();"}},
      // capstone prints these word forms as dword ones; the bytes decide.
      {"66 f3 a5", "rep movsd dword ptr es:[edi], dword ptr [esi]", {"REP_MOVS16();"}},
      {"66 f3 ab", "rep stosd dword ptr es:[edi], eax", {"REP_STOS16();"}},
      {"f2 0f 10 c1", "movsd xmm0, xmm1", {"error: instruction non gérée"}},
  });
  // A rep or repe prefix on cmps and scas gives REPE, and repne on lods gives REP. No prefix gives
  // the plain routine. The mnemonic's last letter chooses 8, 16 or 32.
  const std::vector<std::tuple<const char*, std::optional<std::string_view>, const char*>> ops{
      {"cmpsb", "rep", "REPE_CMPS8();"},   {"scasw", "repe", "REPE_SCAS16();"},
      {"lodsd", "repne", "REP_LODS32();"}, {"stosw", std::nullopt, "STOS16();"},
  };
  for (const auto& [m, prefix, statement] : ops) EXPECT_EQ(*vxr::translate_string_op(m, prefix), statement) << m;
  // A mnemonic outside the string set, or one with the q width, is refused with its own name.
  EXPECT_EQ(vxr::translate_string_op("ret", "rep").error(), "chaîne ret");
  EXPECT_EQ(vxr::translate_string_op("movsq", std::nullopt).error(), "chaîne movsq");

  auto rc = make_recompiler("f3 c3");
  vxr::DecodedInsn rep_ret = *vxr::decode_at(rc, 0x1000);
  // A mnemonic led by a repeat prefix word goes to the string translation, which refuses ret.
  rep_ret.mnemonic = "rep ret";
  EXPECT_EQ(vxr_test::translate_instruction(rc, rep_ret, 0x1000).error(), "chaîne ret");
  // The segment prefix 26 is skipped, and the later of f3 and f2 wins.
  EXPECT_EQ(vxr::scan_repeat_prefix(vxr_test::hex_bytes("26 f3 f2 a6")), "repne");
  // A repeat byte after the opcode is not a prefix, so no prefix is found.
  EXPECT_EQ(vxr::scan_repeat_prefix(vxr_test::hex_bytes("a6 f3")), std::nullopt);
}

TEST(TranslateInteger, UnhandledInstructions) {
  // Besides unsupported opcodes, a lock or bnd prefix word causes even an otherwise handled inc or
  // ret to be refused. shld and shrd have a reason of their own.
  check({
      {"0f c8", "bswap eax", {"error: instruction non gérée"}},
      {"0f 45 c3", "cmovne eax, ebx", {"error: instruction non gérée"}},
      {"0f c1 c3", "xadd ebx, eax", {"error: instruction non gérée"}},
      {"d7", "xlatb ", {"error: instruction non gérée"}},
      {"0f a4 c3 02", "shld ebx, eax, 2", {"error: shld/shrd"}},
      {"0f ac c3 02", "shrd ebx, eax, 2", {"error: shld/shrd"}},
      // A prefix word other than a repeat one is not the plain instruction.
      {"f0 ff 00", "lock inc dword ptr [eax]", {"error: instruction non gérée"}},
      {"f2 c3", "bnd ret ", {"error: instruction non gérée"}},
  });
}

}  // namespace
