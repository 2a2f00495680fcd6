/*
 * Draws the window's header for one frame, purely from its view. It fills an opaque bar, then
 * inside a clip rectangle paints the backdrop slideshow, the shade (one texture or 32 bands), the
 * logo or written title, and a pill-shaped subtitle placed below the title. The positions of the
 * title come from header_places, fed with the measured widths of the two chooser rows and the
 * logo's size. The language and interface-scale choosers then sit in two small child areas at the
 * top right. Everything is painted on the window's draw list, and the only result is the choice
 * picked this frame.
 */
#include "header_panel.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "languages.h"
#include "i18n.h"
#include "card_widgets.h"
#include "frame_model.h"
#include "ui.h"
#include "window.h"
#include "right_to_left.h"

namespace vxl {

namespace {

// The bar's fill goes under everything, so the header stays opaque where no backdrop texture has
// been made yet.
constexpr ImU32 kBarFill = IM_COL32(14, 12, 26, 255);

void paint_slideshow(const HeaderView& view, ImDrawList* dl, ImVec2 a, ImVec2 b) {
  const std::size_t n = view.backdrops.size();
  if (n == 0) return;
  // slideshow_at derives the current picture, the next one and the crossfade weight from the
  // clock. The current picture is drawn fully opaque, and the next is laid over it only while
  // `fade` is above zero. A backdrop without a texture is skipped, leaving the bar's fill.
  const SlideFrame f = slideshow_at(view.clock, n);
  auto paint = [&](std::size_t i, float opacity, float focus) {
    if (const Texture* t = view.backdrops[i].texture)
      paint_image_fit(dl, a, b, *t, view.backdrops[i].rect, opacity, focus);
  };
  paint(f.index, 1.0f, f.focus);
  if (f.fade > 0.0f) paint(f.next, f.fade, f.next_focus);
}

// The title, and the line under it from which the subtitle is placed.
float paint_title(const HeaderView& view, const HeaderBox& logo_box, ImDrawList* dl, ImVec2 a, float width) {
  const float cx = a.x + width * 0.5f;
  // Same test as in header_panel: a logo of zero width or height falls back to the written title.
  if (view.logo && view.logo->width > 0 && view.logo->height > 0) {
    // A vertical bob of up to 2 points times the zoom, with a period of 2π/1.3, about 4.8 seconds.
    const float bob = 2.0f * std::sin(1.3f * view.clock) * ui_zoom();
    dl->AddImage(view.logo->id, ImVec2(a.x + logo_box.x0, a.y + logo_box.y0 + bob),
                 ImVec2(a.x + logo_box.x1, a.y + logo_box.y1 + bob));
    // Returns the logo box's bottom without the bob, so the subtitle below does not move with it.
    return a.y + logo_box.y1;
  }
  // Fallback title in Bangers at 58, centred 80 points below the header's top. A black copy offset
  // 3 points right and down gives its shadow. The reference line is 30 points below the centre.
  ImFont* font = ui_font(FontFamily::Bangers, 58.0f);
  const char* title = "Oss Pellam in Vexwold";
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, title);
  const ImVec2 anchor(cx, a.y + px(80.0f));
  const ImVec2 at(anchor.x - size.x * 0.5f, anchor.y - size.y * 0.5f);
  dl->AddText(font, font->FontSize, ImVec2(at.x + px(3.0f), at.y + px(3.0f)), IM_COL32(0, 0, 0, 255), title);
  dl->AddText(font, font->FontSize, at, ui::kYellow, title);
  return anchor.y + px(30.0f);
}

void paint_subtitle(std::uint8_t lang, ImDrawList* dl, ImVec2 a, ImVec2 b, float reference) {
  ImFont* font = ui_font(FontFamily::Bangers, 19.0f);
  const std::string text = tr(lang, "VexwoldRecomp  ·  PORTAGE PC NATIF", "VexwoldRecomp  ·  NATIVE PC PORT");
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text.c_str());
  // Centred 20 points below the reference line, but never lower than 18 points above the header's
  // bottom, so the pill stays inside the clip rectangle.
  const float cy = std::min(reference + px(20.0f), b.y - px(18.0f));
  const float cx = (a.x + b.x) * 0.5f;
  const ImVec2 p0(cx - size.x * 0.5f - px(12.0f), cy - size.y * 0.5f - px(5.0f));
  const ImVec2 p1(cx + size.x * 0.5f + px(12.0f), cy + size.y * 0.5f + px(5.0f));
  // The radius is half the pill's height, which makes fully round ends. The pill extends 12 points
  // beyond the text on each side and 5 points above and below it.
  const float r = (p1.y - p0.y) * 0.5f;
  fill_under_stroke(dl, p0, p1, ui::kYellow, r);
  dl->AddRect(p0, p1, IM_COL32(0, 0, 0, 255), r, 0, px(2.0f));
  dl->AddText(font, font->FontSize, ImVec2(cx - size.x * 0.5f, cy - size.y * 0.5f), IM_COL32(0, 0, 0, 255),
              text.c_str());
}

