/*
 * Renders the preview card's pictures into textures before the card is drawn, then applies the
 * card's action. preview_section builds a view from the window's state. prepare_preview asks
 * render_preview for new textures only when the preview key changes, and the card draws what the
 * view then holds. When the player picks a new choice, the old textures move to a superseded list
 * that lives until the next frame. The view is then rebuilt and rendered again, so the new choice
 * shows at once.
 */
#include "preview_section.h"

#include <imgui.h>

#include <variant>

#include "column_actions.h"
#include "preview.h"

namespace vxl {

namespace {

// The returned view points into the pictures part's images, so it is valid only while those stay
// as they are.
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

bool render_preview(PreviewState& state, TextureFactory* factory, const RgbaImage& picture, const RgbaImage* hd,
                    const PreviewKey& key) {
  // Below 9 pixels in either size, nothing is rendered and the last key is kept, so the next large
  // enough size still renders.
  if (key.width < 9 || key.height < 9) return false;
  // An equal key means the textures on hand already show it.
  if (state.key && *state.key == key) return false;
  // The pixel buffer must hold exactly 4 bytes per pixel: a 320×200 picture needs 256000 bytes, or
  // nothing is rendered.
  if (!factory || picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() != picture.width * picture.height * 4)
    return false;
  // The grid is cut from the crop even when HD is drawn, because compare mode renders its original
  // from it.
  const PreviewCrop c = preview_crop(picture.width, picture.height, key.width, key.height, key.aspect_43, key.zoom);
  const RgbGrid grid = rgb_grid_from_rgba(picture.pixels, picture.width, c.x, c.y, c.w, c.h);
  RgbaImage out;
  out.width = key.width;
  out.height = key.height;
  // HD is drawn only when the key asks for it and the HD picture is a well-formed RGBA buffer;
  // otherwise the chosen filter is applied to the cropped original.
  const bool use_hd = key.hd && hd && hd->width > 0 && hd->height > 0 &&
                      hd->pixels.size() == hd->width * hd->height * 4;
  if (use_hd)
    out.pixels = render_zoom_view(*hd, key.width, key.height, float(c.x), float(c.y), float(c.w), float(c.h));
  else
    out.pixels = render_filter_preview(grid, std::uint64_t(key.filter), key.width, key.height);
  // The old picture goes before the new one is made: one of each at a time.
  state.preview.reset();
  // A refused create leaves the preview empty, and the card gets none.
  if (auto t = factory->create("preview", out, TextureFilter::Nearest)) state.preview = t;
  state.original.reset();
  // In compare mode, the second texture shows the same crop with the Nearest filter, at the same
  // size as the first.
  if (key.compare) {
    out.pixels = render_filter_preview(grid, std::uint64_t(DisplayFilter::Nearest), key.width, key.height);
    if (auto t = factory->create("preview_orig", out, TextureFilter::Nearest)) state.original = t;
  }
  // Remembered even when the factory refused, so a refusal is not retried
  // every frame.
  state.key = key;
  ++state.renders;
  return true;
}

void prepare_preview(PreviewView& v, PicturesPart& pictures, std::pair<std::uint32_t, std::uint32_t> pixels) {
  PreviewState& st = pictures.preview;
  const std::optional<PreviewKey> key = preview_key(v, pixels.first, pixels.second);
  // When preview_key gives none, nothing is rendered, the textures made last are still handed on,
  // and hd is false.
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
  // Measured in framebuffer pixels, so on a scaled display each texture pixel matches a screen
  // pixel.
  const auto pixels = preview_area_pixels(ImGui::GetContentRegionAvail().x, scale.x, scale.y);
  PreviewView v = current_preview_view(app);
  prepare_preview(v, app.pictures, pixels);
  const std::optional<PreviewAction> action = preview_card(v);
  if (!action) return;
  // The action updates the setup and pictures parts first; only a Choose needs new textures in
  // this frame.
  carry_out_preview_action(app.setup, app.pictures, *action);
  if (std::holds_alternative<preview_act::Choose>(*action)) {
    // This frame draws the old textures: they go once it is shown.
    if (st.preview) st.superseded.push_back(std::move(*st.preview));
    if (st.original) st.superseded.push_back(std::move(*st.original));
    st.preview.reset();
    st.original.reset();
    // Built again so the view carries the choice just applied, and rendered now rather than a
    // frame later.
    PreviewView next = current_preview_view(app);
    prepare_preview(next, app.pictures, pixels);
    // Another frame is asked for so the new textures appear without waiting for input.
    app.ctx.request_repaint();
  }
}

}  // namespace vxl
