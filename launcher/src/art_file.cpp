#include <fstream>
#include <system_error>

#include "art.h"
#include "art_png.h"

namespace vxl {

std::optional<std::vector<std::uint8_t>> read_picture_file(const std::filesystem::path& path, std::size_t cap) {
  // Only regular files, checked on the open file: a FIFO swapped in after a
  // look at the path must not block the window.
  return read_regular_file(path, cap);
}

}  // namespace vxl
