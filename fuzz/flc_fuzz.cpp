// The title animation: played through, its fullest frame cut out.
#include "art.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto logo = vxl::decode_title_flc_bytes(std::span<const std::uint8_t>(data, size));
  if (logo) {
    VXR_FUZZ_CHECK(logo->width >= 1 && logo->height >= 1 && logo->width <= 2048 && logo->height <= 2048);
    VXR_FUZZ_CHECK(logo->pixels.size() == logo->width * logo->height * 4);
  }
  return 0;
}
