// The launcher's self-update: the rename around a rebuild, the way back after
// a failed one, the restart.
#include <unistd.h>

#include "plat_process.h"
#include "version_repo.h"

namespace fs = std::filesystem;

namespace vxl {

fs::path release_launcher_path(const fs::path& root) {
  return root / "launcher" / "build" / "release" / "VexwoldLauncher";
}

std::string launcher_release_build_command() {
  return "cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/release";
}

std::vector<std::string> launcher_job_commands() { return {"cd launcher && " + launcher_release_build_command()}; }


std::optional<fs::path> built_launcher_path(const std::optional<fs::path>& root, const std::optional<fs::path>& running) {
  if (!root || !running) return std::nullopt;
  std::error_code ec1, ec2;
  fs::path a = fs::canonical(*running, ec1);
  fs::path b = fs::canonical(release_launcher_path(*root), ec2);
  if (ec1 || ec2 || a != b) return std::nullopt;
  return *running;
}

fs::path old_launcher_path(const fs::path& program) { return program.parent_path() / "VexwoldLauncher.old"; }

std::optional<fs::path> move_launcher_aside(const fs::path& program, std::error_code* error) {
  const fs::path old = old_launcher_path(program);
  std::error_code ec;
  fs::remove(old, ec);
  fs::rename(program, old, ec);
  if (ec) {
    if (error) *error = ec;
    return std::nullopt;
  }
  return old;
}

bool restore_old_launcher(const fs::path& old, const fs::path& program) {
  std::error_code ec;
  if (!fs::is_regular_file(old, ec)) return false;
  // A failed build may have left a partial program behind: the old one,
  // known to work, takes its place.
  if (fs::exists(fs::symlink_status(program, ec)) && !fs::equivalent(old, program, ec)) fs::remove(program, ec);
  fs::rename(old, program, ec);
  return !ec;
}

void remove_old_launcher(const fs::path& running_program) {
  const fs::path old = old_launcher_path(running_program);
  std::error_code ec;
  // Only when the program at its usual path is the one running: a launcher
  // started from .old itself must not delete its own file.
  if (running_program.filename() == old.filename()) return;
  if (!fs::is_regular_file(running_program, ec)) return;
  if (fs::equivalent(running_program, old, ec)) return;
  fs::remove(old, ec);
}

bool start_detached(const fs::path& program, const fs::path& cwd) {
  Command cmd;
  cmd.program = program.string();
  cmd.cwd = cwd;
  cmd.in = Stdio::Inherit;
  cmd.out = Stdio::Inherit;
  cmd.err = Stdio::Inherit;
  auto started = spawn_process(cmd);
  return std::holds_alternative<ChildProcess>(started);
}

}  // namespace vxl
