// The program's own path, read before anything can move the program away
// (a self-update renames it to VexwoldLauncher.old while it runs).
#include "plat_program.h"

#include <filesystem>
#include <optional>
#include <system_error>


namespace vxl {

namespace {

std::optional<std::filesystem::path> read_self_exe() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

}  // namespace

const std::optional<std::filesystem::path>& program_path() {
  static const std::optional<std::filesystem::path> path = read_self_exe();
  return path;
}

namespace {
// Read during static initialisation, before main runs.
[[maybe_unused]] const auto& kReadEarly = program_path();
}  // namespace

}  // namespace vxl
