// launcher.ini: what was read, written and read again, is the same record.
#include "fuzz_support.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vxl::LauncherSettings read = vxl::parse_launcher_ini(text);
  const std::string written = vxl::format_launcher_ini(read);
  VXR_FUZZ_CHECK(vxl::parse_launcher_ini(written) == read);
  return 0;
}
