/*
 * Builds the play card's inputs from the window's record each frame and draws the card. Whatever
 * action the card returns is applied in that same frame. An action either starts the engine
 * through launch_game or writes the card's choices straight into the launcher settings or the game
 * settings.
 */
#include "play_actions.h"

#include <variant>

#include "art_textures.h"
#include "play.h"
#include "visit_overloaded.h"

namespace vxl {

void carry_out_play_action(LauncherApp& app, const PlayAction& action) {
  app.ctx.request_repaint_after(1.0 / 60.0);
  LauncherSettings& settings = app.setup.settings;
  // Each PlayAction alternative has a branch. Animate changes no state: the repaint asked for
  // above is all it needs.
  std::visit(Overloaded{
                 [&](const play_act::Launch& a) { launch_game(app, a.slot); },
                 [](const play_act::Animate&) {},
                 [&](const play_act::SetStartOptions& a) {
                   // Only these four start options are copied here; the resume slot arrives
                   // through its own action.
                   settings.sound = a.options.sound;
                   settings.skip_intro = a.options.skip_intro;
                   settings.resume = a.options.resume;
                   settings.verbose = a.options.verbose;
                 },
                 [&](const play_act::SetResumeSlot& a) { settings.resume_slot = a.slot; },
                 // The card shows every field of the game's settings it hands back.
                 [&](const play_act::SetGameOptions& a) { app.setup.game_settings = a.settings; },
             },
             action);
}

void play_section(LauncherApp& app) {
  const RequirementsReport& report = app.setup.report;
  const LauncherSettings& settings = app.setup.settings;
  PlayCardInputs in;
  in.lang = app.lang();
  // The card counts as busy while any job runs, not only a build.
  in.busy = !app.jobs.busy.is_idle();
  in.game_running = app.game.running;
  in.last_exit_code = app.game.last_exit_code;
  in.resume = settings.resume;
  in.resume_slot = settings.resume_slot;
  // A pointer into the saves part rather than a copy, so the inputs are only good for this frame's
  // call.
  in.saves = &app.saves.folder;
  in.report = PlayReport{report.done, report.built, report.engine_can_load_save, report.game_dir};
  in.sound = settings.sound;
  in.skip_intro = settings.skip_intro;
  in.verbose = settings.verbose;
  in.game = app.setup.game_settings;
  in.screen = app.ctx.screen;
  // Every entry's picture, so a tick in this frame's chooser finds its own
  // (the saves card has made them already in the normal view).
  for (const auto& [slot, location] : resume_entries(app.saves.folder))
    if (auto picture = loc_texture(app.pictures, location)) in.thumbnails.emplace_back(location, *picture);
  // An action is applied in the frame it was clicked in, after the card has finished drawing.
  if (auto action = play_card(play_card_views(in))) carry_out_play_action(app, *action);
}

}  // namespace vxl
