// The engine build's job, decided from the requirements report alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "jobs.h"
#include "version_requirements.h"

namespace vxl {

// What start_build would run.
struct BuildPlan {
  JobKind job = JobKind::Build;  // Build or BuildNogen
  std::string command;           // the one shell command of the job
  bool first_build_note = false;
};

// Nothing when the build cannot run (no game folder, unknown version, no
// tool chain). `project_root` decides the first-build note (a missing root
// or a missing build/zig-cache-linux folder gives it).
std::optional<BuildPlan> plan_build(const RequirementsReport& report, bool regenerate, bool use_msvc,
                                    const std::optional<std::filesystem::path>& project_root);

}  // namespace vxl
