/*
 * Draws the launcher window's fixed parts: the animated header, the status bar with its right-hand
 * buttons, the log panel and the scrolling central area. The header paints into a rectangle it
 * reserves with a Dummy, in layers: bar fill, crossfading slideshow, shade, logo or title,
 * subtitle. The language and scale choosers then sit in small children over its right side. The
 * header reads state kept in `app.pictures` across frames: the header clock, the cached shade
 * texture, and the HD key that `refresh_hd_backdrops` compares on every frame. `top_bar` draws the
 * status rows inside a group, then places the right-hand group from the ends `status_bar` returns,
 * and keeps the music slot's width in ImGui state storage from one frame to the next.
 */
#include "main_frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "languages.h"
#include "i18n.h"
#include "main_art_textures.h"
#include "main_card_widgets.h"
#include "main_column.h"
#include "main_frame_model.h"
#include "main_jobs.h"
#include "main_jobs_start.h"
#include "main_page.h"
#include "main_tasks.h"
#include "main_ui.h"
#include "main_widget_kit.h"
#include "main_window.h"
#include "plat.h"
#include "main_rows.h"
#include "text_fit.h"

namespace vxl {

namespace {

// Opaque colour painted under the whole header first, so it shows through any part the slideshow
// leaves uncovered or fades.
constexpr ImU32 kBarFill = IM_COL32(14, 12, 26, 255);
constexpr ImU32 kCentralFill = IM_COL32(20, 17, 36, 255);

// Picks picture i: the HD texture when HD is asked for and that slot exists and holds a loaded
// texture, else the game's backdrop, else null. An index past either list falls through to the
// next choice.
const Texture* backdrop_at(const PicturesPart& pictures, std::size_t i, bool use_hd) {
  if (use_hd && i < pictures.art.hd_textures.size() && pictures.art.hd_textures[i] &&
      *pictures.art.hd_textures[i])
    return pictures.art.hd_textures[i]->get();
  if (i < pictures.art.backdrop_textures.size() && pictures.art.backdrop_textures[i])
    return pictures.art.backdrop_textures[i].get();
  return nullptr;
}

// Returns the stored cut for a game picture. An HD picture, or an index with no stored cut, uses
// the whole texture, 0 to 1 on both axes.
std::array<float, 4> backdrop_rect(const PicturesPart& pictures, std::size_t i, bool hd) {
  // An HD picture is the whole picture; the game's own is cut to its lit part.
  if (!hd && i < pictures.art.backdrop_rects.size()) return pictures.art.backdrop_rects[i];
  return {0.0f, 0.0f, 1.0f, 1.0f};
}

// Paints the frame that `slideshow_at` derives from the header clock: the current picture fully
// opaque, then, while a crossfade runs, the next one over it at `fade` opacity, each with its own
// focus.
void paint_slideshow(const PicturesPart& pictures, const GameSettings& game_settings, ImDrawList* dl,
                     ImVec2 a, ImVec2 b) {
  // The count follows the game's backdrops, not the HD list; with none, only the bar fill shows.
  const std::size_t n = pictures.art.backdrop_textures.size();
  if (n == 0) return;
  const SlideFrame f = slideshow_at(pictures.header_clock, n);
  const bool use_hd = header_uses_hd(game_settings);
  auto paint = [&](std::size_t i, float opacity, float focus) {
    // The same test as in `backdrop_at` is repeated so the rectangle matches the texture actually
    // drawn; an HD slot that is still empty gets the game picture's cut.
    const bool hd = use_hd && i < pictures.art.hd_textures.size() && pictures.art.hd_textures[i] &&
                    *pictures.art.hd_textures[i];
    if (const Texture* t = backdrop_at(pictures, i, use_hd))
      paint_image_fit(dl, a, b, *t, backdrop_rect(pictures, i, hd), opacity, focus);
  };
  paint(f.index, 1.0f, f.focus);
  if (f.fade > 0.0f) paint(f.next, f.fade, f.next_focus);
}

}  // namespace

// Called every frame by `header_panel`. It does work only when the key built from the game folder,
// HD flag, disabled list, mod list and recognised code changes, so one change posts one request.
void refresh_hd_backdrops(LauncherApp& app) {
  const bool hd = header_hd_flag(app.setup.game_settings);
  const std::string code(recognised_code(app.setup.report));
  const std::string key = header_hd_key(app.pictures.art.game_dir, hd, app.setup.game_settings.disabled,
                                        mod_list_keys(app.mods.list), code);
  if (key == app.pictures.art.header_hd_key) return;
  // The key is stored before any decoding finishes, so later frames with the same inputs return
  // early instead of posting again.
  app.pictures.art.header_hd_key = key;
  if (!hd) {
    // Nothing to decode: whatever the decoder still holds answers nothing.
    app.pictures.hd_decoder.cancel();
    // With HD off, the replacement list is built with the HD flag false and empty mod inputs and
    // shown at once, with no decoding.
    show_hd_backdrops(app.pictures, key,
                      hd_replacement_pictures(app.pictures.art.backdrop_names, false, {}, {}, code));
    return;
  }
  // Both HD arrays get one slot per backdrop name before posting, so the bounds checks in
  // `backdrop_at` hold. The slots stay empty until decoded images come back, and the game pictures
  // are shown meanwhile.
  const std::size_t n = app.pictures.art.backdrop_names.size();
  app.pictures.art.hd_images.resize(n);
  app.pictures.art.hd_textures.resize(n);
  post_hd_backdrops(app.pictures.hd_decoder, app.tx,
                    HdBackdropRequest{key, app.pictures.art.backdrop_names, app.mods.list,
                                      app.setup.game_settings.disabled, code});
}

// Darkens the lower 65% of the area in 32 equal bands starting 35% down. For example, a 200-high
// header gets bands about 4.06 high running from a.y+70 to a.y+200, each with the alpha from
// `shade_band_alpha(k)`.
void paint_shade_bands(ImDrawList* dl, ImVec2 a, ImVec2 b) {
  const float h = b.y - a.y;
  const float top = a.y + 0.35f * h;
  const float d = 0.65f * h;
  // Each band's bottom reaches one pixel further, clamped to b.y, so fractional band edges leave
  // no unshaded seam.
  for (int k = 0; k < 32; ++k) {
    // Premultiplied (20, 17, 36, a) drawn with straight alpha.
    dl->AddRectFilled(ImVec2(a.x, top + float(k) * d / 32.0f), ImVec2(b.x, std::min(b.y, top + float(k + 1) * d / 32.0f + 1.0f)),
                      IM_COL32(20, 17, 36, shade_band_alpha(k)));
  }
}

void paint_header_shade(PicturesPart& pictures, ImDrawList* dl, ImVec2 a, ImVec2 b) {
  // Thin bands across the whole width are costly to a software renderer
  // (the header repaints 25 times a second while it animates): the same
  // rows come from one quad over a texture of one texel per row.
  if (pictures.textures &&
      (!pictures.header_shade || pictures.header_shade->top != a.y || pictures.header_shade->bottom != b.y)) {
    // The texture is rebuilt only on the first frame or when the header's top or bottom changes;
    // otherwise the cached one is reused.
    const ShadeRows rows = shade_rows(a.y, b.y);
    // Stored even when there are no rows or creation fails, so a failed texture is not retried
    // every frame for unchanged geometry; drawing then falls back to bands.
    HeaderShadeTexture made{std::nullopt, a.y, b.y, rows.first_row, int(rows.alpha.size())};
    if (!rows.alpha.empty()) {
      // One texel wide with one row per shaded screen row: stretched across the width, and mapped
      // one to one in height from `first_row`.
      RgbaImage image{std::vector<std::uint8_t>(rows.alpha.size() * 4), 1, rows.alpha.size()};
      for (std::size_t i = 0; i < rows.alpha.size(); ++i) {
        // The same colour the fallback bands use, with each row's alpha in the fourth byte.
        image.pixels[i * 4 + 0] = 20;
        image.pixels[i * 4 + 1] = 17;
        image.pixels[i * 4 + 2] = 36;
        image.pixels[i * 4 + 3] = rows.alpha[i];
      }
      if (TextureRef t = pictures.textures->create("header_shade", image, TextureFilter::Nearest))
        made.texture = t;
    }
    pictures.header_shade = made;
  }
  // With no texture store, no rows or a failed creation, the 32 drawn bands are used instead.
  if (!pictures.textures || !pictures.header_shade || !pictures.header_shade->texture)
    return paint_shade_bands(dl, a, b);
  const HeaderShadeTexture& shade = *pictures.header_shade;
  // Placed at absolute rows `first_row` to `first_row + rows`, not at `a`, so the quad covers
  // exactly the rows `shade_rows` chose.
  dl->AddImage((*shade.texture)->id, ImVec2(a.x, float(shade.first_row)),
               ImVec2(b.x, float(shade.first_row + shade.rows)));
}

namespace {

// The title, and the line under it from which the subtitle is placed.
float paint_title(const PicturesPart& pictures, ImDrawList* dl, ImVec2 a, float width) {
  const float cx = a.x + width * 0.5f;
  // A loaded logo of non-zero size replaces the drawn title. Its scale is the smaller of 62% of
  // the width and a 150-pixel height: a 1000x400 logo in an 800-wide header at zoom 1 gets
  // min(0.496, 0.375) = 0.375, so 375x150.
  if (pictures.art.logo && *pictures.art.logo && (*pictures.art.logo)->width > 0 &&
      (*pictures.art.logo)->height > 0) {
    const Texture& logo = **pictures.art.logo;
    const float scale = std::min(0.62f * width / float(logo.width), px(150.0f) / float(logo.height));
    const float w = float(logo.width) * scale;
    const float h = float(logo.height) * scale;
    const float top = a.y + px(18.0f);
    // Bobs by up to 2 pixels times the zoom, driven by the header clock, so it moves only while
    // that clock advances.
    const float bob = 2.0f * std::sin(1.3f * pictures.header_clock) * ui_zoom();
    dl->AddImage(logo.id, ImVec2(cx - w * 0.5f, top + bob), ImVec2(cx + w * 0.5f, top + bob + h));
    // The reference is the logo's bottom without the bob, so the subtitle stays still while the
    // logo moves.
    return top + h;
  }
  // Without a logo, the title text is centred 80 pixels down and drawn twice to give a 3-pixel
  // black shadow.
  ImFont* font = ui_font(FontFamily::Bangers, 58.0f);
  const char* title = "Oss Pellam in Vexwold";
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, title);
  const ImVec2 anchor(cx, a.y + px(80.0f));
  const ImVec2 at(anchor.x - size.x * 0.5f, anchor.y - size.y * 0.5f);
  dl->AddText(font, font->FontSize, ImVec2(at.x + px(3.0f), at.y + px(3.0f)), IM_COL32(0, 0, 0, 255), title);
  dl->AddText(font, font->FontSize, at, ui::kYellow, title);
  // The reference is 30 pixels below the text's centre line.
  return anchor.y + px(30.0f);
}

// Draws the subtitle as a yellow pill with a black outline and black text. Padding is 12 across
// and 5 down, and the radius is half the height so the ends are round.
void paint_subtitle(std::uint8_t lang, ImDrawList* dl, ImVec2 a, ImVec2 b, float reference) {
  ImFont* font = ui_font(FontFamily::Bangers, 19.0f);
  const std::string text = tr(lang, "VexwoldRecomp  ·  PORTAGE PC NATIF", "VexwoldRecomp  ·  NATIVE PC PORT");
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.c_str());
  // 20 pixels below the reference, but never nearer than 18 pixels to the header's bottom, so a
  // tall logo cannot push the pill out of the clip.
  const float cy = std::min(reference + px(20.0f), b.y - px(18.0f));
  const float cx = (a.x + b.x) * 0.5f;
  const ImVec2 p0(cx - size.x * 0.5f - px(12.0f), cy - size.y * 0.5f - px(5.0f));
  const ImVec2 p1(cx + size.x * 0.5f + px(12.0f), cy + size.y * 0.5f + px(5.0f));
  const float r = (p1.y - p0.y) * 0.5f;
  fill_under_stroke(dl, p0, p1, ui::kYellow, r);
  dl->AddRect(p0, p1, IM_COL32(0, 0, 0, 255), r, 0, px(2.0f));
  dl->AddText(font, font->FontSize, ImVec2(cx - size.x * 0.5f, cy - size.y * 0.5f), IM_COL32(0, 0, 0, 255),
              text.c_str());
}

