// Seeded generator of small machine-code cases for the differential test:
// each case is one function (its body and a ret) with its own start state
// and the flags x86 defines after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diff_harness.h"

namespace vxr::diff {

struct Case {
  std::string family;  // "alu", "cond", "shift", ...
  std::string body;    // nasm lines; local labels start with "."
  StartState start;
  std::uint32_t flag_mask = kFlagBits;  // eflags bits compared at the end
  bool io = false;                      // needs the port and interrupt hooks
  std::uint32_t address = 0;            // filled after assembling
};

std::vector<Case> generate_cases(std::uint32_t seed);

// The nasm text of all cases: an entry stub, two helper functions, the cases
// and, at the end, the function table and the list of fixup sources.
std::string cases_source(const std::vector<Case>& cases);

struct CaseImage {
  LeImage image;
  std::string error;
};
// Assembles the cases and fills their addresses.
CaseImage build_case_image(std::vector<Case>& cases, const std::filesystem::path& work_dir);

}  // namespace vxr::diff
