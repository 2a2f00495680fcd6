// Speed of recompiled code: each program of fixtures/programs, built with
// more rounds, runs as recompiled C (-O2, on the runtime), in unicorn from
// its machine code, and natively for x86-64 (the ceiling). Prints the
// ratios; all three are measured in this run. There is no target: the
// figures say how far the recompiled code is from native code.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_report.h"
#include "diff_harness.h"
#include "le.h"

namespace fs = std::filesystem;
using namespace vxr::diff;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  std::vector<vxr_bench::Figure> figures;
  std::string differ;  // programs whose three runs disagree
  std::printf("%-10s %12s %12s %12s %16s %16s\n", "program", "recompiled", "unicorn", "native", "unicorn/recomp",
              "recomp/native");
  for (const char* name : {"sort", "checksum", "interp"}) {
    fs::path exe = fs::path(VXR_DIFF_PROGRAMS_DIR) / (std::string(name) + "_bench.EXE");
    auto image = vxr::load_le(exe);
    if (!image) return vxr_bench::could_not_measure(std::string(name) + ": " + image.error());
    fs::path work = fs::path(VXR_TEST_TMP) / "diff_bench" / name;
    fs::create_directories(work);
    std::string error;
    auto rec = Recompiled::build(*image, "prog", work, error, "-O2");
    if (!rec || !rec->init(*image)) return vxr_bench::could_not_measure(std::string(name) + ": " + error);
    // Best of three for the two fast ones: the machine may be busy.
    std::string out_rec, out_emu;
    MachineState r;
    double t_rec = 1e9, t_native = 1e9;
    for (int k = 0; k < 3; ++k) {
      out_rec.clear();
      rec->init(*image);
      auto t0 = std::chrono::steady_clock::now();
      r = rec->run_program(image->entry, image->initial_esp, out_rec);
      t_rec = std::min(t_rec, seconds_since(t0));
    }

    Emulator emu;
    emu.load(*image);
    auto t0 = std::chrono::steady_clock::now();
    MachineState e = emu.run_program(image->entry, image->initial_esp, out_emu, 600'000'000ull);
    double t_emu = seconds_since(t0);

    fs::path native = fs::path(VXR_DIFF_NATIVE_DIR) / (std::string("diff_native_") + name);
    int native_rc = 0;
    for (int k = 0; k < 3; ++k) {
      t0 = std::chrono::steady_clock::now();
      native_rc = run_command({native.string()}, work / "native.out");
      t_native = std::min(t_native, seconds_since(t0));
    }

    bool same = r.end == e.end && out_rec == out_emu && out_rec == read_text(work / "native.out");
    std::printf("%-10s %11.3fs %11.3fs %11.3fs %15.1fx %15.1fx%s\n", name, t_rec, t_emu, t_native, t_emu / t_rec,
                t_rec / t_native, same ? "" : "  (outputs differ!)");
    // The programs exit with a code of their own, not 0; -1 means it did not start.
    if (!same || native_rc < 0) {
      differ += (differ.empty() ? "" : ", ") + std::string(name);
      continue;
    }
    figures.push_back(vxr_bench::Figure(std::string(name) + ", recompiled", t_rec, "s")
                          .against(t_rec / t_native, "native"));
  }
  for (const auto& f : figures) vxr_bench::report(f);
  // Timings of programs that did not do the same work compare nothing.
  if (!differ.empty())
    return vxr_bench::could_not_measure("the recompiled, emulated and native runs differ or did not start: " +
                                        differ);
  return 0;
}
