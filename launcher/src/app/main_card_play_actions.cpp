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
  const RequirementsReport& report = app.report;
  PlayCardInputs in;
  in.lang = app.lang();
  in.busy = !app.jobs.busy.is_idle();
  in.game_running = app.game_running;
  in.last_exit_code = app.last_exit_code;
  in.resume = app.settings.resume;
  in.resume_slot = app.settings.resume_slot;
  in.saves = &app.saves;
  in.report = PlayReport{report.done, report.built, report.engine_can_load_save, report.game_dir};
  in.screen = app.ctx.screen;
  if (auto location = resume_thumbnail_location(in)) in.thumbnail = loc_texture(app, *location);
  if (auto action = play_card(in, {app.settings, app.game_settings})) carry_out_play_action(app, *action);
}

}  // namespace vxl
