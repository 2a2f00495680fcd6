// An F12-menu save file: its header and its thumbnail.
#include "fuzz_support.h"
#include "saves_f12.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  if (const auto entry = vxl::parse_save_header(file)) VXR_FUZZ_CHECK(entry->location >= 1 && entry->location <= 98);
  if (const auto thumb = vxl::thumbnail_from_bytes(file))
    VXR_FUZZ_CHECK(thumb->pixels.size() == thumb->width * thumb->height * 4);
  // Through the folder listing, under a save's name.
  const fs::path folder = vxr_fuzz::scratch() / "f12";
  fs::create_directories(folder);
  vxr_fuzz::write_file(folder / "partie-1.sav", data, size);
  const auto saves = vxl::list_f12_saves_in(folder);
  VXR_FUZZ_CHECK(saves.size() <= 1);
  return 0;
}
