/*
 * Wraps the shared whole-file reader and writer so that each failure becomes one message built by
 * file_error from the path and an errno value.
 */
#include "recomp_files.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "file_bytes.h"
#include "file_write.h"
#include "text_checks.h"

namespace vxr {

// The generic category reads err as an errno value, so EILSEQ and the codes from the shared reader
// and writer share one wording.
std::string file_error(const std::filesystem::path& path, int err) {
  return path.string() + " : " + std::generic_category().message(err);
}

Result<std::vector<std::uint8_t>> read_user_file(const std::filesystem::path& path) {
  std::error_code ec;
  auto bytes = read_file_bytes(path, kNoFileCap, ec, FileKind::Any);
  if (!bytes) return error(file_error(path, ec.value()));
  return std::move(*bytes);
}

Result<std::string> read_file_text(const std::filesystem::path& path) {
  auto bytes = read_user_file(path);
  if (!bytes) return std::move(bytes).take_error();
  std::string text(bytes->begin(), bytes->end());
  // Invalid UTF-8 is reported through file_error with EILSEQ, so it reads like any other
  // unreadable-file message.
  if (!is_valid_utf8(text)) return error(file_error(path, EILSEQ));
  return text;
}

Status write_file(const std::filesystem::path& path, const std::string& content) {
  // A non-zero error code from overwrite_file means failure; 0644 is the permission mode passed
  // for the file.
  if (auto ec = overwrite_file(path, content, 0644)) return error(file_error(path, ec.value()));
  return {};
}

}  // namespace vxr