// A row laid out from the right edge of [x0, x1]: returns the x where the
// next item to the left ends.
struct RightToLeft {
  float right;
  float y;
  // Moves the right edge left by `width` and puts the cursor there, so the next widget of that
  // width ends where the previous one began.
  float place(float width) {
    right -= width;
    ImGui::SetCursorScreenPos(ImVec2(right, y));
    return right;
  }
  void gap(float w) { right -= w; }
};

}  // namespace

// Switches the track to the language's index. A playing track is closed and the new one started; a
// stopped one is only closed, so it stays silent; the same language changes nothing.
void music_follow_language(MusicPlayer& music, std::uint8_t lang) {
  if (music.track == lang) return;
  const bool was_playing = music.playing;
  if (music.open) music_close(music);
  music.open = false;
  music.playing = false;
  music.track = lang;
  if (was_playing) music_start(music);
}

// Lays out from the right: the 110-wide combo, a flag of the language this frame started with,
// then the word "Language".
void language_combo(SetupPart& setup, GamePart& game) {
  const std::uint8_t before = setup.settings.lang;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  RightToLeft row{w->WorkRect.Max.x, ImGui::GetCursorScreenPos().y};
  row.place(px(110.0f));
  if (ui::begin_combo("lang", vxr::language_name(setup.settings.lang), px(110.0f))) {
    // Five languages, indices 0 to 4, each row being a 22x14 flag followed by its name.
    for (std::uint8_t i = 0; i < 5; ++i) {
      ImGui::PushID(i);
      const ImVec2 p = ImGui::GetCursorScreenPos();
      const float fy = (ImGui::GetTextLineHeight() - px(14.0f)) * 0.5f;
      paint_flag(ImGui::GetWindowDrawList(), ImVec2(p.x, p.y + fy), ImVec2(p.x + px(22.0f), p.y + fy + px(14.0f)), i);
      ImGui::Dummy(ImVec2(px(22.0f), ImGui::GetTextLineHeight()));
      ImGui::SameLine();
      if (ui::selectable(vxr::language_name(i), setup.settings.lang == i)) setup.settings.lang = i;
      ImGui::PopID();
    }
    ui::end_combo();
  }
  const float line_y = ImGui::GetItemRectMin().y;
  const float frame_h = ImGui::GetFrameHeight();
  row.gap(ImGui::GetStyle().ItemSpacing.x);
  const float fx = row.place(px(24.0f));
  const float fy = line_y + (frame_h - px(16.0f)) * 0.5f;
  // The flag shows `before`, so a choice made in the open list appears in the flag on the next
  // frame.
  paint_flag(ImGui::GetWindowDrawList(), ImVec2(fx, fy), ImVec2(fx + px(24.0f), fy + px(16.0f)), before);
  row.gap(ImGui::GetStyle().ItemSpacing.x);
  row.place(ImGui::CalcTextSize("Language").x);
  ImGui::SetCursorScreenPos(ImVec2(row.right, line_y + ImGui::GetStyle().FramePadding.y));
  ui::text("Language");
  // Only a real change touches the music, so picking the current language again does not restart
  // the track.
  if (setup.settings.lang != before) music_follow_language(game.music, setup.settings.lang);
}

