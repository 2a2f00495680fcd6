// A mod folder whose mod.ini is the input.
#include "fuzz_support.h"
#include "mods.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path folder = vxr_fuzz::scratch() / "a_mod";
  fs::create_directories(folder);
  vxr_fuzz::write_file(folder / "mod.ini", data, size);
  const vxl::ModInfo info = vxl::read_mod(folder);
  // The folder's own name must come back in info.folder, whatever text the input puts in mod.ini.
  VXR_FUZZ_CHECK(info.folder == "a_mod");
  return 0;
}
