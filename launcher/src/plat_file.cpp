/*
 * Filesystem helpers that report failure as false, an error code or an empty optional instead of
 * throwing: type checks, copying a file's access and modification times to another path, and
 * reading a whole regular file into a string.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "plat.h"

namespace vxl {

bool is_regular(const std::filesystem::path& p) {
  std::error_code ec;
  // The error_code overload turns a missing or unreadable path into false rather than an
  // exception.
  return std::filesystem::is_regular_file(p, ec);
}

bool is_dir(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

std::error_code copy_file_times(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return std::error_code(errno, std::generic_category());
  // Index 0 is the access time and index 1 the modification time, the order utimensat expects;
  // flags 0 make it follow a symlink at `to`.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) return std::error_code(errno, std::generic_category());
  return {};
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  // Only regular files: a FIFO in the file's place would block the reader.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only bad() marks a failed read: the iterators always stop at end of file, which sets eof and
    // fail even on a complete read.
    if (in.bad()) return std::nullopt;
    return text;
  } catch (const std::exception&) {
    return std::nullopt;  // a read error surfaced as an exception
  }
}

}  // namespace vxl
