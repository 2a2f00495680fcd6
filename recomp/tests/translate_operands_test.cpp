// C text of register, memory and immediate operands.
#include <gtest/gtest.h>

#include <capstone/capstone.h>

#include <climits>

#include "recomp.h"
#include "recomp_operands.h"
#include "translate_fixture.h"

using vxr_test::make_recompiler;

namespace {

// The decoded instruction of `hex` at 0x1000 and its operand `index`.
struct Decoded {
  vxr::Recompiler rc;
  vxr::InsnPtr insn;
  // at() throws std::out_of_range for an index past the decoded operand list instead of reading
  // beyond it.
  const vxr::Operand& op(std::size_t i) const { return insn->operands.at(i); }
};

// Builds a recompiler over `hex` and decodes the instruction at vxr_test::kBase; undecodable bytes
// record a non-fatal failure naming the hex and still return, with insn left null.
Decoded decode(const std::string& hex) {
  // insn starts null because decoding uses the recompiler already stored in d, so it can only be
  // filled after d exists.
  Decoded d{make_recompiler(hex), nullptr};
  d.insn = vxr::decode_at(d.rc, vxr_test::kBase);
  if (!d.insn) ADD_FAILURE() << "undecodable " << hex;
  return d;
}

// General registers map in encoding order eax, ecx, edx, ebx, esp, ebp, esi, edi to indices 0..7,
// byte registers al..bl to BL_ and ah..bh to BH_ with the same 0..3, and segment registers es, cs,
// ss, ds, fs, gs to SEGR(0..5).
TEST(TranslateOperands, RegisterTableCoversEveryNameAndRefusesOthers) {
  // The single byte only gives the recompiler some code; register_operand decodes nothing.
  auto rc = make_recompiler("c3");
  const std::vector<std::pair<unsigned, const char*>> cases{
      {X86_REG_EAX, "R(0)"},   {X86_REG_ECX, "R(1)"},   {X86_REG_EDX, "R(2)"},   {X86_REG_EBX, "R(3)"},
      {X86_REG_ESP, "R(4)"},   {X86_REG_EBP, "R(5)"},   {X86_REG_ESI, "R(6)"},   {X86_REG_EDI, "R(7)"},
      {X86_REG_AX, "W(0)"},    {X86_REG_CX, "W(1)"},    {X86_REG_DX, "W(2)"},    {X86_REG_BX, "W(3)"},
      {X86_REG_SP, "W(4)"},    {X86_REG_BP, "W(5)"},    {X86_REG_SI, "W(6)"},    {X86_REG_DI, "W(7)"},
      {X86_REG_AL, "BL_(0)"},  {X86_REG_CL, "BL_(1)"},  {X86_REG_DL, "BL_(2)"},  {X86_REG_BL, "BL_(3)"},
      {X86_REG_AH, "BH_(0)"},  {X86_REG_CH, "BH_(1)"},  {X86_REG_DH, "BH_(2)"},  {X86_REG_BH, "BH_(3)"},
      {X86_REG_ES, "SEGR(0)"}, {X86_REG_CS, "SEGR(1)"}, {X86_REG_SS, "SEGR(2)"}, {X86_REG_DS, "SEGR(3)"},
      {X86_REG_FS, "SEGR(4)"}, {X86_REG_GS, "SEGR(5)"},
  };
  for (const auto& [id, text] : cases) {
    auto r = vxr::register_operand(rc, id);
    // ASSERT stops the loop at the first refused register, since *r is only meaningful on success.
    ASSERT_TRUE(r) << text << ": " << r.error();
    EXPECT_EQ(*r, text);
  }
  // Any register outside the table fails with "registre " followed by its name in rc.reg_names, so
  // INVALID, whose name is pinned as empty below, yields just the prefix.
  EXPECT_EQ(vxr::register_operand(rc, X86_REG_CR0).error(), "registre cr0");
  EXPECT_EQ(vxr::register_operand(rc, X86_REG_ST3).error(), "registre st(3)");
  EXPECT_EQ(vxr::register_operand(rc, X86_REG_INVALID).error(), "registre ");
  EXPECT_EQ(rc.reg_names.at(X86_REG_INVALID), "");
}

// Each address is SB of the segment plus base, index*scale and displacement as unsigned terms,
// cast to uint32_t so negatives wrap; e.g. [ebp - 8] gives +0xfffffff8u. The default segment
// follows the base: SS (2) for esp or ebp, DS (3) otherwise, so [eax + ebp] with eax as base uses
// DS; a 26 or 64 prefix picks ES or FS. A zero displacement is dropped beside a register but kept
// as 0x0u when alone.
TEST(TranslateOperands, MemoryReadsWithTheirSegmentBase) {
  struct Case {
    const char* hex;
    const char* text;  // capstone's operand text, to show what the bytes are
    const char* read;
  };
  const std::vector<Case> cases{
      {"8b 44 24 04", "eax, dword ptr [esp + 4]", "RD32((uint32_t)(SB(2)+R(4)+0x4u))"},
      {"8b 45 f8", "eax, dword ptr [ebp - 8]", "RD32((uint32_t)(SB(2)+R(5)+0xfffffff8u))"},
      {"26 8b 03", "eax, dword ptr es:[ebx]", "RD32((uint32_t)(SB(0)+R(3)))"},
      {"8b 04 28", "eax, dword ptr [eax + ebp]", "RD32((uint32_t)(SB(3)+R(0)+R(5)))"},
      {"8b 44 b3 10", "eax, dword ptr [ebx + esi*4 + 0x10]", "RD32((uint32_t)(SB(3)+R(3)+R(6)*4u+0x10u))"},
      {"8b 04 85 00 00 00 80", "eax, dword ptr [eax*4 - 0x80000000]", "RD32((uint32_t)(SB(3)+R(0)*4u+0x80000000u))"},
      {"8b 04 40", "eax, dword ptr [eax + eax*2]", "RD32((uint32_t)(SB(3)+R(0)+R(0)*2u))"},
      {"a1 00 10 00 00", "eax, dword ptr [0x1000]", "RD32((uint32_t)(SB(3)+0x1000u))"},
      {"a1 00 00 00 00", "eax, dword ptr [0]", "RD32((uint32_t)(SB(3)+0x0u))"},
      {"66 8b 04 24", "ax, word ptr [esp]", "RD16((uint32_t)(SB(2)+R(4)))"},
      {"8a 44 24 ff", "al, byte ptr [esp - 1]", "RD8((uint32_t)(SB(2)+R(4)+0xffffffffu))"},
      {"64 8a 04 24", "al, byte ptr fs:[esp]", "RD8((uint32_t)(SB(4)+R(4)))"},
  };
  for (const Case& c : cases) {
    Decoded d = decode(c.hex);
    // Comparing capstone's text first makes each row check that its bytes encode the operand it
    // claims.
    ASSERT_EQ(d.insn->op_str, c.text);
    // Operand 1 is the memory source; operand 0 is the destination register.
    auto r = vxr::read_operand(d.rc, d.op(1));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.read) << c.text;
  }
}

