/*
 * Rebuilds the window's lists from the current report and folders: this version's saves and those
 * of the other versions, the F12 saves, the mods, and the upscaling binary and its models.
 */
#include "main_lists.h"

#include <algorithm>

#include "main_play.h"
#include "main_rows.h"
#include "mods.h"
#include "mods_upscayl.h"
#include "saves_f12.h"
#include "version.h"

namespace vxl {

void refresh_lists(LauncherApp& app) {
  if (auto dir = game_saves_dir(app)) app.saves.folder = scan_saves(*dir);
  const auto version = recognised_version(app.setup.report);
  // With no recognised version, index 0 is passed as the current one, so saves_by_version always
  // gets a value to compare against.
  const auto current = static_cast<std::uint8_t>(version ? version_index(*version) : 0);
  if (app.setup.project_root)
    app.saves.others = saves_by_version(*app.setup.project_root, current);
  else
    app.saves.others.clear();
  app.f12.saves = list_f12_saves(recognised_code(app.setup.report));
}

void rescan_mods(LauncherApp& app) {
  if (app.setup.project_root)
    app.mods.list = list_mods(mods_dir(*app.setup.project_root, app.setup.game_settings.dir));
  else
    app.mods.list.clear();
  app.mods.upscayl_bin = find_upscayl_bin();
  app.mods.upscayl_models = app.mods.upscayl_bin ? list_upscayl_models(*app.mods.upscayl_bin) : std::vector<std::string>{};
  // The choice stays while listed and writable into a pack's mod.ini, else
  // the first such model is taken; with none, it is left alone.
  const auto& models = app.mods.upscayl_models;
  const auto choosable = [](const std::string& m) { return !mod_ini_value_fault(m); };
  const bool listed = std::find(models.begin(), models.end(), app.mods.upscayl_model) != models.end();
  if (!listed || !choosable(app.mods.upscayl_model)) {
    const auto first = std::find_if(models.begin(), models.end(), choosable);
    if (first != models.end()) app.mods.upscayl_model = *first;
  }
  // Clearing the key means the next header key compared against it differs, so the header's HD
  // pictures are asked for again after a rescan.
  app.pictures.art.header_hd_key.clear();
}

}  // namespace vxl