// Uses the same right-to-left row as the language chooser and writes the picked `kUiScales` value
// straight into the settings.
void ui_scale_combo(SetupPart& setup) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  RightToLeft row{w->WorkRect.Max.x, ImGui::GetCursorScreenPos().y};
  row.place(px(110.0f));
  // Room for all nine entries: no scroll bar in so short a list.
  if (ui::begin_combo("ui_scale", ui_scale_text(setup.settings.ui_scale), px(110.0f),
                      ImGuiComboFlags_HeightLarge)) {
    for (std::uint32_t v : kUiScales) {
      ImGui::PushID(int(v));
      if (ui::selectable(ui_scale_text(v), setup.settings.ui_scale == v)) setup.settings.ui_scale = v;
      ImGui::PopID();
    }
    ui::end_combo();
  }
  const float line_y = ImGui::GetItemRectMin().y;
  const std::string label = tr(setup.lang(), "Interface", "Interface");
  row.gap(ImGui::GetStyle().ItemSpacing.x);
  row.place(ImGui::CalcTextSize(label.c_str()).x);
  ImGui::SetCursorScreenPos(ImVec2(row.right, line_y + ImGui::GetStyle().FramePadding.y));
  ui::text(label);
  ui::tooltip(tr(setup.lang(),
                 "Taille des textes et des boutons du launcher. Auto : suit la taille de la fenêtre.",
                 "Size of the launcher's text and buttons. Auto: follows the window size."));
}

