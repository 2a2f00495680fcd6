// Whole-file reads and writes with the "path : system description" errors
// of the recompiler's messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "recomp_result.h"

namespace vxr {

// "{path} : {description}"
std::string file_error(const std::filesystem::path& path, int err);

// The whole file the path names, whatever it is (a pipe is read to its end),
// through the shared reader of file_bytes.h.
Result<std::vector<std::uint8_t>> read_user_file(const std::filesystem::path& path);
// Read whole; a file that is not valid UTF-8 is refused like an unreadable one.
Result<std::string> read_file_text(const std::filesystem::path& path);
// Created or truncated, written in one go, by the shared writer
// (overwrite_file in file_write.h): a link at the output's name is replaced
// by the output itself, never written through, so the run writes only into
// its output folder. "{path} : {description}" on a failure.
Status write_file(const std::filesystem::path& path, const std::string& content);

}  // namespace vxr
