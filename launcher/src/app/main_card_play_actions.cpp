#include "main_card_play_actions.h"

#include <variant>

#include "main_art_textures.h"
#include "main_play.h"

namespace vxl {

void carry_out_play_action(LauncherApp& app, const PlayAction& action) {
  app.ctx.request_repaint_after(1.0 / 60.0);
  if (const auto* launch = std::get_if<play_act::Launch>(&action)) launch_game(app, launch->slot);
}

void play_section(LauncherApp& app) {
  const RequirementsReport& report = app.setup.report;
  PlayCardInputs in;
  in.lang = app.lang();
  in.busy = !app.jobs.busy.is_idle();
  in.game_running = app.game.running;
  in.last_exit_code = app.game.last_exit_code;
  in.resume = app.setup.settings.resume;
  in.resume_slot = app.setup.settings.resume_slot;
  in.saves = &app.saves.folder;
  in.report = PlayReport{report.done, report.built, report.engine_can_load_save, report.game_dir};
  in.screen = app.ctx.screen;
  // Every entry's picture, so a tick in this frame's chooser finds its own
  // (the saves card has made them already in the normal view).
  for (const auto& [slot, location] : resume_entries(app.saves.folder))
    if (auto picture = loc_texture(app.pictures, location)) in.thumbnails.emplace_back(location, *picture);
  if (auto action = play_card(in, {app.setup.settings, app.setup.game_settings}))
    carry_out_play_action(app, *action);
}

}  // namespace vxl
