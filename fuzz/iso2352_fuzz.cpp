// The ISO 9660 reader on an image of raw 2352-byte sectors; the input's
// first byte chooses where the user data lies in a sector (16 or 24).
#include "import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint32_t offset = (data[0] & 1) ? 24 : 16;
  vxr_fuzz::import_from_memory(data + 1, size - 1,
                               [&](int fd, const std::filesystem::path& dest, const vxl::CopyProgress& cb) {
                                 return vxl::copie::import_iso(fd, 2352, offset, dest, cb);
                               });
  return 0;
}
