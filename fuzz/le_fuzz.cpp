// The LE reader on any bytes: it refuses them or gives an image whose
// objects and reads stay inside their buffers.
#include "fuzz_support.h"
#include "le.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto img = vxr::parse_le(std::span<const std::uint8_t>(data, size));
  if (!img) return 0;
  std::uint64_t total = 0;
  for (const auto& o : img->objects) {
    total += o.data.size();
    VXR_FUZZ_CHECK(o.data.size() >= o.size);
    for (const auto& [begin, end] : o.zero_filled) VXR_FUZZ_CHECK(begin < end && end <= o.data.size());
    for (std::uint32_t at : {o.base, o.base + o.size / 2, o.base + o.size - 1}) {
      const std::uint64_t backed = vxr::file_bytes_at(*img, at);
      const auto bytes = vxr::read_linear(*img, at, 16);
      VXR_FUZZ_CHECK(backed == 0 || bytes.has_value());
    }
  }
  VXR_FUZZ_CHECK(total <= vxr::kMaxImageBytes);
  (void)vxr::read_linear(*img, img->entry, 16);
  return 0;
}
