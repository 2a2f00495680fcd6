// The PNG reader of HD replacement pictures (libpng underneath, with its
// memory limit).
#include "art_png.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto img = vxl::decode_png_rgba(std::span<const std::uint8_t>(data, size));
  if (img) VXR_FUZZ_CHECK(img->pixels.size() == img->width * img->height * 4);
  return 0;
}
