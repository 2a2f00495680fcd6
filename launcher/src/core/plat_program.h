// The running program's own path, read once when the program starts; none
// when /proc/self/exe could not be read.
#pragma once

#include <filesystem>
#include <optional>

namespace vxl {

// The running program's own path, read once when the program starts
// (/proc/self/exe names another file once the program has been moved away).
const std::optional<std::filesystem::path>& program_path();

}  // namespace vxl