// lea_address yields the same sum as a read but without SB, since LEA computes the offset only.
TEST(TranslateOperands, LeaTakesTheOffsetWithoutSegmentBase) {
  Decoded a = decode("8d 44 24 04");  // lea eax, [esp + 4]
  EXPECT_EQ(*vxr::lea_address(a.rc, a.op(1)), "(uint32_t)(R(4)+0x4u)");
  Decoded b = decode("8d 04 85 00 10 00 00");  // lea eax, [eax*4 + 0x1000]
  EXPECT_EQ(*vxr::lea_address(b.rc, b.op(1)), "(uint32_t)(R(0)*4u+0x1000u)");
  // A register operand gives the single term 0x0u.
  EXPECT_EQ(*vxr::address_terms(b.rc, b.op(0)), std::vector<std::string>{"0x0u"});
}

// The sign-extended immediate -1 is printed as unsigned hex masked to the requested width, 32 bits
// when none is given; 64 gives sixteen f digits.
TEST(TranslateOperands, ImmediatesAreMaskedToTheReadWidth) {
  Decoded d = decode("83 c0 ff");  // add eax, -1
  EXPECT_EQ(*vxr::read_operand(d.rc, d.op(1), 8u), "0xffu");
  EXPECT_EQ(*vxr::read_operand(d.rc, d.op(1), 16u), "0xffffu");
  EXPECT_EQ(*vxr::read_operand(d.rc, d.op(1), 32u), "0xffffffffu");
  EXPECT_EQ(*vxr::read_operand(d.rc, d.op(1)), "0xffffffffu");
  EXPECT_EQ(*vxr::read_operand(d.rc, d.op(1), 64u), "0xffffffffffffffffu");
  EXPECT_EQ(*vxr::read_operand(d.rc, d.op(0), 8u), "R(0)");  // a register ignores the width
}

