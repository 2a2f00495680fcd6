/*
 * Builds the window's bars each frame and carries out what they return. Each panel gets a view
 * struct made from the LauncherApp record, draws it and may return an action; std::visit then
 * applies that action to the record. The header needs work before its view is made: its clock is
 * advanced, its HD pictures are asked for when their key changes, and its shade texture is remade
 * when its rows change. frame_header runs these steps in that order, so the view always sees the
 * current pictures and shade.
 */
#include "frame.h"

#include <imgui.h>

#include <utility>
#include <variant>

#include "i18n.h"
#include "art_textures.h"
#include "column.h"
#include "frame_model.h"
#include "page.h"
#include "rows.h"
#include "tasks.h"
#include "ui.h"
#include "window.h"
#include "plat_system.h"
#include "visit_overloaded.h"
#include "window.h"

namespace vxl {

// The key combines the game folder, the HD flag, the disabled list, the mods' keys and the
// recognised version code. An unchanged key returns at once, so only a real change cancels or
// posts work. on_hd_backdrops drops any answer whose key no longer matches the stored one.
void refresh_hd_backdrops(LauncherApp& app) {
  const bool hd = header_hd_flag(app.setup.game_settings);
  const std::string code(recognised_code(app.setup.report));
  const std::string key = header_hd_key(app.pictures.art.game_dir, hd, app.setup.game_settings.disabled,
                                        mod_list_keys(app.mods.list), code);
  if (key == app.pictures.art.header_hd_key) return;
  app.pictures.art.header_hd_key = key;
  if (!hd) {
    // Nothing to decode: whatever the decoder still holds answers nothing.
    app.pictures.hd_decoder.cancel();
    show_hd_backdrops(app.pictures, key,
                      hd_replacement_pictures(app.pictures.art.backdrop_names, false, {}, {}, code));
    return;
  }
  // The HD slots are sized to the backdrop names while the decode runs. header_view checks each
  // index against hd_textures.size() and falls back to the game's own picture for any slot that is
  // still empty.
  const std::size_t n = app.pictures.art.backdrop_names.size();
  app.pictures.art.hd_images.resize(n);
  app.pictures.art.hd_textures.resize(n);
  post_hd_backdrops(app.pictures.hd_decoder, app.tx,
                    HdBackdropRequest{key, app.pictures.art.backdrop_names, app.mods.list,
                                      app.setup.game_settings.disabled, code});
}

void prepare_header_shade(PicturesPart& pictures, float top, float bottom) {
  // Thin bands across the whole width are costly to a software renderer
  // (the header repaints 25 times a second while it animates): the same
  // rows come from one quad over a texture of one texel per row.
  if (!pictures.textures ||
      (pictures.header_shade && pictures.header_shade->top == top && pictures.header_shade->bottom == bottom))
    return;
  // The record is stored even when there are no rows or the texture is not made, with texture left
  // empty. This keeps the early return true for the same top and bottom, so a failed creation is
  // not retried every frame.
  const ShadeRows rows = shade_rows(top, bottom);
  HeaderShadeTexture made{std::nullopt, top, bottom, rows.first_row, int(rows.alpha.size())};
  if (!rows.alpha.empty()) {
    // The image is one texel wide and one row per alpha entry: 90 rows give 360 bytes. Every texel
    // has the same colour, and only the alpha differs from row to row.
    RgbaImage image{std::vector<std::uint8_t>(rows.alpha.size() * 4), 1, rows.alpha.size()};
    for (std::size_t i = 0; i < rows.alpha.size(); ++i) {
      image.pixels[i * 4 + 0] = 20;
      image.pixels[i * 4 + 1] = 17;
      image.pixels[i * 4 + 2] = 36;
      image.pixels[i * 4 + 3] = rows.alpha[i];
    }
    if (TextureRef t = pictures.textures->create("header_shade", image, TextureFilter::Nearest)) made.texture = t;
  }
  pictures.header_shade = made;
}

HeaderView header_view(const LauncherApp& app, float width) {
  const ArtState& art = app.pictures.art;
  HeaderView v;
  v.width = width;
  v.lang = app.lang();
  v.ui_scale = app.setup.settings.ui_scale;
  v.clock = app.pictures.header_clock;
  const bool use_hd = header_uses_hd(app.setup.game_settings);
  v.backdrops.reserve(art.backdrop_textures.size());
  for (std::size_t i = 0; i < art.backdrop_textures.size(); ++i) {
    // An HD picture is the whole picture; the game's own is cut to its lit part.
    HeaderBackdrop b;
    // The HD texture is used only when its slot exists, holds a load result and that reference is
    // non-empty. Otherwise the game's picture is drawn, cut to its rect when one is recorded.
    if (use_hd && i < art.hd_textures.size() && art.hd_textures[i] && *art.hd_textures[i]) {
      b.texture = art.hd_textures[i]->get();
    } else {
      b.texture = art.backdrop_textures[i].get();
      if (i < art.backdrop_rects.size()) b.rect = art.backdrop_rects[i];
    }
    v.backdrops.push_back(b);
  }
  if (art.logo && *art.logo) v.logo = art.logo->get();
  if (app.pictures.textures && app.pictures.header_shade) v.shade = &*app.pictures.header_shade;
  return v;
}

StatusView status_view(const LauncherApp& app) {
  const std::uint8_t lang = app.lang();
  StatusView v;
  v.items =
      status_items(app.setup.report, app.setup.settings.game_path, app.setup.project_root.has_value(), lang);
  if (update_mark_shown(app.updates.launcher_rebuilt, app.updates.info))
    v.update_mark = tr(lang, "Mise à jour disponible", "Update available");
  // The job strip and its Stop button appear only for a running job, not while requirements are
  // being checked.
  if (app.jobs.busy.is_job())
    v.job = StatusJob{job_label_text(app.jobs.busy.running_job, lang), tr(lang, "Arrêter", "Stop"),
                      tr(lang, "Arrête la tâche en cours", "Stops the running task"),
                      running_progress_view(app.jobs, lang)};
  v.log_button = app.log_visible ? tr(lang, "Masquer le journal", "Hide log") : tr(lang, "Journal", "Log");
  v.setup_button = shows_setup_view(app.setup) ? tr(lang, "Replier la configuration", "Collapse setup")
                                               : tr(lang, "Configurer", "Setup");
  v.support_hover = tr(lang, "Soutenir le projet : offrez-moi un café", "Support the project: buy me a coffee") +
                    " (" + kSupportShort + ")";
  return v;
}

LogView log_view(const LauncherApp& app) {
  const std::uint8_t lang = app.lang();
  return LogView{tr(lang, "Journal", "Log"), tr(lang, "Effacer", "Clear"), tr(lang, "Copier", "Copy"), app.log};
}

void music_follow_language(MusicPlayer& music, std::uint8_t lang) {
  // A language that already has its track changes nothing. Otherwise the track is closed and
  // reset, and it restarts only if it was playing, so a paused menu stays silent.
  if (music.track == lang) return;
  const bool was_playing = music.playing;
  if (music.open) music_close(music);
  music.open = false;
  music.playing = false;
  music.track = lang;
  if (was_playing) music_start(music);
}

void stop_running_job(LauncherApp& app) { app.jobs.stop(); }

void carry_out_header_action(LauncherApp& app, const HeaderAction& action) {
  std::visit(Overloaded{
                 [&](const header_act::Language& a) {
                   app.setup.settings.lang = a.lang;
                   // A language change from the header also switches the menu track.
                   music_follow_language(app.game.music, a.lang);
                 },
                 [&](const header_act::Scale& a) { app.setup.settings.ui_scale = a.ui_scale; },
             },
             action);
}

void carry_out_status_action(LauncherApp& app, const StatusAction& action) {
  std::visit(Overloaded{
                 [&](status_act::Stop) { stop_running_job(app); },
                 [&](status_act::ToggleLog) { app.log_visible = !app.log_visible; },
                 [&](status_act::ToggleSetup) { app.setup.shown = !shows_setup_view(app.setup); },
                 // No card line here: the log tells a link that did not open.
                 [&](status_act::OpenSupport) {
                   // open_path returns a reason only on failure, and that reason is logged with
                   // the "!!" prefix used for other failures.
                   if (const auto why = open_path(std::string(kSupportUrl)))
                     append_log(app, "!! " + std::string(kSupportUrl) + " : " + why->text);
                 },
                 [&](status_act::Relayout) { app.ctx.request_repaint(); },
             },
             action);
}

void carry_out_log_action(LauncherApp& app, const LogAction& action) {
  std::visit(Overloaded{
                 [&](log_act::Clear) { app.log.clear(); },
                 [&](log_act::Copy) {
                   // The lines are joined with '\n' and no trailing newline. An empty log puts an
                   // empty string on the clipboard.
                   std::string all;
                   for (std::size_t i = 0; i < app.log.size(); ++i) {
                     if (i) all += '\n';
                     all += app.log[i];
                   }
                   ImGui::SetClipboardText(all.c_str());
                 },
             },
             action);
}

void frame_header(LauncherApp& app, float width) {
  // While the clock animates, a repaint is asked for after 0.04 s, which gives the 25 frames a
  // second mentioned above.
  if (advance_header_clock(ImGui::GetTime(), app.ctx.had_input, app.ctx.focused, app.game.running,
                           app.last_input_time, app.pictures.header_clock))
    app.ctx.request_repaint_after(0.04);
  refresh_hd_backdrops(app);
  // The shade follows the header's screen position and its scaled height. Scrolling or a scale
  // change gives new rows, and with them a new texture.
  const float top = ImGui::GetCursorScreenPos().y;
  prepare_header_shade(app.pictures, top, top + px(kHeaderHeight));
  if (auto action = header_panel(header_view(app, width))) carry_out_header_action(app, *action);
}

void frame_top_bar(LauncherApp& app) {
  if (auto action = status_panel(status_view(app))) carry_out_status_action(app, *action);
}

void frame_log(LauncherApp& app) {
  if (auto action = log_panel(log_view(app))) carry_out_log_action(app, *action);
}

void central_panel(LauncherApp& app) {
  // Without a project folder, only the red message is drawn and no columns are drawn.
  if (!app.setup.project_root) {
    ui::text_wrapped_colored(ui::kRed, tr(app.lang(),
                                         "Dossier du projet introuvable : placez le launcher dans VexwoldRecomp (à "
                                         "côté de build.bat).",
                                         "Project folder not found: put the launcher inside VexwoldRecomp (next to "
                                         "build.bat)."));
    return;
  }
  ImGui::BeginChild("##main_scroll", ImVec2(0, 0), false);
  // The offset of one view means nothing in the other: a switch starts the
  // new view at its top (from the next frame on, which is asked for now).
  const bool setup_view = shows_setup_view(app.setup);
  // std::exchange stores this frame's view and returns the previous one. On the first frame
  // nothing is stored yet, so value_or makes both sides equal and the scroll position is not
  // reset.
  if (std::exchange(app.setup.shown_drawn, setup_view).value_or(setup_view) != setup_view) {
    ImGui::SetScrollY(0.0f);
    app.ctx.request_repaint();
  }
  // EndTable is called only when BeginTable succeeded, as ImGui requires. EndChild is always
  // called, matching BeginChild whatever it returned.
  if (ImGui::BeginTable("##columns", 2, ImGuiTableFlags_SizingStretchSame)) {
    main_page(app);
    ImGui::EndTable();
  }
  ImGui::EndChild();
}

}  // namespace vxl
