// Whole-file reads, for both programs: the file read to its end (not to
// the size it claims, which a system file may not tell), with the system's
// error as a std::error_code for the caller to word in its own messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vxr {

// What a read opens.
enum class FileKind : std::uint8_t {
  // A regular file only (links followed), for files found in folders the
  // program does not control: anything else is refused on a look at the
  // path before the open, so a device is never opened; the open does not
  // block (O_NONBLOCK), so a FIFO swapped in meanwhile cannot hold the
  // caller; and the open file is looked at again.
  Regular,
  // Whatever the path names, opened as the system opens it: for a file the
  // user names on the command line (a pipe is read to its end, a folder
  // fails with the system's own error).
  Any,
};

// No limit on the size read.
inline constexpr std::size_t kNoFileCap = std::numeric_limits<std::size_t>::max();

// The open regular file (close-on-exec, for reading; the caller closes it),
// or -1 with `ec` set: the system's error, or std::errc::not_supported for
// what is not a regular file.
int open_regular_file(const std::filesystem::path& path, std::error_code& ec);

// The whole file when it holds at most `cap` bytes; else none with `ec` set:
// the system's error, std::errc::file_too_large past the cap, or (Regular)
// std::errc::not_supported for what is not a regular file.
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::size_t cap,
                                                         std::error_code& ec, FileKind kind = FileKind::Regular);
std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::size_t cap);
// The same as a string of bytes (not checked for being text).
std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::size_t cap);

}  // namespace vxr