// Reserves the header's full width and zoomed height with a Dummy, then paints into that area
// through the draw list, so painting does not move the layout cursor.
void header_panel(LauncherApp& app, float width) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 b(a.x + width, a.y + px(kHeaderHeight));
  ImGui::Dummy(ImVec2(width, px(kHeaderHeight)));
  paint_opaque_rect(dl, a, b, kBarFill);

  // While `advance_header_clock` reports the animation running (its inputs are input, focus and
  // whether the game runs), a repaint is requested 0.04 s later.
  if (advance_header_clock(ImGui::GetTime(), app.ctx.had_input, app.ctx.focused, app.game.running,
                           app.last_input_time, app.pictures.header_clock))
    app.ctx.request_repaint_after(0.04);
  // Runs before painting, so the slideshow reads HD arrays already resized for the current key.
  refresh_hd_backdrops(app);

  // Clipped to the header so a fitted picture or the subtitle pill cannot spill below it.
  dl->PushClipRect(a, b, true);
  paint_slideshow(app.pictures, app.setup.game_settings, dl, a, b);
  paint_header_shade(app.pictures, dl, a, b);
  const float reference = paint_title(app.pictures, dl, a, width);
  paint_subtitle(app.lang(), dl, a, b, reference);
  dl->PopClipRect();

  // The two choosers, in right-aligned areas 250 wide starting 260 from the
  // header's right edge.
  const ImVec2 box(px(250.0f), px(28.0f));
  ImGui::SetCursorScreenPos(ImVec2(b.x - px(260.0f), a.y + px(10.0f)));
  // Each chooser lives in its own borderless child, so its row aligns to the child's right edge,
  // which is b.x - 260 + 250 = 10 pixels in from the header's edge.
  ImGui::BeginChild("##lang_area", box, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  language_combo(app.setup, app.game);
  ImGui::EndChild();
  ImGui::SetCursorScreenPos(ImVec2(b.x - px(260.0f), a.y + px(44.0f)));
  ImGui::BeginChild("##scale_area", box, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  ui_scale_combo(app.setup);
  ImGui::EndChild();
}

void stop_running_job(LauncherApp& app) { app.jobs.stop(); }

namespace {

// Aligns the text to frame padding so it lines up with the frame-height dots, spinner and buttons
// on the same row.
void text_centred_in_frame(std::string_view s, ImU32 colour) {
  ImGui::AlignTextToFramePadding();
  ui::text_colored(colour, s);
}

}  // namespace

// Draws the requirement items as dot and label separated by bullets, an update notice, then any
// running job's spinner, label, progress and Stop button. It returns where the first and last rows
// end so `top_bar` can place the right group.
StatusRows status_bar(LauncherApp& app) {
  const RequirementsReport report = app.setup.report;  // one clone a frame
  const auto items = status_items(report, app.lang());
  const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
  const ImVec2 row_start = ImGui::GetCursorScreenPos();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) {
      ImGui::SameLine();
      ImGui::AlignTextToFramePadding();
      ui::text_weak("•");
      ImGui::SameLine();
    }
    status_dot(items[i].ok, ImGui::GetFrameHeight());
    ImGui::SameLine();
    text_centred_in_frame(items[i].label, text_colour);
  }
  if (update_mark_shown(app.updates.launcher_rebuilt, app.updates.info)) {
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ui::text_weak("•");
    ImGui::SameLine();
    text_centred_in_frame(tr(app.lang(), "Mise à jour disponible", "Update available"), ui::kYellow);
  }
  // With no job running there is a single row, so both ends and both heights are the same.
  const float end = ImGui::GetItemRectMax().x;
  StatusRows rows{end, end, row_start.y, row_start.y};
  if (!app.jobs.busy.is_job()) return rows;

  const std::string label = job_label_text(app.jobs.busy.running_job, app.lang());
  const std::string stop = tr(app.lang(), "Arrêter", "Stop");
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // `plan_job_row` uses the room left to decide whether the job shares the status row or takes its
  // own, how wide the label may be and how wide the progress bar is; a width of 0 leaves the bar
  // out.
  const JobRowPlan plan = plan_job_row({ImGui::GetCurrentWindow()->WorkRect.Max.x - row_start.x,
                                        rows.first_end - row_start.x, spacing, ImGui::GetFrameHeight(),
                                        ImGui::CalcTextSize(label.c_str()).x, px(200.0f),
                                        button_width(stop),
                                        ImGui::CalcTextSize("…").x});
  if (!plan.own_row) ImGui::SameLine();
  const float job_y = ImGui::GetCursorScreenPos().y;
  spinner({ImGui::GetFrameHeight(), 0.32f, 4.2f, ui::kYellow, px(2)});
  ImGui::SameLine();
  // The label is cut at its start, keeping its end, and the full label goes into a tooltip only
  // when it was cut.
  const std::string shown = fit_text_start(label, plan.label_room, text_width);
  text_centred_in_frame(shown, ui::kYellow);
  if (shown != label) ui::tooltip(label);
  ImGui::SameLine();
  if (plan.progress > 0.0f) {
    job_progress(app.jobs, app.lang(), plan.progress);
    if (app.jobs.progress) ui::note("progress", "job_progress");
    ImGui::SameLine();
  }
  if (ui::small_button(stop)) stop_running_job(app);
  ui::tooltip(tr(app.lang(), "Arrête la tâche en cours", "Stops the running task"));
  // On its own row, the first row keeps its end and the job row becomes the last. Otherwise the
  // job lengthened the first row, so both ends move to the Stop button.
  if (plan.own_row) {
    rows.last_end = ImGui::GetItemRectMax().x;
    rows.last_y = job_y;
  } else {
    rows.first_end = rows.last_end = ImGui::GetItemRectMax().x;
  }
  return rows;
}

