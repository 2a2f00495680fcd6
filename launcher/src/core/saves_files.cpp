#include "saves_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>

#include "plat.h"

namespace vxl {

namespace fs = std::filesystem;

FileError io_error(const fs::path& path, const std::error_code& ec) {
  return FileError{path.string() + " : " + ec.message()};
}

fs::path temp_sibling(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  std::string name = ".";
  name += target.filename().string();
  name += ".tmp-";
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter.fetch_add(1));
  return target.parent_path() / name;
}

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return std::error_code(err, std::generic_category());
  // File systems without the flag: a hard link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return std::error_code(errno, std::generic_category());
  ::unlink(from.c_str());
  return {};
}

namespace {

std::error_code finish(const fs::path& tmp, const fs::path& dst, bool replace) {
  std::error_code ec;
  if (replace) {
    fs::rename(tmp, dst, ec);
  } else {
    ec = rename_no_replace(tmp, dst);
  }
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
  }
  return ec;
}

}  // namespace

std::error_code copy_into_place(const fs::path& src, const fs::path& dst, bool replace) {
  const fs::path tmp = temp_sibling(dst);
  std::error_code ec;
  fs::copy_file(src, tmp, fs::copy_options::overwrite_existing, ec);
  // The copy's date is the save's: the card shows it and PLAY resumes on
  // the newest save by it.
  if (!ec) ec = copy_file_times(src, tmp);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return ec;
  }
  return finish(tmp, dst, replace);
}

std::error_code write_into_place(const fs::path& dst, std::span<const std::uint8_t> bytes) {
  return replace_file(dst, bytes);
}

}  // namespace vxl
