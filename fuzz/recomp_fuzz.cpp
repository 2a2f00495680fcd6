// A whole recompile in memory: the LE reader, discovery and the translation
// of every function into the texts of the output files.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "fuzz_support.h"
#include "recomp.h"
#include "recomp_output.h"
#include "recomp_translate.h"

namespace {

// The runtime's own cpu.h decides which x87 routines exist.
const std::string& cpu_h() {
  static const std::string text = [] {
    std::ifstream in(VXR_RUNTIME_H, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto img = vxr::parse_le(std::span<const std::uint8_t>(data, size));
  if (!img) return 0;
  auto rc = vxr::create_recompiler(std::move(*img));
  if (!rc) return 0;
  rc->fpu_helpers = vxr::scan_fpu_helpers(cpu_h());
  rc->fpu_arity = vxr::scan_fpu_arity(cpu_h());
  vxr::discover_functions(*rc);
  std::vector<std::uint32_t> sorted(rc->functions.begin(), rc->functions.end());
  std::sort(sorted.begin(), sorted.end());
  std::string text;
  for (std::uint32_t entry : sorted) {
    text.clear();
    vxr::append_function(*rc, entry, text);
    VXR_FUZZ_CHECK(text.rfind("void F_", 0) == 0 && text.back() == '}');
  }
  (void)vxr::header_text(*rc, "pellam", sorted);
  (void)vxr::fntable_text(*rc, "pellam", sorted);
  (void)vxr::report_lines(*rc, sorted.size());
  (void)vxr::summary_text(*rc, sorted.size());
  return 0;
}