// An invisible button the width of the credit text plus 26 pixels for the cup, and at least 20
// pixels or one frame height tall. The cup and text are painted over it; hovering underlines the
// text, shows a hand cursor and a tooltip, and a click opens `kSupportUrl`.
void support_footer(std::uint8_t lang) {
  const std::string credit = std::string("By ") + kAuthorName;
  const ImVec2 text_size = ImGui::CalcTextSize(credit.c_str());
  const ImVec2 size(text_size.x + px(26.0f), std::max(px(20.0f), ImGui::GetFrameHeight()));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool clicked = ui::invisible_button("##support", size);
  const bool hovered = ImGui::IsItemHovered();
  ui::note("link", credit);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The cup: a body, a handle arc and two lines of steam.
  const float ox = p.x + px(2.0f);
  const float oy = p.y + (size.y - px(14.0f)) * 0.5f;
  const float s1 = px(1.6f), s2 = px(1.3f);
  dl->AddRect(ImVec2(ox, oy + px(5.0f)), ImVec2(ox + px(11.0f), oy + px(14.0f)), ui::kYellow, px(2.0f), 0, s1);
  dl->PathArcTo(ImVec2(ox + px(12.0f), oy + px(9.5f)), px(3.0f), -1.5f, 1.5f, 10);
  dl->PathStroke(ui::kYellow, 0, s2);
  dl->AddLine(ImVec2(ox + px(3.5f), oy + px(0.5f)), ImVec2(ox + px(3.5f), oy + px(3.5f)), ui::kYellow, s2);
  dl->AddLine(ImVec2(ox + px(7.5f), oy + px(0.5f)), ImVec2(ox + px(7.5f), oy + px(3.5f)), ui::kYellow, s2);
  // The text starts 22 pixels in, clear of the cup, and is centred vertically in the button.
  const ImVec2 tp(p.x + px(22.0f), p.y + (size.y - text_size.y) * 0.5f);
  dl->AddText(tp, ui::kYellow, credit.c_str());
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    dl->AddLine(ImVec2(tp.x, tp.y + text_size.y), ImVec2(tp.x + text_size.x, tp.y + text_size.y), ui::kYellow, 1.0f);
    ImGui::BeginTooltip();
    ui::text(tr(lang, "Soutenir le projet : offrez-moi un café", "Support the project: buy me a coffee") + " (" +
             kSupportShort + ")");
    ImGui::EndTooltip();
  }
  if (clicked) open_path(kSupportUrl);
}

