// The PCX decoder: a picture of exactly width x height indices, or none.
#include "art.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto img = vxl::decode_pcx(std::span<const std::uint8_t>(data, size));
  if (img) VXR_FUZZ_CHECK(img->indices.size() == img->width * img->height);
  return 0;
}
