/*
 * Starts the HD pack job. It plans the pack's commands for the recognised game, writes the pack's
 * mod.ini (for one shared model or for a mix of parts), then hands the commands to the job runner
 * as an Hd job.
 */
#include "main_hd_pack.h"

#include "main_app.h"
#include "main_jobs.h"
#include "main_jobs_start.h"
#include "main_rows.h"
#include "mods.h"

namespace vxl {

namespace fs = std::filesystem;

void start_hd_pack(LauncherApp& app, const std::optional<fs::path>& pack, const std::vector<HdPart>& parts) {
  if (!app.report.game_dir || !app.project_root || parts.empty()) return;
  const fs::path mods_folder = mods_dir(*app.project_root, app.game_settings.dir);
  const std::string code(recognised_code(app.report));
  auto plan = plan_hd_pack(*app.report.game_dir, mods_folder, code, pack, parts, app.upscayl_bin);
  if (!plan) return;
  if (plan->model)
    write_upscayl_pack_ini(plan->pack, *plan->model, code);
  else
    write_composite_pack_ini(plan->pack, plan->descriptions, code);
  start_job(app, JobKind::Hd, std::move(plan->commands));
}

}  // namespace vxl
