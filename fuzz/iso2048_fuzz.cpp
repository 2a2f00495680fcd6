// The ISO 9660 reader on an image of 2048-byte sectors.
#include "import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vxr_fuzz::import_from_memory(data, size, [](int fd, const std::filesystem::path& dest, const vxl::CopyProgress& cb) {
    return vxl::copie::import_iso(fd, 2048, 0, dest, cb);
  });
  return 0;
}
