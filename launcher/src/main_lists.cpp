/*
 * Finds the saves folder of the recognised game version, under CORVANE_DATA or else the project
 * root, and rereads the saves and mods lists into the application record; with no base folder the
 * saves become an empty SaveFolderInfo.
 */
#include "main_lists.h"

#include "settings.h"
#include "version.h"

namespace vxl {

std::optional<std::filesystem::path> current_saves_dir(const LauncherApp& app) {
  std::optional<std::filesystem::path> base;
  if (auto data = env_text("CORVANE_DATA"); data && !data->empty())
    base = std::filesystem::path(*data);
  else
    base = app.project_root;
  if (!base) return std::nullopt;
  GameVersion v = GameVersion::fr;
  if (app.report.version)
    if (auto known = known_version(*app.report.version)) v = *known;
  return saves_dir_name(*base, v);
}

void refresh_saves_and_mods(LauncherApp& app) {
  if (auto dir = current_saves_dir(app))
    app.saves = scan_saves(*dir);
  else
    app.saves = SaveFolderInfo{};
  // Without a project root the mods list keeps its old entries.
  if (app.project_root) app.mods = list_mods(mods_dir(*app.project_root, app.game_settings.dir));
}

}  // namespace vxl