namespace {

// The widths of the right-hand group, measured without drawing.
struct RightGroupLayout {
  std::string log_text, setup_text;
  float width = 0.0f;
};

// Measures exactly what `status_bar_right_group` draws: both buttons with item spacing between
// them, a 10-pixel gap, and the credit width plus 26. The two must change together, or the group
// will overlap the status items or stop short of the right edge.
RightGroupLayout right_group_layout(const LauncherApp& app) {
  RightGroupLayout l;
  // The labels depend on whether the log and setup view are shown, so the group's width changes
  // with them.
  l.log_text = app.log_visible ? tr(app.lang(), "Masquer le journal", "Hide log") : tr(app.lang(), "Journal", "Log");
  l.setup_text = shows_setup_view(app.setup) ? tr(app.lang(), "Replier la configuration", "Collapse setup")
                                                : tr(app.lang(), "Configurer", "Setup");
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const std::string credit = std::string("By ") + kAuthorName;
  l.width = button_width(l.log_text) + spacing + button_width(l.setup_text) + px(10.0f) +
            ImGui::CalcTextSize(credit.c_str()).x + px(26.0f);
  return l;
}

}  // namespace

// Draws from the work area's right edge leftward: log toggle, setup toggle, then the support
// footer.
void status_bar_right_group(LauncherApp& app) {
  const RightGroupLayout l = right_group_layout(app);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float y = ImGui::GetCursorScreenPos().y;
  RightToLeft row{ImGui::GetCurrentWindow()->WorkRect.Max.x, y};
  row.place(button_width(l.log_text));
  if (ui::button(l.log_text)) app.log_visible = !app.log_visible;
  row.gap(spacing);
  row.place(button_width(l.setup_text));
  // Sets `shown` to the opposite of what `shows_setup_view` reports, not of `shown` itself, so the
  // button always flips what is actually on screen.
  if (ui::button(l.setup_text)) app.setup.shown = !shows_setup_view(app.setup);
  row.gap(px(10.0f));
  const std::string credit = std::string("By ") + kAuthorName;
  row.place(ImGui::CalcTextSize(credit.c_str()).x + px(26.0f));
  support_footer(app.lang());
}

