/*
 * Turns the picture groups a player ticks into parts, plans the hd_export.py commands that build a
 * pack from them, and places the pack once the job ends. checked_hd_parts gives the parts, and
 * plan_hd_pack derives from them the pack folder, its single model or description list, and the
 * commands. hd_pack_staging picks where the job writes. Afterwards, finish_hd_pack writes mod.ini
 * there and moves a staged pack into the mods folder, while drop_hd_pack removes a staged pack
 * after failure. Groups 0 to 2 reach the script as name patterns, and group 3 through the sprite
 * options.
 */
#include "mods_hdpack.h"

#include <algorithm>

#include "file_write.h"
#include "mods.h"
#include "plat_file.h"
#include "plat_temp.h"
#include "plat_text.h"

namespace vxl {

namespace fs = std::filesystem;

// Example: ticked {yes, no, yes, yes} with same_model false gives parts for groups 0, 2 and 3,
// each with group_models of its row.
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

// A single part with a model other than the first's gives nothing; one part alone always yields
// its model.
std::optional<std::string> single_model(const std::vector<HdPart>& parts) {
  if (parts.empty()) return std::nullopt;
  for (const auto& p : parts)
    if (p.model != parts.front().model) return std::nullopt;
  return parts.front().model;
}

std::string hd_pack_dir_name(const std::vector<HdPart>& parts, const std::string& game_code) {
  if (auto model = single_model(parts)) return upscayl_pack_dir_name(*model, game_code);
  return perso_pack_dir_name(game_code);
}

// -I runs Python in isolated mode, so PYTHON* environment variables and the user's site folder do
// not affect the script. The relative tools/ path resolves against the job's working folder, the
// project root.
std::string hd_script_base(const fs::path& game_dir, const fs::path& target) {
  return "python3 -I tools/hd_export.py " + shell_quote_path(game_dir) + " " + shell_quote_path(target);
}

std::string script_option(std::string_view name, std::string_view value) {
  return " --" + std::string(name) + "=" + shell_quote(value);
}

std::string upscayl_bin_option(const std::optional<fs::path>& bin) {
  if (!bin) return {};
  return script_option("upscayl-bin", bin->string());
}

std::string repair_command(const fs::path& game_dir, const fs::path& pack, std::string_view model,
                           const std::optional<fs::path>& upscayl_bin) {
  return hd_script_base(game_dir, pack / "hd") + " --reparer" + script_option("upscayl", model) +
         upscayl_bin_option(upscayl_bin);
}

std::pair<std::string, std::string> export_commands(const fs::path& game_dir, const fs::path& target) {
  std::string first = hd_script_base(game_dir, target);
  // The second run adds the sprite options, the same ones plan_hd_pack uses for group 3.
  std::string second = first + " --sans-decors --planches --sprites";
  return {std::move(first), std::move(second)};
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

// Builds one command per distinct model of groups 0 to 2, in order of first use, each joining the
// patterns of every group with that model, then at most one sprites command. Example: décors and
// barre with model A, cinématiques and sprites with B give --motif LOC*,PANEL1,PANEL2 with A,
// --motif CLIO1,… with B, then the sprites run with B.
std::optional<HdPackPlan> plan_hd_pack(const fs::path& game_dir, const fs::path& mods_folder,
                                       const std::string& game_code, const std::optional<fs::path>& pack,
                                       const std::vector<HdPart>& parts, const std::optional<fs::path>& upscayl_bin) {
  if (parts.empty()) return std::nullopt;
  HdPackPlan plan;
  plan.model = single_model(parts);
  // A given pack folder is used as it is; otherwise the name comes from hd_pack_dir_name, the same
  // name the card shows.
  plan.pack = pack ? *pack : mods_folder / hd_pack_dir_name(parts, game_code);
  plan.descriptions = join(part_descriptions(parts), ", ");

  const std::string base = hd_script_base(game_dir, plan.pack / "hd");
  const std::string bin = upscayl_bin_option(upscayl_bin);
  std::vector<std::string> seen;
  for (const auto& model : motif_models(parts)) {
    if (std::find(seen.begin(), seen.end(), model) != seen.end()) continue;
    seen.push_back(model);
    // The patterns are quoted too: "LOC*" must reach the script, not the shell's globbing.
    plan.commands.push_back(base + " --motif " + shell_quote(join(motif_patterns(parts, model), ",")) +
                            script_option("upscayl", model) + bin);
  }
  // Only the first sprites part is used; checked_hd_parts makes at most one part per group.
  const auto sprites =
      std::find_if(parts.begin(), parts.end(), [](const HdPart& p) { return p.group == kSpritesGroup; });
  if (sprites != parts.end())
    plan.commands.push_back(base + " --sans-decors --planches --sprites" + script_option("upscayl", sprites->model) +
                            bin);
  return plan;
}

fs::path hd_pack_staging(const fs::path& pack) {
  std::error_code ec;
  // Anything at that place, a file or a link included, means the pack is worked on in place.
  if (fs::symlink_status(pack, ec).type() != fs::file_type::not_found) return pack;
  return temp_name_beside(pack);
}

std::optional<std::string> finish_hd_pack(const HdPackFinish& finish) {
  // mod.ini goes into the staging folder before the move, so the pack appears in the mods folder
  // already described.
  if (finish.model)
    write_upscayl_pack_ini(finish.staging, *finish.model, finish.game_code);
  else
    write_composite_pack_ini(finish.staging, finish.descriptions, finish.game_code);
  // A pack worked on in place has nothing to move.
  if (finish.staging == finish.pack) return std::nullopt;
  // Not over another's folder: a pack of that name made meanwhile stays. A
  // failed flush of the mods folder is said too: the pack is in place but
  // may not outlive a power cut.
  if (const std::error_code ec = vxr::move_no_replace(finish.staging, finish.pack))
    return ec.message() + " : " + finish.pack.string();
  return std::nullopt;
}

void drop_hd_pack(const HdPackFinish& finish) {
  // A pack worked on in place is kept even if only half built.
  if (finish.staging == finish.pack) return;
  std::error_code ignored;
  fs::remove_all(finish.staging, ignored);
}

}  // namespace vxl
