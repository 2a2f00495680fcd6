#include "preview_section.h"

#include <imgui.h>

#include <variant>

#include "main_column_actions.h"

namespace vxl {

namespace {

PreviewView current_preview_view(const LauncherApp& app) {
  const SetupPart& setup = app.setup;
  const PicturesPart& pictures = app.pictures;
  const GameSettings& gs = setup.game_settings;
  PreviewCardInputs in;
  in.lang = setup.lang();
  in.game_running = app.game.running;
  in.choices = {gs.filter, gs.aspect_43, setup.settings.preview_zoom, setup.settings.preview_compare};
  in.hd_wanted = preview_hd_wanted(gs);
  in.divider = pictures.preview.divider;
  in.time = ImGui::GetTime();
  in.pictures = &pictures.art.backdrop_images;
  in.hd_pictures = &pictures.art.hd_images;
  in.hd_source = pictures.art.hd_images_key;
  in.game_dir = pictures.art.game_dir;
  return preview_view(in);
}

}  // namespace

void prepare_preview(PreviewView& v, PicturesPart& pictures, std::pair<std::uint32_t, std::uint32_t> pixels) {
  PreviewState& st = pictures.preview;
  const std::optional<PreviewKey> key = preview_key(v, pixels.first, pixels.second);
  if (key) render_preview(st, pictures.textures.get(), *v.picture, key->hd ? v.hd_picture : nullptr, *key);
  v.preview = st.preview;
  v.original = st.original;
  v.hd = key && key->hd;
}

void preview_section(LauncherApp& app) {
  PreviewState& st = app.pictures.preview;
  // The frame that drew these is on the screen now.
  st.superseded.clear();
  // The area spans the card's width, below the controls row.
  const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
  const auto pixels = preview_area_pixels(ImGui::GetContentRegionAvail().x, scale.x, scale.y);
  PreviewView v = current_preview_view(app);
  prepare_preview(v, app.pictures, pixels);
  const std::optional<PreviewAction> action = preview_card(v);
  if (!action) return;
  carry_out_preview_action(app.setup, app.pictures, *action);
  if (std::holds_alternative<preview_act::Choose>(*action)) {
    // This frame draws the old textures: they go once it is shown.
    if (st.preview) st.superseded.push_back(std::move(*st.preview));
    if (st.original) st.superseded.push_back(std::move(*st.original));
    st.preview.reset();
    st.original.reset();
    PreviewView next = current_preview_view(app);
    prepare_preview(next, app.pictures, pixels);
    app.ctx.request_repaint();
  }
}

}  // namespace vxl
