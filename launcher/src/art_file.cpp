#include <fstream>
#include <system_error>

#include "art.h"

namespace vxl {

std::optional<std::vector<std::uint8_t>> read_picture_file(const std::filesystem::path& path, std::size_t cap) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Only regular files: opening a FIFO would block the window.
  if (!fs::is_regular_file(path, ec) || ec) return std::nullopt;
  const auto size = fs::file_size(path, ec);
  if (ec || size > cap) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size)))
    return std::nullopt;
  return data;
}

}  // namespace vxl
