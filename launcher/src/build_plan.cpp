/*
 * Turns a requirements report into the build job's name and its shell command: MSVC's environment
 * script followed by build.bat, or build_zig.sh. No plan comes back when the report lacks a game
 * folder or a known version, or when neither toolchain is complete. A zig build also records
 * whether it is the first one, judged by the zig cache folder under the project's build directory.
 */
#include "build_plan.h"

#include "plat.h"
#include "version.h"

namespace vxl {

namespace fs = std::filesystem;

std::optional<BuildPlan> plan_build(const RequirementsReport& report, bool regenerate, bool use_msvc,
                                    const std::optional<fs::path>& project_root) {
  if (!report.game_dir || !report.version) return std::nullopt;
  const auto version = known_version(*report.version);
  if (!version) return std::nullopt;

  // With `regenerate`, the quoted game folder is passed. Otherwise the argument is "nogen"
  // followed by the known version's language code.
  const std::string argument =
      regenerate ? shell_quote_path(*report.game_dir) : "nogen " + std::string(lang_code(*version));
  BuildPlan plan;
  plan.job = regenerate ? "build" : "build-nogen";

  // Each toolchain counts only when every part it needs was found: Python, Capstone and vcvars for
  // MSVC, and zig and the recompiler for zig.
  const bool msvc_ready = report.python_version && report.capstone_version && report.vcvars;
  const bool zig_ready = report.zig && report.recompiler;
  // MSVC is used when it is ready and either it is asked for or zig is not ready. So when both are
  // ready and `use_msvc` is false, zig builds.
  if (msvc_ready && (use_msvc || !zig_ready)) {
    // Only a Windows report names an environment script.
    plan.command = "call \"" + report.vcvars->string() + "\" >nul && .\\build.bat " + argument;
  } else if (zig_ready) {
    // The note is due when no project root is known, or when build/zig-cache-linux does not exist
    // yet under it.
    plan.first_build_note = !project_root || !is_dir(*project_root / "build" / "zig-cache-linux");
    plan.command = "sh build_zig.sh " + argument;
  } else {
    return std::nullopt;
  }
  return plan;
}

}  // namespace vxl