// The room a label takes on its plate, beyond its text.
float label_plate_pad() { return px(4.0f); }

// A chooser's label at `at` (its text's top left) on its plate, the height
// of the chooser's frame from `line_y`.
void label_on_plate(std::string_view label, ImVec2 at, float line_y) {
  const float pad = label_plate_pad();
  const ImVec2 size = ImGui::CalcTextSize(label.data(), label.data() + label.size());
  const auto& c = kLabelPlateRgba;
  // The plate starts at the combo's top line and is one frame tall, wider than the text by the pad
  // on each side, so it lines up with the combo box beside it.
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x - pad, line_y),
                                            ImVec2(at.x + size.x + pad, line_y + ImGui::GetFrameHeight()),
                                            IM_COL32(c[0], c[1], c[2], c[3]), px(4.0f));
  ImGui::SetCursorScreenPos(at);
  ui::text(label);
}

// The widths of the two chooser rows: label (on its plate), flag and combo
// box for the language; label and combo box for the scale.
std::pair<float, float> chooser_rows(std::uint8_t lang) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const std::string scale_label = tr(lang, "Interface", "Interface");
  // Language row: pad, "Language", spacing, a 24-point flag, spacing, and the 110-point combo. The
  // scale row has no flag. The language label is the same English word in every language.
  const float lang_row =
      label_plate_pad() + ImGui::CalcTextSize("Language").x + spacing + px(24.0f) + spacing + px(110.0f);
  const float scale_row = label_plate_pad() + ImGui::CalcTextSize(scale_label.c_str()).x + spacing + px(110.0f);
  return {lang_row, scale_row};
}

// The language chooser, its flag and its label, right-aligned in the
// current area; the language picked, if any.
std::optional<std::uint8_t> language_combo(std::uint8_t lang) {
  std::optional<std::uint8_t> picked;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // Items are placed from the area's right edge leftwards: the combo first, then the flag to its
  // left, then the label.
  RightToLeft row{w->WorkRect.Max.x, ImGui::GetCursorScreenPos().y};
  row.place(px(110.0f));
  if (ui::begin_combo("lang", vxr::language_name(lang), px(110.0f))) {
    // Entries for languages 0 to 4, each with a 22×14 flag centred on its text line. Choosing the
    // current language yields nothing.
    for (std::uint8_t i = 0; i < 5; ++i) {
      ImGui::PushID(i);
      const ImVec2 p = ImGui::GetCursorScreenPos();
      const float fy = (ImGui::GetTextLineHeight() - px(14.0f)) * 0.5f;
      paint_flag(ImGui::GetWindowDrawList(), ImVec2(p.x, p.y + fy), ImVec2(p.x + px(22.0f), p.y + fy + px(14.0f)), i);
      ImGui::Dummy(ImVec2(px(22.0f), ImGui::GetTextLineHeight()));
      ImGui::SameLine();
      if (ui::selectable(vxr::language_name(i), lang == i) && i != lang) picked = i;
      ImGui::PopID();
    }
    ui::end_combo();
  }
  // Taken after the combo is closed: the top of the combo box, the last item in this area, to
  // which the flag and label are aligned.
  const float line_y = ImGui::GetItemRectMin().y;
  const float frame_h = ImGui::GetFrameHeight();
  row.gap(ImGui::GetStyle().ItemSpacing.x);
  const float fx = row.place(px(24.0f));
  // The 24×16 flag is centred vertically on the combo's frame.
  const float fy = line_y + (frame_h - px(16.0f)) * 0.5f;
  paint_flag(ImGui::GetWindowDrawList(), ImVec2(fx, fy), ImVec2(fx + px(24.0f), fy + px(16.0f)), lang);
  row.gap(ImGui::GetStyle().ItemSpacing.x);
  row.place(ImGui::CalcTextSize("Language").x);
  // After place(), row.right is the label's left edge. The text is lowered by the frame padding so
  // it sits on the combo's text line, while the plate starts at line_y.
  label_on_plate("Language", ImVec2(row.right, line_y + ImGui::GetStyle().FramePadding.y), line_y);
  return picked;
}

