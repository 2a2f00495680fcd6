// Whole programs compiled by gcc for the game's machine run to their exit
// in unicorn and as recompiled C: same text output, exit code, registers at
// the exit and memory of every object.
#include <gtest/gtest.h>

#include <iostream>

#include "diff_harness.h"
#include "le.h"

namespace vxr::diff {
namespace {

namespace fs = std::filesystem;

struct Program {
  const char* name;
  fs::path exe;
  std::vector<std::string> expected_lines;  // the program's own proof of work
  // A known divergence: the recompiled run traps, for this reason.
  const char* expected_trap = nullptr;
};

std::vector<Program> programs() {
  const fs::path p = VXR_DIFF_PROGRAMS_DIR, game = VXR_FIXTURE_GAME_DIR, cases = VXR_FIXTURE_CASES_DIR;
  return {
      {"sort", p / "sort.EXE", {"sorted\n"}},
      {"checksum", p / "checksum.EXE", {"crc of text 414fa339\n"}},
      {"interp", p / "interp.EXE", {"primes 430\n", "fib 102334155\n", "gcd 777\n"}},
      {"fixture_pellam", game / "PELLAM.EXE", {}},
      {"fixture_intro", game / "INTRO.EXE", {}},
      {"fixture_sorter", cases / "sorter.EXE", {},
       "built for gcc's default i686 target, it holds cmovl and bt, which the translator leaves untranslated "
       "(instruction non gérée): the recompiled program traps at the first one it reaches"},
      {"fixture_interp", cases / "interp.EXE", {}},
  };
}

class DiffPrograms : public ::testing::TestWithParam<Program> {};

TEST_P(DiffPrograms, RunToTheSameEndOnBothSides) {
  const Program& prog = GetParam();
  auto image = load_le(prog.exe);
  ASSERT_TRUE(image) << image.error();
  for (const auto& o : image->objects)
    ASSERT_LE(static_cast<std::uint64_t>(o.base) + o.data.size(), kMemSize) << "object outside the guest memory";

  fs::path work = fs::path(VXR_TEST_TMP) / "diff_programs" / prog.name;
  fs::create_directories(work);
  std::string error;
  auto rec = Recompiled::build(*image, "prog", work, error);
  ASSERT_TRUE(rec) << error;
  ASSERT_TRUE(rec->init(*image));
  if (prog.expected_trap) {
    // Expected failure: the run must still end in a trap, else drop the entry.
    std::string out;
    MachineState r = rec->run_program(image->entry, image->initial_esp, out);
    EXPECT_EQ(r.end, "trap") << "runs through now; drop its known divergence";
    EXPECT_EQ(rec->report().find("instructions non traduites : 0"), std::string::npos);
    std::cout << "expected failure, " << prog.name << ": " << prog.expected_trap << "\n";
    rec.reset();
    if (!HasFailure()) fs::remove_all(work);
    return;
  }
  EXPECT_NE(rec->report().find("instructions non traduites : 0"), std::string::npos) << rec->report();

  Emulator emu;
  ASSERT_TRUE(emu.ok());
  emu.load(*image);

  std::string out_rec, out_emu;
  MachineState r = rec->run_program(image->entry, image->initial_esp, out_rec);
  MachineState e = emu.run_program(image->entry, image->initial_esp, out_emu, 300'000'000ull);
  std::cout << prog.name << ": " << e.end << ", " << out_emu.size() << " bytes of output\n";

  EXPECT_EQ(e.end.rfind("exit ", 0), 0u) << "unicorn did not reach the exit: " << describe(e);
  EXPECT_EQ(r.end, e.end);
  EXPECT_EQ(out_rec, out_emu);
  for (const auto& l : prog.expected_lines) EXPECT_NE(out_emu.find(l), std::string::npos) << l << " in\n" << out_emu;
  static const char* names[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.regs[i], e.regs[i]) << names[i];
  for (const auto& o : image->objects) {
    auto a = emu.memory(o.base, static_cast<std::uint32_t>(o.data.size()));
    auto b = rec->memory(o.base, static_cast<std::uint32_t>(o.data.size()));
    if (a != b) {
      std::size_t i = 0;
      while (a[i] == b[i]) ++i;
      ADD_FAILURE() << "memory differs first at 0x" << std::hex << o.base + i << ": unicorn 0x" << int(a[i])
                    << ", recompiled 0x" << int(b[i]);
    }
  }
  rec.reset();
  // The generated files stay for a look when something failed.
  if (!HasFailure()) fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Programs, DiffPrograms, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vxr::diff
