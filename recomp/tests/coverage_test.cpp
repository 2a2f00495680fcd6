// An independent check of discovery: unicorn runs each compiled program
// from its entry; every instruction it executes must belong to a discovered
// function, and every call it makes must land on a discovered entry.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <set>

#include "recomp.h"
#include "spine_support.h"

namespace {

namespace fs = std::filesystem;

// Result of one unicorn run: the two hooks fill it while the program runs, and check_program reads
// it afterwards. `executed` holds every address the code hook saw. `call_targets` holds each
// address reached right after a call instruction. `exit_code` stays -1 unless the program exits
// through INT 21h AH=4Ch.
struct Trace {
  std::set<std::uint32_t> executed;
  std::set<std::uint32_t> call_targets;
  std::string output;
  int exit_code = -1;
  std::string failure;
  // Set while running.
  const vxr::Recompiler* rc = nullptr;
  // Set by on_code when the instruction just hooked decodes as a call, so that the next hooked
  // address is recorded as the callee's entry.
  bool after_call = false;
};

void on_code(uc_engine*, std::uint64_t address, std::uint32_t, void* user) {
  auto* t = static_cast<Trace*>(user);
  const auto a = static_cast<std::uint32_t>(address);
  t->executed.insert(a);
  if (t->after_call) t->call_targets.insert(a);
  // Discovery decoded every instruction it walked; one it did not decode
  // shows up as uncovered anyway.
  const auto it = t->rc->decode_cache.find(a);
  // Counts as a call only when discovery holds a non-null decoded instruction for this address;
  // any other instruction clears after_call.
  const bool is_call = it != t->rc->decode_cache.end() && it->second && it->second->mnemonic == "call";
  t->after_call = is_call;
}

void on_interrupt(uc_engine* uc, std::uint32_t intno, void* user) {
  auto* t = static_cast<Trace*>(user);
  std::uint32_t eax = 0, ecx = 0, edx = 0;
  uc_reg_read(uc, UC_X86_REG_EAX, &eax);
  uc_reg_read(uc, UC_X86_REG_ECX, &ecx);
  uc_reg_read(uc, UC_X86_REG_EDX, &edx);
  const unsigned ah = (eax >> 8) & 0xff;
  // INT 21h AH=40h is a write: it appends ECX bytes read from EDX to the output and returns the
  // count in EAX. The 1 MiB bound keeps a wild ECX from allocating a huge buffer.
  if (intno == 0x21 && ah == 0x40 && ecx < (1u << 20)) {
    std::string buf(ecx, '\0');
    uc_mem_read(uc, edx, buf.data(), ecx);
    t->output += buf;
    uc_reg_write(uc, UC_X86_REG_EAX, &ecx);
    return;
  }
  // AH=4Ch gives the exit code in AL; any other interrupt is recorded as a failure. Both paths
  // stop the emulation.
  if (intno == 0x21 && ah == 0x4c) {
    t->exit_code = static_cast<int>(eax & 0xff);
  } else {
    t->failure = "unexpected interrupt " + std::to_string(intno) + " with eax " + std::to_string(eax);
  }
  uc_emu_stop(uc);
}

Trace run_in_unicorn(const vxr::Recompiler& rc) {
  Trace t;
  t.rc = &rc;
  uc_engine* uc = nullptr;
  if (uc_open(UC_ARCH_X86, UC_MODE_32, &uc) != UC_ERR_OK) {
    t.failure = "uc_open";
    return t;
  }
  for (const auto& o : rc.image.objects) {
    // Maps the larger of the stored bytes and the object's size, so a zero-filled tail is backed
    // by memory too.
    const std::uint64_t extent = std::max<std::uint64_t>(o.data.size(), o.size);
    const std::uint64_t start = o.base & ~0xfffull;
    // Rounds out to 4 KiB pages, as uc_mem_map requires; for example, base 0x10234 with extent
    // 0x100 maps 0x10000..0x11000.
    const std::uint64_t end = (o.base + extent + 0xfff) & ~0xfffull;
    if (end > start) uc_mem_map(uc, start, end - start, UC_PROT_ALL);
    uc_mem_write(uc, o.base, o.data.data(), o.data.size());
  }
  std::uint32_t esp = rc.image.initial_esp;
  uc_reg_write(uc, UC_X86_REG_ESP, &esp);
  uc_hook code_hook, intr_hook;
  // In unicorn, begin 1 with end 0 means the hook fires at every address.
  uc_hook_add(uc, &code_hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), &t, 1, 0);
  uc_hook_add(uc, &intr_hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), &t, 1, 0);
  // Runs from the image entry with no real stop address, capped at 20 million instructions.
  const uc_err err = uc_emu_start(uc, rc.image.entry, 0xffffffffull, 0, 20'000'000);
  // Keeps a message already set by the interrupt hook rather than overwriting it with unicorn's
  // error.
  if (err != UC_ERR_OK && t.failure.empty()) t.failure = uc_strerror(err);
  uc_close(uc);
  return t;
}

void check_program(const fs::path& exe, int exit_code, const std::string& output_part) {
  SCOPED_TRACE(exe.string());
  auto rc = vxr::create_recompiler(exe);
  ASSERT_TRUE(rc.ok()) << rc.error();
  vxr::discover_functions(*rc);

  std::set<std::uint32_t> covered;
  // Covered addresses are those of every decoded instruction in each discovered function, as
  // explore_function walks it.
  for (std::uint32_t f : rc->functions)
    for (const auto& [a, insn] : vxr::explore_function(*rc, f, false).insns)
      if (insn) covered.insert(a);

  const Trace t = run_in_unicorn(*rc);
  ASSERT_EQ(t.failure, "");
  EXPECT_EQ(t.exit_code, exit_code);
  EXPECT_NE(t.output.find(output_part), std::string::npos) << t.output;
  // Requires more than 50 distinct addresses, so a run that stops almost at once cannot pass
  // without checking anything.
  EXPECT_GT(t.executed.size(), 50u);
  for (std::uint32_t a : t.executed) EXPECT_TRUE(covered.count(a)) << "executed but not discovered: " << std::hex << a;
  for (std::uint32_t a : t.call_targets) EXPECT_TRUE(rc->functions.count(a)) << "called but no function: " << std::hex << a;
  // Requires at least one call, so the call-target check is never vacuous.
  EXPECT_FALSE(t.call_targets.empty());
}

TEST(Coverage, CompiledProgramsRunOnlyDiscoveredCode) {
  check_program(spine::cases_dir() / "interp.EXE", 3, "55 49 111 5 4 3 2 1");
  check_program(spine::cases_dir() / "sorter.EXE", 5, "Oss cave la le le phare quai taverne une\n");
}

TEST(Coverage, FixtureGameRunsOnlyDiscoveredCode) {
  check_program(fs::path(VXR_FIXTURE_GAME_DIR) / "PELLAM.EXE", 7, "Oss Pellam in Vexwold (fixture)\n");
  check_program(fs::path(VXR_FIXTURE_GAME_DIR) / "INTRO.EXE", 0, "Oss descend sur le quai.\n");
}

}  // namespace
