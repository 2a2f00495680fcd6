// Layout of generated functions and the branch forms between instructions.
#include <gtest/gtest.h>

#include <capstone/capstone.h>

#include "recomp.h"
#include "recomp_text.h"
#include "recomp_branch.h"
#include "recomp_translate.h"
#include "translate_fixture.h"

using vxr_test::function_lines;
using vxr_test::joined;
using vxr_test::make_recompiler;

namespace {

// Joins the function's lines into one string, each line ending in a newline as the expected texts
// show. Tests can then search for a run of several lines with find.
std::string translate(vxr::Recompiler& rc, std::uint32_t entry) {
  return joined(function_lines(rc, entry));
}

// Even a lone ret gets the whole frame: the fz declaration, a POLL, and a goto into the entry's
// label, then the instruction's comment and statement. ret adds 4 to R(4), the stack pointer.
TEST(TranslateFunction, SingleRetIsTheWholeLayout) {
  auto rc = make_recompiler("c3");
  EXPECT_EQ(function_lines(rc, 0x1000),
            (std::vector<std::string>{"void F_00001000(void) {", "    int fz = 0; (void)fz;", "    POLL();",
                                      "    goto L_00001000;", "L_00001000:", "    /* 00001000  ret  */",
                                      "    R(4) += 4u; return;", "}"}));
}

// The jne's displacement ff is -1, so its target is 0x1002 - 1 = 0x1001. inc eax (ff c0) then
// spans 0x1001-0x1002 and falls through to 0x1003.
TEST(TranslateFunction, FallThroughToAnAddressThatIsNotNextGetsAJumpAndALabel) {
  // jne into its own displacement byte: the decoded instructions overlap, so
  // every fall-through lands on an address that is not the next in order.
  //   1000 jne 0x1001 | 1001 inc eax | 1002 rol bl, 1 | 1003 ret | 1005 ret
  auto rc = make_recompiler("75 ff c0 c3 01 c3");
  // begin_function gives a FunctionState that function_lines fills in, so the labels it gathered
  // can be checked after the text is written.
  vxr::FunctionState fn = vxr::begin_function(rc, 0x1000);
  EXPECT_EQ(joined(function_lines(rc, fn)),
            "void F_00001000(void) {\n"
            "    int fz = 0; (void)fz;\n"
            "    POLL();\n"
            "    goto L_00001000;\n"
            "L_00001000:\n"
            "    /* 00001000  jne 0x1001 */\n"
            "    if (!cZF()) goto L_00001001;\n"
            "    goto L_00001002;\n"
            "L_00001001:\n"
            "    /* 00001001  inc eax */\n"
            "    {\n"
            "      uint32_t a = R(0); uint32_t c = cCF();\n"
            "      uint32_t r = (a + 1) & 0xffffffffu;\n"
            "      LF(LF_INC, 32, a, 0, r, c);\n"
            "      R(0) = (uint32_t)(r);\n"
            "    }\n"
            "    goto L_00001003;\n"
            "L_00001002:\n"
            "    /* 00001002  rol bl, 1 */\n"
            "    {\n"
            "      uint32_t n = (0x1u) & 31u;\n"
            "      uint32_t r = ROL8(BL_(3), n);\n"
            "      BL_(3) = (uint8_t)(r);\n"
            "    }\n"
            "    goto L_00001005;\n"
            "L_00001003:\n"
            "    /* 00001003  ret  */\n"
            "    R(4) += 4u; return;\n"
            "L_00001005:\n"
            "    /* 00001005  ret  */\n"
            "    R(4) += 4u; return;\n"
            "}\n");
  // Every decoded start address gets a label. 0x1004 has none because it lies inside rol bl, 1 (c0
  // c3 01 at 0x1002-0x1004), whose fall-through is 0x1005.
  EXPECT_EQ(fn.labels, (std::set<std::uint32_t>{0x1000, 0x1001, 0x1002, 0x1003, 0x1005}));
}

// je's displacement 02 gives 0x1002 + 2 = 0x1004. The nop and ret at 0x1002-0x1003 do not appear
// in this text, since they belong to F_00001002.
TEST(TranslateFunction, FallThroughIntoAnotherFunctionIsATailCall) {
  // 1000 je 0x1004 | 1002 is another function: the fall-through is not walked.
  auto rc = make_recompiler("74 02 90 c3 c3");
  // Listing 0x1002 as an entry is what turns the not-taken path into a call followed by return.
  rc.functions = {0x1000, 0x1002};
  EXPECT_EQ(translate(rc, 0x1000),
            "void F_00001000(void) {\n"
            "    int fz = 0; (void)fz;\n"
            "    POLL();\n"
            "    goto L_00001000;\n"
            "L_00001000:\n"
            "    /* 00001000  je 0x1004 */\n"
            "    if (cZF()) goto L_00001004;\n"
            "    { F_00001002(); return; }\n"
            "L_00001004:\n"
            "    /* 00001004  ret  */\n"
            "    R(4) += 4u; return;\n"
            "}\n");
}

TEST(TranslateFunction, UndecodableAddressIsABareTrapUnderItsLabel) {
  // 1000 je 0x1003 | 1002 ret | 1003 ff ff (no instruction)
  auto rc = make_recompiler("74 01 c3 ff ff");
  // For 0x1003 only the label and a bare TRAP are written, with no instruction comment, because
  // nothing was decoded there to show.
  const std::string text = translate(rc, 0x1000);
  EXPECT_NE(text.find("    R(4) += 4u; return;\nL_00001003:\n    TRAP(0x1003u); return;\n}\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("/* 00001003"), std::string::npos);
  EXPECT_EQ(rc.untranslated.at(0x1003), "instruction illisible");
}

TEST(TranslateFunction, UntranslatableInstructionTrapsWithItsTextAndIsReported) {
  auto rc = make_recompiler("0f c8 c3");  // bswap eax
  // A stale entry is seeded to show that translating the address replaces it with the new reason
  // rather than keeping the older one.
  rc.untranslated[0x1000] = "older entry";
  const std::string text = translate(rc, 0x1000);
  EXPECT_NE(text.find("    /* 00001000  bswap eax */\n    TRAP(0x1000u); return; /* bswap eax */\n"), std::string::npos)
      << text;
  EXPECT_EQ(rc.untranslated.at(0x1000), "bswap eax (instruction non gérée)");
}

TEST(TranslateFunction, AnInstructionFailingHalfWayLeavesOnlyItsTrap) {
  // 1000 add eax, dword ptr [ecx] | 1002 ret; the add's address is made
  // impossible after its first statements are under way.
  auto rc = make_recompiler("03 01 c3");
  // decode_at hands back the decoded instruction that the function writer reuses, so editing it
  // through const_cast makes the add's memory operand unformable in the translation below.
  auto* add = const_cast<vxr::DecodedInsn*>(vxr::decode_at(rc, 0x1000));
  add->operands[1].base = X86_REG_CR0;
  const std::string text = translate(rc, 0x1000);
  EXPECT_NE(text.find("    /* 00001000  add eax, dword ptr [ecx] */\n"
                      "    TRAP(0x1000u); return; /* add eax, dword ptr [ecx] */\n"
                      "    /* 00001002  ret  */\n"),
            std::string::npos)
      << text;
  // No piece of the add's block, which would start with uint32_t a, survives. The failed
  // instruction is replaced as a whole by its trap.
  EXPECT_EQ(text.find("uint32_t a"), std::string::npos) << text;
  EXPECT_EQ(rc.untranslated.at(0x1000), "add eax, dword ptr [ecx] (registre cr0)");
  // Translating the edited instruction alone gives the bare reason. The function writer prefixed
  // that reason with the instruction text in untranslated.
  EXPECT_EQ(vxr_test::translate_instruction(rc, *add, 0x1000).error(), "registre cr0");
}

TEST(TranslateFunction, OverriddenFunctionIsEmittedUnderTheOrigName) {
  // 1000 call 0x1006 | 1005 ret | 1006 ret
  auto rc = make_recompiler("e8 01 00 00 00 c3 c3");
  rc.functions = {0x1000, 0x1006};
  // An overridden entry is written under the _orig name, while its callers still call the plain
  // name.
  rc.overrides = {0x1006};
  EXPECT_EQ(function_lines(rc, 0x1006).front(), "void F_00001006_orig(void) {");
  const std::string caller = translate(rc, 0x1000);
  EXPECT_EQ(caller.find("void F_00001000(void) {"), 0u);
  EXPECT_NE(caller.find("    PUSH32(0x1005u); F_00001006();\n"), std::string::npos) << caller;
}

TEST(TranslateFunction, BranchesToTheOwnEntryAndToOtherEntries) {
  // 1000 nop | 1001 jmp 0x1000 (own entry, backward)
  // 1003 jmp 0x1006 (another entry, forward) | 1005 nop
  // 1006 jmp 0x1000 (another entry, backward) | 1008 jmp 0x1006 (own entry, backward)
  auto rc = make_recompiler("90 eb fd eb 01 90 eb f8 eb fc");
  rc.functions = {0x1000, 0x1006};
  const std::string first = translate(rc, 0x1000);
  // A backward jump to the function's own entry stays a goto but polls first. A jump to another
  // listed entry becomes a tail call in either direction.
  EXPECT_NE(first.find("    /* 00001001  jmp 0x1000 */\n    { POLL(); goto L_00001000; }\n"), std::string::npos)
      << first;
  const std::string second = translate(rc, 0x1006);
  EXPECT_NE(second.find("    /* 00001006  jmp 0x1000 */\n    { F_00001000(); return; }\n"), std::string::npos)
      << second;

  auto forward = make_recompiler("eb 01 90 c3");
  forward.functions = {0x1000, 0x1003};
  EXPECT_NE(translate(forward, 0x1000).find("    { F_00001003(); return; }\n"), std::string::npos);
  auto own = make_recompiler("90 eb fd");
  own.functions = {0x1000};
  // A state with only its entry set is enough for append_branch. A forward target inside the own
  // function comes out as a plain goto with no POLL.
  vxr::FunctionState at_jump;
  at_jump.entry = 0x1000;
  std::string branch;
  // WaitLoopSink writes into rc.wait_loops, where branches report the heads they judge to be wait
  // loops.
  vxr::WaitLoopSink waits(own.wait_loops);
  vxr::append_branch(own, waits, at_jump, 0x1001, 0x1002, branch);
  EXPECT_EQ(branch, "goto L_00001002;");
}

// A loop `nop; <body>; jcc head` at 0x1000 whose head is 0x1001; returns the
// statement of the closing jump and whether the head was reported.
struct LoopResult {
  // The statement line written for the closing jump, or empty if its comment line was not found.
  std::string jump;
  // Whether the run added the head 0x1001 to rc.wait_loops.
  bool reported;
};

LoopResult translate_loop(const std::string& body_hex, const std::string& jump_opcode,
                          std::set<std::uint32_t> listed = {}) {
  // The leading nop puts the loop head at 0x1001, one past the entry.
  std::vector<std::uint8_t> code = vxr_test::hex_bytes("90" + body_hex);
  const auto jump_at = static_cast<std::uint32_t>(vxr_test::kBase + code.size());
  // The short-jump displacement counts from the end of the two-byte jump. With code at 0x1000 and
  // body 49, jump_at is 0x1002, and back is 0x1001 - 0x1004 = -3, stored as the byte fd.
  const int back = 0x1001 - static_cast<int>(jump_at + 2);
  code.push_back(vxr_test::hex_bytes(jump_opcode)[0]);
  code.push_back(static_cast<std::uint8_t>(back));
  // The ret ends the not-taken path.
  code.push_back(0xc3);
  auto rc = make_recompiler(code);
  rc.listed_wait_loops = std::move(listed);
  const auto lines = function_lines(rc, 0x1000);
  LoopResult out{"", rc.wait_loops.contains(0x1001)};
  // The wanted statement is the line right after the jump's comment, which is found by its
  // eight-digit address.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].starts_with("    /* " + vxr::hex8(jump_at))) out.jump = lines[i + 1];
  }
  return out;
}

// Each copy is followed by a space, so the result can be joined with more hex.
std::string repeat(const std::string& hex, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += hex + " ";
  return out;
}

TEST(TranslateFunction, WaitLoopDetector) {
  const std::string cmp_mem = "80 3d 00 20 00 00 00";  // cmp byte ptr [0x2000], 0
  struct Case {
    const char* what;
    std::string body;
    const char* jump;
    bool wait;
  };
  // The cases show what counts as a wait loop: the body reads memory and tests or compares it, and
  // the loop has eight instructions at most, counting the jump. It has no store, call, add or load
  // into esp, and no loaded register that then addresses a load.
  const std::vector<Case> cases{
      {"byte load from a fixed address, test, jump", "a0 00 20 00 00 84 c0", "74", true},
      {"load through esi into eax", "8b 06 85 c0", "75", true},
      {"pointer chase: the loaded register addresses the load", "8b 36 85 f6", "75", false},
      {"al loaded, eax addresses", "8a 00 84 c0", "74", false},
      {"seven compares and the jump: 8 instructions", repeat(cmp_mem, 7), "75", true},
      {"eight compares and the jump: 9 instructions", repeat(cmp_mem, 8), "75", false},
      {"no memory operand", "39 c8", "75", false},
      {"decrement and jump", "49", "75", false},
      {"store to memory", "c6 05 00 20 00 00 01" + cmp_mem, "75", false},
      {"add", "03 05 00 20 00 00", "75", false},
      {"call", "ff d0" + cmp_mem, "75", false},
      {"load into esp", "8b 25 00 20 00 00" + cmp_mem, "75", false},
      {"unconditional jump back", cmp_mem + "74 02", "eb", true},
  };
  for (const Case& c : cases) {
    const LoopResult r = translate_loop(c.body, c.jump);
    // The closing jump must end with WAIT_LOOP for a wait loop and with POLL otherwise. The head
    // must be reported exactly when it is a wait loop.
    const std::string tail = "{ " + std::string(c.wait ? "WAIT_LOOP" : "POLL") + "(); goto L_00001001; }";
    EXPECT_TRUE(r.jump.ends_with(tail)) << c.what << ": " << r.jump;
    EXPECT_EQ(r.reported, c.wait) << c.what;
  }
}

TEST(TranslateFunction, ListedWaitLoopIsAWaitLoopWhateverItsBody) {
  // dec ecx; jne is not a wait loop by its body (see the decrement case), but listing its head
  // 0x1001 makes it one.
  const LoopResult r = translate_loop("49", "75", {0x1001});
  EXPECT_EQ(r.jump, "    if (!cZF()) { WAIT_LOOP(); goto L_00001001; }");
  EXPECT_TRUE(r.reported);
}

TEST(TranslateFunction, RegisterFamilies) {
  const std::vector<std::pair<const char*, const char*>> cases{
      {"eax", "ax"}, {"ax", "ax"}, {"al", "ax"},  {"ah", "ax"}, {"EDX", "dx"}, {"bl", "bx"},
      {"esi", "si"}, {"si", "si"}, {"esp", "sp"}, {"ebp", "bp"}, {"es", "es"}, {"cr0", "cr0"},
  };
  // Each name maps to its 16-bit register, in any letter case. Segment and control registers map
  // to themselves.
  for (const auto& [name, family] : cases) EXPECT_EQ(vxr::register_family(name), family) << name;
}

}  // namespace
