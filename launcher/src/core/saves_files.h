// File steps the saves, F12-menu saves and reports share. Every file that
// lands in a saves or backup folder is written under a temporary name first
// and renamed into place, so an interrupted copy never leaves a truncated
// save under a real name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "saves.h"

namespace vxl {

// "<path> : <system message>".
FileError io_error(const std::filesystem::path& path, const std::error_code& ec);

// A hidden name beside `target` that is no save file's name.
std::filesystem::path temp_sibling(const std::filesystem::path& target);

// Renames without ever replacing an existing file (fails instead).
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies `src` to `dst` through a temporary file, with the source's
// modification time. With `replace` false an existing `dst` is an error and
// is left alone.
std::error_code copy_into_place(const std::filesystem::path& src, const std::filesystem::path& dst, bool replace);

// Writes `bytes` to `dst` through a temporary file, replacing it.
std::error_code write_into_place(const std::filesystem::path& dst, std::span<const std::uint8_t> bytes);

}  // namespace vxl
