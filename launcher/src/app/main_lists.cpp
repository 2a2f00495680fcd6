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
  if (auto dir = game_saves_dir(app)) app.saves = scan_saves(*dir);
  const auto version = recognised_version(app.report);
  const auto current = static_cast<std::uint8_t>(version ? version_index(*version) : 0);
  if (app.project_root)
    app.other_saves = saves_by_version(*app.project_root, current);
  else
    app.other_saves.clear();
  app.f12_saves = list_f12_saves(recognised_code(app.report));
}

void rescan_mods(LauncherApp& app) {
  if (app.project_root)
    app.mods = list_mods(mods_dir(*app.project_root, app.game_settings.dir));
  else
    app.mods.clear();
  app.upscayl_bin = find_upscayl_bin();
  app.upscayl_models = app.upscayl_bin ? list_upscayl_models(*app.upscayl_bin) : std::vector<std::string>{};
  // The choice stays while listed and writable into a pack's mod.ini, else
  // the first such model is taken; with none, it is left alone.
  const auto& models = app.upscayl_models;
  const auto choosable = [](const std::string& m) { return !mod_ini_value_fault(m); };
  const bool listed = std::find(models.begin(), models.end(), app.upscayl_model) != models.end();
  if (!listed || !choosable(app.upscayl_model)) {
    const auto first = std::find_if(models.begin(), models.end(), choosable);
    if (first != models.end()) app.upscayl_model = *first;
  }
  app.art.header_hd_key.clear();
}

}  // namespace vxl