// Segment destinations go through set_seg, other registers get a cast of the value to their width,
// and memory uses WRn with the same address text as a read.
TEST(TranslateOperands, Writes) {
  struct Case {
    const char* hex;
    const char* store;
  };
  const std::vector<Case> cases{
      {"8e d8", "set_seg(3, (uint16_t)(v));"},                 // mov ds, eax
      {"89 c0", "R(0) = (uint32_t)(v);"},                      // mov eax, eax
      {"66 89 c3", "W(3) = (uint16_t)(v);"},                   // mov bx, ax
      {"88 c7", "BH_(3) = (uint8_t)(v);"},                     // mov bh, al
      {"66 89 03", "WR16((uint32_t)(SB(3)+R(3)), v);"},        // mov word ptr [ebx], ax
      {"88 45 fe", "WR8((uint32_t)(SB(2)+R(5)+0xfffffffeu), v);"},  // mov byte ptr [ebp - 2], al
  };
  for (const Case& c : cases) {
    Decoded d = decode(c.hex);
    auto r = vxr::write_operand(d.rc, d.op(0), "v");
    ASSERT_TRUE(r) << c.hex << ": " << r.error();
    EXPECT_EQ(*r, c.store) << d.insn->mnemonic << " " << d.insn->op_str;
  }
  Decoded cr = decode("0f 22 c0");  // mov cr0, eax
  EXPECT_EQ(vxr::write_operand(cr.rc, cr.op(0), "v").error(), "registre cr0");
  // Size counts bytes; 8 bytes is 64 bits, which no write form handles, so the error names the
  // width in bits.
  vxr::Operand wide = cr.op(1);
  wide.size = 8;
  EXPECT_EQ(vxr::write_operand(cr.rc, wide, "v").error(), "taille 64");
  Decoded bad_base = decode("8b 44 24 04");
  vxr::Operand mem = bad_base.op(1);
  // A memory operand whose base has no table entry fails with the register error rather than
  // producing an address.
  mem.base = X86_REG_CR0;
  EXPECT_EQ(vxr::read_operand(bad_base.rc, mem).error(), "registre cr0");
}

// segment_index matches lower-case names only, so "DS" is refused like a general register.
TEST(TranslateOperands, SegmentHelpersAndSignedHex) {
  const std::vector<std::pair<const char*, int>> segments{{"es", 0}, {"cs", 1}, {"ss", 2},
                                                          {"ds", 3}, {"fs", 4}, {"gs", 5}};
  for (const auto& [name, n] : segments) EXPECT_EQ(vxr::segment_index(name), n);
  EXPECT_FALSE(vxr::segment_index("eax"));
  EXPECT_FALSE(vxr::segment_index("DS"));

  Decoded d = decode("8c d8");  // mov eax, ds
  EXPECT_FALSE(*vxr::is_segment_register(d.rc, d.op(0)));
  EXPECT_TRUE(*vxr::is_segment_register(d.rc, d.op(1)));
  Decoded cr = decode("0f 22 c0");
  // is_segment_register passes the unknown-register error through instead of answering false.
  EXPECT_EQ(vxr::is_segment_register(cr.rc, cr.op(0)).error(), "registre cr0");

  EXPECT_EQ(vxr::signed_hex(0), "0x0");
  EXPECT_EQ(vxr::signed_hex(0x10), "0x10");
  EXPECT_EQ(vxr::signed_hex(-8), "-0x8");
  // LLONG_MIN cannot be negated in a long long, yet its magnitude is still printed as
  // 0x8000000000000000.
  EXPECT_EQ(vxr::signed_hex(LLONG_MIN), "-0x8000000000000000");
}

}  // namespace