void top_bar(LauncherApp& app) {
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID w_id = ImGui::GetID("music_controls_w");
  const ImGuiID fit_id = ImGui::GetID("music_controls_fit");
  // The reserved music slot's width and whether it fits are kept in state storage across frames,
  // starting at 280 and not fitting.
  float slot_w = mem->GetFloat(w_id, 280.0f);
  bool fit = mem->GetBool(fit_id, false);
  const float avail = ImGui::GetContentRegionAvail().x;
  const float measured = slot_w;  // the slot holds no controls: its width is what was reserved
  // A slot that does not fit gets its own centred row above the status; the lead is rounded to a
  // multiple of 1/32 pixel, so avail 700 and slot 280 give a lead of 210.
  if (!fit) {
    // The reserved slot on its own row, centred.
    const float lead = std::round(std::max((avail - slot_w) * 0.5f, 0.0f) * 32.0f) / 32.0f;
    ImGui::Dummy(ImVec2(lead + slot_w, 0.0f));
    ImGui::Dummy(ImVec2(0.0f, px(2.0f)));
  }
  ImGui::BeginGroup();
  const StatusRows rows = status_bar(app);
  ImGui::EndGroup();
  const RightGroupLayout l = right_group_layout(app);
  const float right_edge = ImGui::GetCurrentWindow()->WorkRect.Max.x;
  const float group_start = right_edge - l.width;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // The group joins the first status row, else the job's row, where it has
  // room; a narrow window gives it a row of its own rather than drawing it
  // over the status items.
  float items_end = rows.last_end;
  if (rows.first_end + spacing <= group_start) {
    items_end = rows.first_end;
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(group_start, rows.first_y));
  } else if (rows.last_y != rows.first_y && rows.last_end + spacing <= group_start) {
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(group_start, rows.last_y));
  }
  status_bar_right_group(app);
  // `update_slot_fit` compares the room between the items and the group with the slot width. On a
  // change, the new width and fit are stored and another frame is requested, so the layout settles
  // without waiting for input.
  if (update_slot_fit(group_start - items_end, measured, slot_w, fit)) {
    mem->SetFloat(w_id, slot_w);
    mem->SetBool(fit_id, fit);
    app.ctx.request_repaint();
  }
}

