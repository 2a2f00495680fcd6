#include "main_lists.h"

#include <algorithm>

#include "main_play.h"
#include "main_rows.h"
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
  const auto& models = app.upscayl_models;
  if (!models.empty() && std::find(models.begin(), models.end(), app.upscayl_model) == models.end())
    app.upscayl_model = models.front();
  app.art.header_hd_key.clear();
}

}  // namespace vxl
