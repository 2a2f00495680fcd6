// The updates part of the window's record: what the repository check said,
// and the launcher's own rebuild.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "i18n_said.h"
#include "version_repo.h"

namespace vxl {

struct UpdatesPart {
  std::optional<UpdateInfo> info;
  std::optional<Said> error;  // what kept the launcher's rebuild from starting
  bool check_running = false;
  bool launcher_rebuilt = false;
  // The running program, moved aside while the launcher is rebuilt.
  std::optional<std::filesystem::path> old_launcher;
  // The program's own path as it was at start-up: a launcher rebuild renames
  // the running file, after which the system reports the new name.
  std::optional<std::filesystem::path> program_path;
};

}  // namespace vxl
