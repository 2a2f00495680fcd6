#include "saves_files.h"

#include <cerrno>

#include "file_write.h"
#include "i18n_reason.h"
#include "plat_file.h"
#include "plat_temp.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// A leftover of an earlier launcher that had the same process id can hold
// a temporary name; past this many taken names something else is wrong.
constexpr int kHiddenFolderTries = 100;

}  // namespace

bool is_no_space(const std::error_code& ec) {
  const std::error_condition c = ec.default_error_condition();
  if (c.category() != std::generic_category()) return false;
  // EFBIG: a write past what the file system (or the process's file size
  // limit) allows; the player's way out is the same, more room elsewhere.
  return c.value() == ENOSPC || c.value() == EDQUOT || c.value() == EFBIG;
}

namespace {

// A full disk is told against the folder the player knows; a full quota
// keeps its own words, the other causes of a full disk read as no space.
Said no_space_said(const std::string& where, const std::error_code& ec) {
  const bool quota = ec.default_error_condition() == std::error_condition(EDQUOT, std::generic_category());
  const std::error_code said = quota ? ec : std::make_error_code(std::errc::no_space_on_device);
  return Said().about(where).then(reason_said(said));
}

}  // namespace

FileError io_error(const fs::path& path, const std::error_code& ec, const fs::path& where) {
  FileError error{path.string() + " : " + ec.message(), std::nullopt,
                  Said().about(path.string()).then(reason_said(ec))};
  if (is_no_space(ec)) {
    error.no_space_at = where.string();
    error.said = no_space_said(where.string(), ec);
  }
  return error;
}

FileError io_error(const fs::path& path, const std::error_code& ec) { return io_error(path, ec, path); }

FileError system_error(const std::error_code& ec, const fs::path& where) {
  FileError error = io_error(where, ec);
  error.text = ec.message();
  if (!error.no_space_at) error.said = reason_said(ec);
  return error;
}

FileError fixed_error(std::string_view fr, std::string_view en) {
  return FileError{std::string(fr) + " / " + std::string(en), std::nullopt, Said(fr, en)};
}

FileError error_about(const fs::path& file, FileError error) {
  error.text = file.string() + " : " + error.text;
  if (!error.no_space_at) error.said = Said().about(file.string()).then(error.said);
  return error;
}

FileResult<fs::path> make_hidden_folder(const fs::path& base, const fs::path& where) {
  std::error_code ec;
  for (int i = 0; i < kHiddenFolderTries; ++i) {
    const fs::path folder = temp_name_beside(base);
    if (fs::create_directory(folder, ec)) return folder;
    if (ec) return io_error(base.parent_path(), ec, where);
  }
  return io_error(base.parent_path(), std::make_error_code(std::errc::file_exists), where);
}

std::error_code copy_into_place(const fs::path& src, const fs::path& dst, bool replace) {
  remove_dead_temporaries(dst.parent_path(), dst.filename().string());
  return vxr::copy_whole(src, dst, replace);
}

}  // namespace vxl
