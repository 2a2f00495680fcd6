// Generated machine-code cases run by unicorn and as recompiled C on the
// runtime, from the same state; registers, defined flags, memory windows,
// the port/interrupt trace and the way each case ends must agree.
//
// The fixed seeds run in CI; VXR_DIFF_SEED=n runs seed n instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "diff_gen.h"
#include "diff_harness.h"

namespace vxr::diff {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint32_t> seeds() {
  if (const char* env = std::getenv("VXR_DIFF_SEED"); env && *env)
    return {static_cast<std::uint32_t>(std::strtoul(env, nullptr, 0))};
  return {1, 2, 3};
}

// Known divergences: in a case whose body contains `pattern`, the flags in
// `flags` may differ, for the reason given; everything else must agree.
// Each time one shows it is printed as an expected failure.
struct KnownDivergence {
  const char* pattern;
  std::uint32_t flags;
  const char* reason;
};
const std::vector<KnownDivergence> kKnown = {
    {"\nloope .l", kFlagBits,
     "unicorn 2.0.1 reports wrong flags after a loope that ends the run; the processor keeps the compare's "
     "flags through loope, as the runtime does (checked on the host)"},
    {"\nloopne .l", kFlagBits,
     "unicorn 2.0.1 reports wrong flags after a loopne that ends the run; the processor keeps the compare's "
     "flags through loopne, as the runtime does (checked on the host)"},
};

const KnownDivergence* known_for(const Case& c) {
  for (const auto& k : kKnown)
    if (c.body.find(k.pattern) != std::string::npos) return &k;
  return nullptr;
}

std::string difference(const MachineState& emu, const MachineState& rec, std::uint32_t flag_mask) {
  std::ostringstream o;
  static const char* names[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
  if (emu.end != rec.end) o << " end: unicorn " << emu.end << ", recompiled " << rec.end << ";";
  for (int i = 0; i < 8; ++i)
    if (emu.regs[i] != rec.regs[i])
      o << " " << names[i] << ": unicorn 0x" << std::hex << emu.regs[i] << ", recompiled 0x" << rec.regs[i] << std::dec
        << ";";
  for (int n : kDataSegs)
    if (emu.segs[n] != rec.segs[n])
      o << " segment " << n << ": unicorn 0x" << std::hex << emu.segs[n] << ", recompiled 0x" << rec.segs[n] << std::dec
        << ";";
  std::uint32_t m = flag_mask & kFlagBits;
  if ((emu.eflags & m) != (rec.eflags & m))
    o << " eflags (mask 0x" << std::hex << m << "): unicorn 0x" << (emu.eflags & m) << ", recompiled 0x"
      << (rec.eflags & m) << std::dec << ";";
  auto window = [&](const char* name, const std::vector<std::uint8_t>& x, const std::vector<std::uint8_t>& y,
                    std::uint32_t base) {
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
      if (x[i] != y[i]) {
        o << " " << name << " byte at 0x" << std::hex << base + i << ": unicorn 0x" << int(x[i]) << ", recompiled 0x"
          << int(y[i]) << std::dec << ";";
        return;
      }
  };
  window("data", emu.data, rec.data, kDataBase);
  window("stack", emu.stack, rec.stack, kStackLow);
  if (emu.trace != rec.trace) o << " trace differs;";
  return o.str();
}

class DiffCases : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(DiffCases, RecompiledCodeAgreesWithUnicorn) {
  const std::uint32_t seed = GetParam();
  std::cout << "seed " << seed << " (VXR_DIFF_SEED=" << seed << " reproduces it)\n";
  fs::path work = fs::path(VXR_TEST_TMP) / "diff_cases" / ("seed_" + std::to_string(seed));
  fs::create_directories(work);

  std::vector<Case> cases = generate_cases(seed);
  CaseImage ci = build_case_image(cases, work);
  ASSERT_TRUE(ci.error.empty()) << ci.error;

  std::string error;
  auto rec = Recompiled::build(ci.image, "diff", work, error);
  ASSERT_TRUE(rec) << error;
  ASSERT_TRUE(rec->init(ci.image));
  // Every case must have been translated: nothing untranslated in the report.
  EXPECT_NE(rec->report().find("instructions non traduites : 0"), std::string::npos) << rec->report();

  Emulator emu;
  ASSERT_TRUE(emu.ok());
  emu.load(ci.image);

  int failures = 0, expected = 0;
  std::map<std::string, int> per_family;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ++per_family[c.family];
    // Segment registers are never written into unicorn; the C side starts
    // each case from unicorn's current selectors.
    StartState start = c.start;
    for (int n : kDataSegs) start.segs[n] = emu.selector(n);
    MachineState e = emu.run(c.address, start, c.io);
    MachineState r = rec->run(c.address, start, c.io);
    const KnownDivergence* known = known_for(c);
    std::string diff = difference(e, r, c.flag_mask & ~(known ? known->flags : 0u));
    if (known && diff.empty() && !difference(e, r, c.flag_mask).empty()) {
      ++expected;
      std::cout << "expected failure, case " << i << ": " << known->reason << "\n";
    }
    if (!diff.empty()) {
      if (++failures <= 40)
        ADD_FAILURE() << "seed " << seed << " case " << i << " (" << c.family << ") at 0x" << std::hex << c.address
                      << std::dec << ":\n"
                      << c.body << "\n->" << diff << "\n unicorn:    " << describe(e) << "\n recompiled: " << describe(r);
    }
  }
  std::cout << cases.size() << " cases:";
  for (const auto& [family, n] : per_family) std::cout << " " << family << " " << n;
  std::cout << "; " << failures << " failed, " << expected << " expected failures\n";
  EXPECT_EQ(failures, 0);
  rec.reset();
  // The generated files stay for a look when something failed.
  if (!HasFailure()) fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DiffCases, ::testing::ValuesIn(seeds()),
                         [](const auto& info) { return "seed_" + std::to_string(info.param); });

}  // namespace
}  // namespace vxr::diff
