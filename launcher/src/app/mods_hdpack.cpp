/*
 * Turns the ticked HD parts into a pack plan: the folder, the single model when every part shares
 * one, a description of the mix, and the python3 commands of the export script. Motif groups below
 * kSpritesGroup get one command per distinct model covering their patterns; the sprites group gets
 * one command of its own. start_hd_pack then writes the pack's mod.ini and starts the commands as
 * a job.
 */
#include "mods_hdpack.h"

#include <algorithm>

#include "main_app.h"
#include "main_frame_model.h"
#include "main_jobs.h"
#include "main_jobs_start.h"
#include "mods.h"
#include "plat.h"
#include "main_rows.h"

namespace vxl {

namespace fs = std::filesystem;

std::vector<HdPart> checked_hd_parts(const std::array<bool, 4>& ticked, bool same_model,
                                     const std::string& shared_model, const std::array<std::string, 4>& group_models) {
  std::vector<HdPart> parts;
  for (std::size_t g = 0; g < ticked.size(); ++g)
    if (ticked[g]) parts.push_back(HdPart{g, same_model ? shared_model : group_models[g]});
  return parts;
}

std::vector<std::string> motif_models(const std::vector<HdPart>& parts) {
  std::vector<std::string> models;
  for (const auto& p : parts)
    if (p.group < kSpritesGroup) models.push_back(p.model);
  return models;
}

std::vector<std::string> motif_patterns(const std::vector<HdPart>& parts, const std::string& model) {
  std::vector<std::string> patterns;
  for (const auto& p : parts)
    if (p.group < kSpritesGroup && p.model == model) patterns.emplace_back(HD_GROUPS[p.group].patterns);
  return patterns;
}

std::vector<std::string> part_descriptions(const std::vector<HdPart>& parts) {
  std::vector<std::string> out;
  for (const auto& p : parts)
    if (p.group < HD_GROUPS.size()) out.push_back(std::string(HD_GROUPS[p.group].tag) + " " + p.model);
  return out;
}

std::optional<std::string> single_model(const std::vector<HdPart>& parts) {
  if (parts.empty()) return std::nullopt;
  for (const auto& p : parts)
    if (p.model != parts.front().model) return std::nullopt;
  // When all parts share one model, that model is returned. A single differing part, or no part at
  // all, gives none, and the pack is then named and described as a mix.
  return parts.front().model;
}

std::string hd_pack_dir_name(const std::vector<HdPart>& parts, const std::string& game_code) {
  if (auto model = single_model(parts)) return upscayl_pack_dir_name(*model, game_code);
  return perso_pack_dir_name(game_code);
}

std::string hd_script_base(const fs::path& game_dir, const fs::path& target) {
  return "python3 -I tools/hd_export.py " + shell_quote(game_dir.string()) + " " + shell_quote(target.string());
}

std::string upscayl_bin_option(const std::optional<fs::path>& bin) {
  // Without a binary the option is left out entirely, so the command carries no --upscayl-bin.
  if (!bin) return {};
  return " --upscayl-bin " + shell_quote(bin->string());
}

namespace {

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += sep;
    out += item;
  }
  return out;
}

}  // namespace

std::optional<HdPackPlan> plan_hd_pack(const fs::path& game_dir, const fs::path& mods_folder,
                                       const std::string& game_code, const std::optional<fs::path>& pack,
                                       const std::vector<HdPart>& parts, const std::optional<fs::path>& upscayl_bin) {
  if (parts.empty()) return std::nullopt;
  HdPackPlan plan;
  plan.model = single_model(parts);
  // An existing pack is filled as given; otherwise the folder is named after the single model, or
  // as a mixed pack.
  plan.pack = pack ? *pack : mods_folder / hd_pack_dir_name(parts, game_code);
  plan.descriptions = join(part_descriptions(parts), ", ");

  const std::string base = hd_script_base(game_dir, plan.pack / "hd");
  const std::string bin = upscayl_bin_option(upscayl_bin);
  std::vector<std::string> seen;
  for (const auto& model : motif_models(parts)) {
    // Each model runs once: two motif parts on the same model share one command.
    if (std::find(seen.begin(), seen.end(), model) != seen.end()) continue;
    seen.push_back(model);
    // The patterns are quoted too: "LOC*" must reach the script, not the shell's globbing.
    plan.commands.push_back(base + " --motif " + shell_quote(join(motif_patterns(parts, model), ",")) +
                            " --upscayl " + shell_quote(model) + bin);
  }
  const auto sprites =
      std::find_if(parts.begin(), parts.end(), [](const HdPart& p) { return p.group == kSpritesGroup; });
  // Only the first sprites part is used, and its command comes after all the motif commands.
  if (sprites != parts.end())
    plan.commands.push_back(base + " --sans-decors --planches --sprites --upscayl " + shell_quote(sprites->model) +
                            bin);
  return plan;
}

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
  start_job(app, "hd", std::move(plan->commands));
}

}  // namespace vxl
