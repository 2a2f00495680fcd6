/*
 * Runs the mods card's jobs and turns their end into the card's status line. start_mods_job starts
 * a job and records its kind and the folder it fills. start_hd_pack plans a pack into a staging
 * folder derived from its place. end_mods_job finishes that staged pack on success, drops it
 * otherwise, and writes the done, failed or stopped line.
 */
#include "mods_jobs.h"

#include "i18n.h"
#include "app.h"
#include "jobs_start.h"
#include "rows.h"
#include "mods.h"
#include "plat_temp.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// The line of a job done, naming the folder it filled.
Said done_text(ModsJob::Kind kind, std::string folder) {
  // Export has no line of its own inside the switch: it breaks out to the picture-export text
  // after it.
  switch (kind) {
    case ModsJob::Kind::NewPack:
      return Said().text("Pack HD créé : {s}", "HD pack created: {s}", "{s}", std::move(folder));
    case ModsJob::Kind::AddToPack:
      return Said().text("Pack HD complété : {s}", "HD pack completed: {s}", "{s}", std::move(folder));
    case ModsJob::Kind::Repair:
      return Said().text("Pack HD réparé : {s}", "HD pack repaired: {s}", "{s}", std::move(folder));
    case ModsJob::Kind::Export:
      break;
  }
  return Said().text("Images exportées : {s}", "Pictures exported: {s}", "{s}", std::move(folder));
}

Said failed_text(ModsJob::Kind kind) {
  switch (kind) {
    case ModsJob::Kind::NewPack:
      return Said("La création du pack HD a échoué, voir le journal.",
                  "Creating the HD pack failed, see the log.");
    case ModsJob::Kind::AddToPack:
      return Said("L'ajout au pack HD a échoué, voir le journal.",
                  "Adding to the HD pack failed, see the log.");
    case ModsJob::Kind::Repair:
      return Said("La réparation du pack HD a échoué, voir le journal.",
                  "Repairing the HD pack failed, see the log.");
    case ModsJob::Kind::Export:
      break;
  }
  return Said("L'export des images a échoué, voir le journal.",
              "Exporting the pictures failed, see the log.");
}

Said stopped_text(ModsJob::Kind kind) {
  switch (kind) {
    case ModsJob::Kind::NewPack:
      return Said("Création du pack HD arrêtée.", "HD pack creation stopped.");
    case ModsJob::Kind::AddToPack:
      return Said("Ajout au pack HD arrêté.", "Adding to the HD pack stopped.");
    case ModsJob::Kind::Repair:
      return Said("Réparation du pack HD arrêtée.", "HD pack repair stopped.");
    case ModsJob::Kind::Export:
      break;
  }
  return Said("Export des images arrêté.", "Picture export stopped.");
}

}  // namespace

void start_mods_job(LauncherApp& app, ModsJob job, JobKind kind, std::vector<std::string> commands) {
  // The status and job record change only when start_job reports a start; otherwise the previous
  // status stays.
  if (!start_job(app, kind, std::move(commands))) return;
  app.mods.status.reset();
  app.mods.job = std::move(job);
}

void start_hd_pack(LauncherApp& app, const std::optional<fs::path>& pack, const std::vector<HdPart>& parts) {
  if (!app.setup.report.game_dir || !app.setup.project_root || parts.empty()) return;
  const fs::path mods_folder = mods_dir(*app.setup.project_root, app.setup.game_settings.dir);
  const std::string code(recognised_code(app.setup.report));
  // Half packs of a window that was killed go first.
  remove_dead_temporaries(mods_folder);
  const fs::path place = pack ? *pack : mods_folder / hd_pack_dir_name(parts, code);
  // The commands write into the staging folder, while the job record keeps both paths, so
  // end_mods_job can finish or drop the staged pack.
  const fs::path staging = hd_pack_staging(place);
  auto plan =
      plan_hd_pack(*app.setup.report.game_dir, mods_folder, code, staging, parts, app.mods.upscayl_bin);
  if (!plan) return;
  HdPackFinish finish{place, staging, plan->model, plan->descriptions, code};
  start_mods_job(
      app, ModsJob{pack ? ModsJob::Kind::AddToPack : ModsJob::Kind::NewPack, place / "hd", std::move(finish)},
      JobKind::Hd, std::move(plan->commands));
}

ResultLine mods_job_line(const ModsJob& job, bool ok, bool stopped) {
  if (ok) return {true, done_text(job.kind, job.folder.string())};
  // A stopped job is worded as stopped, never as failed.
  return {false, stopped ? stopped_text(job.kind) : failed_text(job.kind)};
}

void end_mods_job(LauncherApp& app, bool ok, bool stopped) {
  // The record is taken and cleared first, so an end with no mods job does nothing.
  const auto job = std::exchange(app.mods.job, std::nullopt);
  if (!job) return;
  if (job->pack && ok) {
    // A finishing step that fails turns success into failure: the reason is logged and the staged
    // pack is dropped below.
    if (auto why = finish_hd_pack(*job->pack)) {
      append_log(app, "!! " + *why);
      ok = false;
    }
  }
  if (job->pack && !ok) drop_hd_pack(*job->pack);
  app.mods.status = mods_job_line(*job, ok, stopped);
}

}  // namespace vxl
