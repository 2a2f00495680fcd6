// The zip reader: central directory, game prefix, names and stored or
// deflated entries.
#include "import_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vxr_fuzz::import_from_memory(data, size, [](int fd, const std::filesystem::path& dest, const vxl::CopyProgress& cb) {
    return vxl::copie::import_zip(fd, dest, cb);
  });
  return 0;
}
