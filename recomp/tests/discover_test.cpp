// Decoding, successors, jump tables and function discovery, on the nasm
// cases (through the whole LE path) and on small images built in memory.
#include <gtest/gtest.h>

#include "recomp.h"
#include "recomp_text.h"
#include "spine_support.h"

namespace {

using vxr::Recompiler;

Recompiler load_case(const std::string& name) {
  auto rc = vxr::create_recompiler(spine::cases_dir() / (name + ".EXE"));
  EXPECT_TRUE(rc.ok()) << rc.error();
  return std::move(*rc);
}

std::vector<std::uint8_t> hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// Code at 0x1000 (executable, exactly its size) and 64 bytes of data at
// 0x8000; fixups are set by the test.
Recompiler in_memory(const std::string& code_hex) {
  vxr::LeImage img;
  vxr::LeObject code;
  code.data = hex(code_hex);
  code.base = 0x1000;
  code.size = static_cast<std::uint32_t>(code.data.size());
  code.flags = 0x2005;
  vxr::LeObject data;
  data.data.assign(64, 0);
  data.base = 0x8000;
  data.size = 64;
  data.flags = 0x2003;
  img.objects = {code, data};
  img.entry = 0x1000;
  auto rc = vxr::create_recompiler(std::move(img));
  EXPECT_TRUE(rc.ok()) << rc.error();
  return std::move(*rc);
}

std::set<std::uint32_t> sorted(const std::unordered_set<std::uint32_t>& s) { return {s.begin(), s.end()}; }

TEST(Discovery, FindsEveryFunctionOfTheHandWrittenCases) {
  Recompiler rc = load_case("discover");
  const auto sym = spine::read_map(spine::cases_dir() / "discover.map");
  vxr::discover_functions(rc);

  std::set<std::uint32_t> expected;
  for (const char* n : {"_start", "f_direct", "f_indexed_table", "f_reg_table", "f_unresolved", "f_wait",
                        "f_bad_branch", "f_bad_branch2", "f_far", "f_far_imm", "f_loop_back", "ptr_only_fn"})
    expected.insert(sym.at(n));
  // Not functions: the jump-table targets (entries only in the first pass),
  // the call into data, the bytes after the far jumps.
  EXPECT_EQ(sorted(rc.functions), expected);

  const auto jmp_a = sym.at("f_indexed_table") + 5;
  const auto jmp_b = sym.at("f_reg_table") + 5;
  ASSERT_EQ(rc.jump_tables.size(), 2u);
  EXPECT_EQ(rc.jump_tables.at(jmp_a), (std::vector<std::uint32_t>{sym.at("f_indexed_table.c0"),
                                                                  sym.at("f_indexed_table.c1"),
                                                                  sym.at("f_indexed_table.c2")}));
  EXPECT_EQ(rc.jump_tables.at(jmp_b), (std::vector<std::uint32_t>{sym.at("f_reg_table.d0"), sym.at("f_reg_table.d1")}));
  const auto a = sym.at("table_a"), b = sym.at("table_b");
  EXPECT_EQ(sorted(rc.jump_table_slots), (std::set<std::uint32_t>{a, a + 4, a + 8, b, b + 4}));

  EXPECT_EQ(rc.unresolved_jumps,
            (std::map<std::uint32_t, std::string>{{sym.at("f_unresolved") + 5, "jmp eax"},
                                                  {sym.at("f_far"), "ljmp [" + vxr::hex_prefixed(sym.at("farptr")) + "]"},
                                                  {sym.at("f_far_imm"), "ljmp 8:0x1234"}}));
  // The undecodable bytes, reached by two walks, are one entry; nothing
  // after a far jump was walked into.
  EXPECT_EQ(rc.untranslated,
            (std::map<std::uint32_t, std::string>{{sym.at("bad_bytes"), "instruction illisible"}}));
  ASSERT_TRUE(rc.decode_cache.count(sym.at("bad_bytes")));
  EXPECT_EQ(rc.decode_cache.at(sym.at("bad_bytes")), nullptr);
}

TEST(Discovery, TablesAboveTwoGigabytesAndTablesReadingOnIntoTheNext) {
  {
    Recompiler rc = load_case("hightable");
    const auto sym = spine::read_map(spine::cases_dir() / "hightable.map");
    ASSERT_GE(sym.at("high_indexed"), 0x80000000u);
    vxr::discover_functions(rc);
    EXPECT_EQ(rc.jump_tables.at(sym.at("_start") + 5),
              (std::vector<std::uint32_t>{sym.at("_start.a0"), sym.at("_start.a1")}));
    EXPECT_EQ(rc.jump_tables.at(sym.at("_start.a0")),
              (std::vector<std::uint32_t>{sym.at("_start.b0"), sym.at("_start.b1")}));
    EXPECT_TRUE(rc.unresolved_jumps.empty());
    EXPECT_EQ(sorted(rc.functions), (std::set<std::uint32_t>{sym.at("_start")}));
  }
  {
    Recompiler rc = load_case("adjacent");
    const auto sym = spine::read_map(spine::cases_dir() / "adjacent.map");
    vxr::discover_functions(rc);
    EXPECT_EQ(rc.jump_tables.at(sym.at("_start")),
              (std::vector<std::uint32_t>{sym.at("_start.t0"), sym.at("_start.t1"), sym.at("_start.u0"),
                                          sym.at("_start.u1")}));
    EXPECT_EQ(rc.jump_tables.at(sym.at("_start.t0")),
              (std::vector<std::uint32_t>{sym.at("_start.u0"), sym.at("_start.u1")}));
  }
}

TEST(Successors, ByInstructionKind) {
  const struct {
    const char* code;  // at 0x1000
    std::vector<std::uint32_t> targets;
    std::vector<std::uint32_t> calls;
    bool falls_through;
  } cases[] = {
      {"eb 10", {0x1012}, {}, false},                         // jmp short
      {"e9 fb 0f 00 00", {0x2000}, {}, false},                // jmp near
      {"74 02", {0x1004, 0x1002}, {}, false},                 // je
      {"0f 8f fa ff ff ff", {0x1000, 0x1006}, {}, false},     // jg near, backwards
      {"e2 fe", {0x1000, 0x1002}, {}, false},                 // loop
      {"e3 00", {0x1002, 0x1002}, {}, false},                 // jecxz
      {"67 e3 00", {0x1003, 0x1003}, {}, false},              // jcxz
      {"e1 fe", {0x1000, 0x1002}, {}, false},                 // loope
      {"e0 fe", {0x1000, 0x1002}, {}, false},                 // loopne
      {"e8 fb ff 00 00", {}, {0x11000}, true},                // call
      {"ff d0", {}, {}, true},                                // call eax
      {"9a 00 00 00 00 08 00", {}, {}, true},                 // lcall 8:0
      {"ff 1d 00 80 00 00", {}, {}, true},                    // lcall [0x8000]
      {"ea 00 00 00 00 08 00", {}, {}, false},                // ljmp 8:0
      {"ff 2d 00 80 00 00", {}, {}, false},                   // ljmp [0x8000]
      {"c3", {}, {}, false},                                  // ret
      {"c2 04 00", {}, {}, false},                            // ret 4
      {"cb", {}, {}, false},                                  // retf
      {"cf", {}, {}, false},                                  // iretd
      {"66 cf", {}, {}, false},                               // iret
      {"f4", {}, {}, false},                                  // hlt
      {"cd 21", {}, {}, true},                                // int 0x21
      {"f3 a4", {}, {}, true},                                // rep movsb
      {"90", {}, {}, true},                                   // nop
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Recompiler rc = in_memory(c.code);
    const auto insn = vxr::decode_at(rc, 0x1000);
    ASSERT_NE(insn, nullptr);
    const auto s = vxr::instruction_successors(rc, *insn);
    EXPECT_EQ(s.targets, c.targets);
    EXPECT_EQ(s.calls, c.calls);
    EXPECT_EQ(s.falls_through, c.falls_through);
  }
}

TEST(Successors, JumpTableFormsAndUnresolvedJumps) {
  const struct {
    const char* code;
    bool table;
    const char* text;  // of the unresolved jump
  } cases[] = {
      {"ff 24 85 00 80 00 00", true, ""},                             // jmp [eax*4 + 0x8000]
      {"ff a0 00 80 00 00", true, ""},                                // jmp [eax + 0x8000]
      {"ff 24 85 04 80 00 00", false, "jmp dword ptr [eax*4 + 0x8004]"},  // first slot not a fixup
      {"ff 24 45 00 80 00 00", false, "jmp dword ptr [eax*2 + 0x8000]"},  // scale 2
      {"ff 24 08", false, "jmp dword ptr [eax + ecx]"},               // base and index
      {"ff 20", false, "jmp dword ptr [eax]"},                        // no displacement
      {"ff 25 00 80 00 00", false, "jmp dword ptr [0x8000]"},         // no register at all
      {"ff e0", false, "jmp eax"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Recompiler rc = in_memory(std::string(c.code) + " c3 c3");
    const std::uint32_t size = static_cast<std::uint32_t>(hex(c.code).size());
    // Slots at 0x8000 and 0x8004 into the code, 0x8008 into data.
    rc.image.fixups = {{0x8000, 0x1000 + size}, {0x8008, 0x8000}, {0x800c, 0x1000 + size + 1}};
    rc.image.fixups[0x8004] = 0x1000 + size + 1;
    if (std::string(c.text).find("0x8004") != std::string::npos) rc.image.fixups.erase(0x8004);
    const auto insn = vxr::decode_at(rc, 0x1000);
    ASSERT_NE(insn, nullptr);
    const auto s = vxr::instruction_successors(rc, *insn);
    EXPECT_FALSE(s.falls_through);
    if (c.table) {
      const std::vector<std::uint32_t> t = {0x1000 + size, 0x1000 + size + 1};
      EXPECT_EQ(s.targets, t);
      EXPECT_EQ(rc.jump_tables.at(0x1000), t);
      EXPECT_EQ(sorted(rc.jump_table_slots), (std::set<std::uint32_t>{0x8000, 0x8004}));
      EXPECT_TRUE(rc.unresolved_jumps.empty());
    } else {
      EXPECT_TRUE(s.targets.empty());
      EXPECT_EQ(rc.unresolved_jumps.at(0x1000), c.text);
      EXPECT_TRUE(rc.jump_tables.empty());
    }
  }
}

TEST(Explore, TranslationModeStopsAtOtherFunctionsButFollowsItsOwnEntry) {
  // 0x1000: dec ecx; jnz 0x1000; jmp 0x1006 / 0x1006: ret
  Recompiler rc = in_memory("49 75 fd eb 01 90 c3");
  rc.functions = {0x1000, 0x1006};
  const auto t = vxr::explore_function(rc, 0x1000, true);
  // The entry is followed; a conditional's fall-through is a reached target.
  EXPECT_EQ(t.reached, (std::set<std::uint32_t>{0x1000, 0x1003}));
  std::set<std::uint32_t> insns;
  for (const auto& [a, i] : t.insns) insns.insert(a);
  EXPECT_EQ(insns, (std::set<std::uint32_t>{0x1000, 0x1001, 0x1003}));

  const auto d = vxr::explore_function(rc, 0x1000, false);
  EXPECT_EQ(d.reached, (std::set<std::uint32_t>{0x1000, 0x1003, 0x1006}));
  EXPECT_TRUE(d.insns.count(0x1006));
  EXPECT_FALSE(d.insns.count(0x1005));  // the byte skipped by the jump
}

TEST(Explore, DecodesEachAddressOnceAndRemembersFailures) {
  // call 0x100a and jz 0x100a, both past the end of the code; ret
  Recompiler rc = in_memory("e8 05 00 00 00 74 03 c3");
  const auto first = vxr::explore_function(rc, 0x1000, false);
  EXPECT_EQ(first.calls, (std::set<std::uint32_t>{0x100a}));
  EXPECT_EQ(rc.untranslated, (std::map<std::uint32_t, std::string>{{0x100a, "instruction illisible"}}));
  const auto cached = rc.decode_cache;
  const auto insn = rc.decode_cache.at(0x1000);
  vxr::explore_function(rc, 0x1000, true);
  vxr::discover_functions(rc);
  EXPECT_EQ(rc.decode_cache.size(), cached.size());
  EXPECT_EQ(rc.decode_cache.at(0x1000), insn);  // the same shared instruction
  // The call target outside the code is no function.
  EXPECT_EQ(sorted(rc.functions), (std::set<std::uint32_t>{0x1000}));
  // The last byte of the code decodes from a zero-padded window.
  EXPECT_NE(vxr::decode_at(rc, 0x1007), nullptr);
  EXPECT_EQ(vxr::decode_at(rc, 0x8000), nullptr);  // data
}

TEST(Explore, FixupEntriesSkipSlotsAndNonCodeTargets) {
  Recompiler rc = in_memory("c3 c3 c3 c3");
  rc.image.fixups = {{0x8000, 0x1001}, {0x8004, 0x1002}, {0x8008, 0x8000}, {0x800c, 0x1004}, {0x8010, 0x1002}};
  rc.jump_table_slots = {0x8004};
  // 0x1002 stays: its second fixup is not a slot.
  EXPECT_EQ(sorted(vxr::fixup_function_entries(rc)), (std::set<std::uint32_t>{0x1001, 0x1002}));
  rc.jump_table_slots.insert(0x8010);
  EXPECT_EQ(sorted(vxr::fixup_function_entries(rc)), (std::set<std::uint32_t>{0x1001}));
}

}  // namespace