// The interface-scale chooser and its label; the scale picked, if any.
std::optional<std::uint32_t> ui_scale_combo(std::uint32_t ui_scale, std::uint8_t lang) {
  std::optional<std::uint32_t> picked;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  RightToLeft row{w->WorkRect.Max.x, ImGui::GetCursorScreenPos().y};
  row.place(px(110.0f));
  // Room for all nine entries: no scroll bar in so short a list.
  if (ui::begin_combo("ui_scale", ui_scale_text(ui_scale), px(110.0f), ImGuiComboFlags_HeightLarge)) {
    for (std::uint32_t v : kUiScales) {
      ImGui::PushID(int(v));
      // Re-choosing the current scale yields nothing.
      if (ui::selectable(ui_scale_text(v), ui_scale == v) && v != ui_scale) picked = v;
      ImGui::PopID();
    }
    ui::end_combo();
  }
  const float line_y = ImGui::GetItemRectMin().y;
  const std::string label = tr(lang, "Interface", "Interface");
  row.gap(ImGui::GetStyle().ItemSpacing.x);
  row.place(ImGui::CalcTextSize(label.c_str()).x);
  label_on_plate(label, ImVec2(row.right, line_y + ImGui::GetStyle().FramePadding.y), line_y);
  ui::tooltip(tr(lang, "Taille des textes et des boutons du launcher. Auto : suit la taille de la fenêtre.",
                 "Size of the launcher's text and buttons. Auto: follows the window size."));
  return picked;
}

}  // namespace

void paint_shade_bands(ImDrawList* dl, ImVec2 a, ImVec2 b) {
  const ShadeBandEdges edges = shade_band_edges(a.y, b.y);
  // The 32 bands come from shade_band_edges. A band whose edges meet or cross is skipped, as
  // happens when the header has fewer pixel rows than bands.
  for (int k = 0; k < 32; ++k) {
    const int y0 = edges[std::size_t(k)], y1 = edges[std::size_t(k) + 1];
    // Premultiplied (20, 17, 36, a) drawn with straight alpha.
    if (y1 > y0) dl->AddRectFilled(ImVec2(a.x, float(y0)), ImVec2(b.x, float(y1)), IM_COL32(20, 17, 36, shade_band_alpha(k)));
  }
}

void paint_header_shade(const HeaderShadeTexture* shade, ImDrawList* dl, ImVec2 a, ImVec2 b) {
  // With no shade, or a shade without a texture, the bands are painted instead.
  if (!shade || !shade->texture) return paint_shade_bands(dl, a, b);
  // first_row and rows are absolute screen rows, not offsets from `a`. The quad covers exactly the
  // rows the texture was made for.
  dl->AddImage((*shade->texture)->id, ImVec2(a.x, float(shade->first_row)),
               ImVec2(b.x, float(shade->first_row + shade->rows)));
}

std::optional<HeaderAction> header_panel(const HeaderView& view) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 b(a.x + view.width, a.y + px(kHeaderHeight));
  // The Dummy reserves the header's space in the layout. Everything after it is painted on the
  // draw list over that space.
  ImGui::Dummy(ImVec2(view.width, px(kHeaderHeight)));
  paint_opaque_rect(dl, a, b, kBarFill);

  // Clipping keeps the backdrop, the title and the subtitle inside the header.
  dl->PushClipRect(a, b, true);
  paint_slideshow(view, dl, a, b);
  paint_header_shade(view.shade, dl, a, b);
  const auto [lang_row, scale_row] = chooser_rows(view.lang);
  const bool logo = view.logo && view.logo->width > 0 && view.logo->height > 0;
  const HeaderPlaces places = header_places(view.width, ui_zoom(), lang_row, scale_row,
                                            logo ? float(view.logo->width) : 0.0f, logo ? float(view.logo->height) : 0.0f);
  const float reference = paint_title(view, places.logo, dl, a, view.width);
  paint_subtitle(view.lang, dl, a, b, reference);
  dl->PopClipRect();

  // The two choosers, in right-aligned areas 250 wide starting 260 from the
  // header's right edge.
  std::optional<HeaderAction> action;
  const ImVec2 box(px(250.0f), px(28.0f));
  ImGui::SetCursorScreenPos(ImVec2(b.x - px(260.0f), a.y + px(10.0f)));
  ImGui::BeginChild("##lang_area", box, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  if (auto lang = language_combo(view.lang)) action = header_act::Language{*lang};
  ImGui::EndChild();
  ImGui::SetCursorScreenPos(ImVec2(b.x - px(260.0f), a.y + px(44.0f)));
  ImGui::BeginChild("##scale_area", box, false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  if (auto scale = ui_scale_combo(view.ui_scale, view.lang)) action = header_act::Scale{*scale};
  ImGui::EndChild();
  return action;
}

}  // namespace vxl
