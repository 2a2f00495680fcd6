/*
 * Picture files are read whole through the shared file reader, capped at `cap` bytes.
 */
#include "art.h"
#include "plat_file.h"

namespace vxl {

std::optional<std::vector<std::uint8_t>> read_picture_file(const std::filesystem::path& path, std::size_t cap) {
  return read_file_bytes(path, cap);
}

}  // namespace vxl