void log_panel(LauncherApp& app) {
  ImGui::AlignTextToFramePadding();
  ui::text_colored(ui::kYellow, tr(app.lang(), "Journal", "Log"));
  ImGui::SameLine();
  if (ui::small_button(tr(app.lang(), "Effacer", "Clear"))) app.log.clear();
  ImGui::SameLine();
  if (ui::small_button(tr(app.lang(), "Copier", "Copy"))) {
    std::string all;
    // Joins every line with newlines between them and no trailing newline.
    for (std::size_t i = 0; i < app.log.size(); ++i) {
      if (i) all += '\n';
      all += app.log[i];
    }
    ImGui::SetClipboardText(all.c_str());
  }
  ImGui::BeginChild("##log_lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PushFont(ui_font(FontFamily::Proportional, kSmallSize));
  const ImU32 normal = ImGui::GetColorU32(ImGuiCol_Text);
  // The clipper submits only the visible lines, so a long log costs only what is on screen; this
  // relies on every line being one unwrapped row in the same font.
  ImGuiListClipper clipper;
  clipper.Begin(int(app.log.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const std::string& line = app.log[std::size_t(i)];
      // `log_line_color` picks yellow, red or the normal text colour from the line's own content.
      const LogColour c = log_line_color(line);
      ui::text_colored(c == LogColour::Yellow ? ui::kYellow : c == LogColour::Red ? ui::kRed : normal, line);
    }
  }
  // New lines keep the view at the bottom while it is there.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f) ImGui::SetScrollHereY(1.0f);
  ImGui::PopFont();
  ImGui::EndChild();
}

// Without a project root only the error is shown. Otherwise `main_page` fills a two-column table
// with equal stretched widths, inside a child that scrolls and takes all remaining space.
void central_panel(LauncherApp& app) {
  if (!app.setup.project_root) {
    ui::text_wrapped_colored(ui::kRed, tr(app.lang(),
                                         "Dossier du projet introuvable : placez le launcher dans VexwoldRecomp (à "
                                         "côté de build.bat).",
                                         "Project folder not found: put the launcher inside VexwoldRecomp (next to "
                                         "build.bat)."));
    return;
  }
  ImGui::BeginChild("##main_scroll", ImVec2(0, 0), false);
  if (ImGui::BeginTable("##columns", 2, ImGuiTableFlags_SizingStretchSame)) {
    main_page(app);
    ImGui::EndTable();
  }
  ImGui::EndChild();
}

}  // namespace vxl
