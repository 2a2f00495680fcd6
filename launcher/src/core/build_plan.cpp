/*
 * Turns a requirements report into the build job's one shell command. Regenerating passes the
 * quoted game folder; otherwise the command gets "nogen" and the recognised version's language
 * code. The route taken from the report picks either the MSVC batch file behind its environment
 * script or the Zig shell script.
 */
#include "build_plan.h"

#include "plat_file.h"
#include "plat_text.h"
#include "version.h"

namespace vxl {

namespace fs = std::filesystem;

std::optional<BuildPlan> plan_build(const RequirementsReport& report, bool regenerate, bool use_msvc,
                                    const std::optional<fs::path>& project_root) {
  if (!report.game_dir) return std::nullopt;
  const auto version = recognised_version(report);
  if (!version) return std::nullopt;

  const std::string argument =
      regenerate ? shell_quote_path(*report.game_dir) : "nogen " + std::string(lang_code(*version));
  BuildPlan plan;
  plan.job = regenerate ? JobKind::Build : JobKind::BuildNogen;

  switch (route_in_use(report, use_msvc)) {
    case BuildRoute::Msvc:
      // Only a Windows report names an environment script.
      plan.command = "call \"" + report.vcvars->string() + "\" >nul && .\\build.bat " + argument;
      return plan;
    case BuildRoute::Zig:
      plan.first_build_note = !project_root || !is_dir(*project_root / "build" / "zig-cache-linux");
      plan.command = "sh build_zig.sh " + argument;
      return plan;
    // No tool chain leaves the switch and gives no plan.
    case BuildRoute::None: break;
  }
  return std::nullopt;
}

}  // namespace vxl
