// The runtime's host interface and the ways a run ends, on functions
// written in the generated style (diff_runtime_cases.c).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "rt_host.h"

extern "C" {
// These are defined in C in diff_runtime_cases.c, so C linkage keeps their names unmangled for the
// linker.
void T_exit_with_text(void);
void T_stack_order(void);
void T_popfd_direction(void);
void T_trap(void);
void T_indirect_nowhere(void);
void T_callee(void);
void T_indirect_known(void);
void T_bad_memory(void);
void T_divide_by_zero(void);
void T_endless(void);
void T_flags_kept(void);
void T_wait_for_host(void);
void T_fprem(void);
void T_fprem1(void);
}

namespace {

// The guest memory from rt_init is 0x100000 bytes, so kEsp leaves stack room inside it; rt_call's
// return address lands just below, at kEsp - 4.
constexpr std::uint32_t kEsp = 0x80000;
constexpr std::uint32_t kRet = 0xdead0;

class Runtime : public ::testing::Test {
 protected:
  // Each test starts from new guest memory, empty function tables and ESP at kEsp; only the
  // runaway-loop test sets a nonzero poll budget.
  void SetUp() override {
    ASSERT_EQ(rt_init(0x100000), 0);
    rt_clear_fn_tables();
    rt_set_stack(kEsp);
    rt_set_poll_budget(0);
  }
  // The sink is cleared before shutdown so no later run writes into a finished test's string.
  void TearDown() override {
    rt_set_output(nullptr, nullptr);
    rt_shutdown();
  }
};

// Each write is appended as "handle:text"; handle 1 writing "hi" gives "1:hi".
void collect(void* user, int handle, const char* data, size_t size) {
  static_cast<std::string*>(user)->append(std::to_string(handle) + ":" + std::string(data, size));
}

TEST_F(Runtime, ExitEndsTheRunWithItsCodeAfterTheTextReachedTheSink) {
  std::string out;
  rt_set_output(collect, &out);
  // The function writes 2 bytes from 0x2000 to handle 1 (AH = 0x40), then exits with AX = 0x4c07,
  // so the code is 7 and its closing TRAP is never reached.
  RtOutcome o = rt_call(T_exit_with_text, kRet);
  EXPECT_EQ(o.stop, RT_EXITED);
  EXPECT_EQ(o.exit_code, 7);
  EXPECT_EQ(out, "1:hi");
  EXPECT_EQ(rt_get_reg(6), 0x4000u);  // the write kept EAX
}

TEST_F(Runtime, PushAndPopOfEspFollowTheProcessor) {
  // At entry ESP is kEsp - 4, so push esp stores kEsp - 4, and adding 0x20 and then 4 undoes the
  // lea of -0x20 and the return.
  RtOutcome o = rt_call(T_stack_order, kRet);
  ASSERT_EQ(o.stop, RT_RETURNED) << o.message;
  EXPECT_EQ(rt_get_reg(0), kEsp - 4);  // push esp pushed ESP as it was before the push
  EXPECT_EQ(rt_get_reg(4), kEsp);      // pop esp took the popped value, ret found the return address
}

TEST_F(Runtime, PopfdRestoresTheDirectionFlag) {
  RtOutcome o = rt_call(T_popfd_direction, kRet);
  ASSERT_EQ(o.stop, RT_RETURNED) << o.message;
  // EBX copied cpu.df right after popfd, so 1 shows that the 0x400 bit of the pushed 0x4d5 set DF.
  EXPECT_EQ(rt_get_reg(3), 1u);
  EXPECT_EQ(rt_get_reg(2) & 0xfd7u, 0x4d7u);  // bit 1 always set, DF and the status bits back
  EXPECT_EQ(rt_get_eflags() & 0x400u, 0u);    // cld afterwards
}

TEST_F(Runtime, EveryWayOutIsReportedWithItsAddress) {
  struct Row {
    const char* name;
    RtFn fn;
    RtStop stop;
    std::uint32_t detail;
    std::uint32_t address;
  };
  const Row rows[] = {
      {"trap", T_trap, RT_TRAPPED, 0, 0x1234},
      {"indirect call to no function", T_indirect_nowhere, RT_FAULTED, RT_FAULT_INDIRECT, 0x5555},
      {"memory outside the guest", T_bad_memory, RT_FAULTED, RT_FAULT_MEMORY, 0},
      {"divide by zero", T_divide_by_zero, RT_FAULTED, RT_FAULT_DIVIDE, 0x1600},
  };
  for (const Row& row : rows) {
    // Each row restarts from the same ESP and sets EAX to 0x5555, the target of the indirect call,
    // which no table holds.
    rt_set_stack(kEsp);
    rt_set_reg(0, 0x5555);
    RtOutcome o = rt_call(row.fn, kRet);
    EXPECT_EQ(o.stop, row.stop) << row.name << ": " << o.message;
    if (row.stop == RT_FAULTED) {
      EXPECT_EQ(o.detail, row.detail) << row.name;
    }
    EXPECT_EQ(o.address, row.address) << row.name;
  }
}

TEST_F(Runtime, IndirectCallsFindTheFunctionThroughTheTable) {
  const FnEntry table[] = {{0x3000, T_callee}, {0x1000, T_exit_with_text}};
  ASSERT_EQ(rt_add_fn_table(table, 2), 0);
  EXPECT_EQ(rt_lookup_fn(0x3000), T_callee);
  EXPECT_EQ(rt_lookup_fn(0x3001), nullptr);
  // ECX names 0x3000, so the call reaches T_callee and EAX goes from 41 to 42; both functions add
  // 4 to ESP, which returns it to kEsp.
  rt_set_reg(1, 0x3000);
  rt_set_reg(0, 41);
  RtOutcome o = rt_call(T_indirect_known, kRet);
  ASSERT_EQ(o.stop, RT_RETURNED) << o.message;
  EXPECT_EQ(rt_get_reg(0), 42u);
  EXPECT_EQ(rt_get_reg(4), kEsp);
}

TEST_F(Runtime, ThePollBudgetEndsARunawayLoop) {
  // T_endless polls on every pass, so a budget of 1000 ends it with RT_STOPPED.
  rt_set_poll_budget(1000);
  RtOutcome o = rt_call(T_endless, kRet);
  EXPECT_EQ(o.stop, RT_STOPPED);
}

TEST_F(Runtime, AWaitLoopGivesTheHostItsTurnUntilTheMemoryChanges) {
  struct Host {
    int calls = 0;
  } host;
  // The fifth hook call writes 9 at guest byte 0x3000, which ends the loop with AL = 9.
  rt_set_poll_hook(
      [](void* user) {
        auto* h = static_cast<Host*>(user);
        if (++h->calls == 5) rt_mem()[0x3000] = 9;
      },
      &host);
  RtOutcome o = rt_call(T_wait_for_host, kRet);
  rt_set_poll_hook(nullptr, nullptr);
  ASSERT_EQ(o.stop, RT_RETURNED) << o.message;
  EXPECT_EQ(host.calls, 5);
  EXPECT_EQ(rt_get_reg(0) & 0xffu, 9u);
}

TEST_F(Runtime, EmptyRepeatsAndZeroShiftsKeepTheFlags) {
  // cmp 5, 5 gives 0, which sets ZF (0x40) and PF (0x04, even parity); rep stosd with ECX = 0 and
  // a shift by 0 must leave exactly 0x44.
  rt_set_reg(0, 5);
  RtOutcome o = rt_call(T_flags_kept, kRet);
  ASSERT_EQ(o.stop, RT_RETURNED) << o.message;
  std::uint32_t f = rt_get_reg(5);
  EXPECT_EQ(f & 0x8d5u, 0x44u);  // ZF and PF of 5 - 5, nothing else
}

// The processor decides: the host's own fprem/fprem1, repeated until
// complete, against the runtime's routines on the same 80-bit operands.
TEST_F(Runtime, PartialRemaindersMatchTheProcessor) {
  // The fixed seed repeats the same 300 operand pairs on every run.
  std::mt19937 rng(17);
  for (int i = 0; i < 300; ++i) {
    long double x = static_cast<long double>(static_cast<std::int32_t>(rng())) / (1 + rng() % 1000);
    long double y = static_cast<long double>(static_cast<std::int32_t>(rng())) / (1 + rng() % 1000);
    // Every tenth x is scaled by 1e6, so the quotient is large and the host's fprem needs several
    // passes, each ending with C2 (0x400) set.
    if (i % 10 == 0) x *= 1e6L;
    // A zero divisor is skipped, since there is no remainder by zero.
    if (y == 0) continue;
    for (int ieee = 0; ieee < 2; ++ieee) {
      long double want = 0;
      std::uint16_t sw = 0;
      if (ieee)
        __asm__("1: fprem1\n fnstsw %%ax\n test $0x400, %%ax\n jnz 1b" : "=t"(want), "=a"(sw) : "0"(x), "u"(y));
      else
        __asm__("1: fprem\n fnstsw %%ax\n test $0x400, %%ax\n jnz 1b" : "=t"(want), "=a"(sw) : "0"(x), "u"(y));
      // x is placed at 0x4000 and y at 0x4010; remainder_case loads y first, so ST0 = x and ST1 =
      // y, as in the asm; 10 bytes is the 80-bit format.
      std::memcpy(rt_mem() + 0x4000, &x, 10);
      std::memcpy(rt_mem() + 0x4010, &y, 10);
      rt_set_stack(kEsp);
      RtOutcome o = rt_call(ieee ? T_fprem1 : T_fprem, kRet);
      ASSERT_EQ(o.stop, RT_RETURNED) << o.message;
      long double got = 0;
      std::memcpy(&got, rt_mem() + 0x4020, 10);
      EXPECT_EQ(std::memcmp(&got, &want, 10), 0) << (ieee ? "fprem1 " : "fprem ") << x << " " << y;
      // quotient bits in C0, C3, C1
      EXPECT_EQ(rt_get_reg(0) & 0x4300u, sw & 0x4300u) << (ieee ? "fprem1 " : "fprem ") << x << " " << y;
    }
  }
}

// The last load ends one byte past the guest and is refused; the final byte still holds 4 from the
// first load, where a write from the refused load would have put 3.
TEST_F(Runtime, LoadRefusesRangesOutsideTheGuest) {
  const char bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(rt_load(0x100000 - 4, bytes, 4), 0);
  EXPECT_EQ(rt_load(0x100000 - 3, bytes, 4), -1);
  EXPECT_EQ(rt_mem()[0x100000 - 1], 4);
}

}  // namespace
