/*
 * Re-reads the saves, F12-menu saves and mods lists from disk into their parts of the record.
 * refresh_saves reads the recognised version's saves folder and every other version's folders
 * under the project root. When one of them is held by another process, it keeps the old list and
 * sets a retry time. Any recovery record set aside during the listing is reported in the saves
 * card's result line.
 */
#include "lists.h"

#include <algorithm>

#include "play.h"
#include "rows.h"
#include "mods.h"
#include "mods_upscayl.h"
#include "saves_f12.h"
#include "version.h"

namespace vxl {

Said record_set_aside_said(const std::filesystem::path& aside) {
  // The text is given in French and English, with "{s}" replaced by the set-aside record's path.
  return Said().text("Un registre de reprise endommagé a été trouvé et mis de côté : {s}",
                     "A damaged recovery record was found and set aside: {s}", "{s}", aside.string());
}

namespace {

// A damaged recovery record found while listing: set aside once, so told
// once, in the saves card's result line.
void tell_record_set_aside(SavesPart& saves, const SaveFolderInfo& info) {
  if (!info.record_set_aside) return;
  // With several records set aside, the last one told stays in the line.
  saves.status = ResultLine{false, record_set_aside_said(*info.record_set_aside)};
}

}  // namespace

void refresh_saves(SavesPart& saves, const SetupPart& setup, std::chrono::steady_clock::time_point now) {
  bool busy = false;
  if (auto dir = game_saves_dir(setup)) {
    // With no result, the folder is held by another process: the last list stays and a retry is
    // set.
    if (auto info = try_scan_saves(*dir)) {
      saves.folder = std::move(*info);
      tell_record_set_aside(saves, saves.folder);
    } else {
      busy = true;
    }
  }
  const auto version = recognised_version(setup.report);
  // An unrecognised version counts as index 0.
  const auto current = static_cast<std::uint8_t>(version ? version_index(*version) : 0);
  if (setup.project_root)
    saves.others = saves_by_version(*setup.project_root, current, saves.others, &busy);
  else
    saves.others.clear();
  for (const auto& [other, info] : saves.others) tell_record_set_aside(saves, info);
  saves.busy_retry_at.reset();
  // The retry time is cleared first, so it stays set only while some folder is still held.
  if (busy) saves.busy_retry_at = now + kBusySavesRetry;
}

void refresh_lists(SavesPart& saves, F12Part& f12, const SetupPart& setup) {
  refresh_saves(saves, setup, std::chrono::steady_clock::now());
  // The F12-menu saves follow the recognised game code.
  f12.saves = list_f12_saves(recognised_code(setup.report));
}

void rescan_mods(ModsPart& mods, PicturesPart& pictures, const SetupPart& setup) {
  // With no project root the mods list is emptied.
  if (setup.project_root)
    mods.list = list_mods(mods_dir(*setup.project_root, setup.game_settings.dir));
  else
    mods.list.clear();
  mods.upscayl_bin = find_upscayl_bin();
  mods.upscayl_models =
      mods.upscayl_bin ? list_upscayl_models(*mods.upscayl_bin) : std::vector<std::string>{};
  // The choice stays while listed and writable into a pack's mod.ini, else
  // the first such model is taken; with none, it is left alone.
  const auto& models = mods.upscayl_models;
  const auto choosable = [](const std::string& m) { return !mod_ini_value_fault(m); };
  // For example, a chosen model that is no longer listed is replaced by the first listed model
  // that mod_ini_value_fault accepts.
  const bool listed = std::find(models.begin(), models.end(), mods.upscayl_model) != models.end();
  if (!listed || !choosable(mods.upscayl_model)) {
    const auto first = std::find_if(models.begin(), models.end(), choosable);
    if (first != models.end()) mods.upscayl_model = *first;
  }
  // Clearing the key makes the header reload its HD backdrops.
  pictures.art.header_hd_key.clear();
}

}  // namespace vxl
