// A bug-report folder whose rapport.txt is the input.
#include "fuzz_support.h"
#include "reports.h"

namespace fs = std::filesystem;

// Any rapport.txt content goes in a folder named like a timestamp, so any report that is accepted
// must carry the date spelled by the folder's name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path folder = vxr_fuzz::scratch() / "2024-01-02_0304";
  fs::create_directories(folder);
  vxr_fuzz::write_file(folder / "rapport.txt", data, size);
  if (const auto report = vxl::read_report(folder)) {
    // The folder name 2024-01-02_0304 must come back as the date 2024-01-02 03:04, whatever the
    // file says.
    VXR_FUZZ_CHECK(report->date == "2024-01-02 03:04");
    (void)vxl::bug_report_url(*report, "fr");
  }
  return 0;
}
