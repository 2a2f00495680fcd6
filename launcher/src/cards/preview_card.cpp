/*
 * Computes the preview card's numbers and view apart from the drawing, then paints the card: the
 * filter controls, one game picture out of a rotating set and, in compare mode, the original
 * beside it, split by a draggable divider. preview_view picks the picture by time and attaches the
 * optional HD picture. preview_key gathers the index, filter, size and options into a key.
 * preview_crop and preview_area_pixels work out the source cut and the target size in pixels.
 * preview_card edits a copy of the choices and reports either a Choose or a MoveDivider action,
 * never both, and leaves it to the caller to keep them.
 */
#include "preview_card.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "card_widgets.h"
#include "ui.h"
#include "window.h"

namespace vxl {

// The area has a 1.9:1 aspect and is rounded, so a 380-point width gives 200.
float preview_area_height(float width) { return std::round(width / 1.9f); }

std::uint32_t preview_pixels(float points, float pixels_per_point) {
  const float v = points * pixels_per_point;
  // Zero, negative or NaN products give 0 and the top end saturates at the largest 32-bit value;
  // anything else is truncated, so 200 points at 1.5 give 300.
  if (!(v > 0.0f)) return 0;
  return v >= 4294967295.0f ? 4294967295u : std::uint32_t(v);
}

std::size_t preview_picture_index(double t, std::size_t n) {
  if (n == 0) return 0;
  // The picture advances every 7 units of t, with negative t counted as 0, and the sequence starts
  // from the middle picture. With n = 5, t = 0 gives 2, t = 15 gives 4 and t = 22 wraps to 0.
  const double step = std::floor(std::max(t, 0.0) / 7.0);
  return (std::size_t(std::fmod(step, double(n))) + n / 2) % n;
}

bool preview_hd_shown(const GameSettings& s, bool has_hd) {
  return preview_hd_shown(preview_hd_wanted(s), s.filter, has_hd);
}

bool preview_hd_wanted(const GameSettings& s) { return s.enabled && s.hd_pack && s.hd_decors; }

bool preview_hd_shown(bool hd_wanted, DisplayFilter filter, bool has_hd) {
  // CRT hides HD even when HD is wanted and available.
  return hd_wanted && filter != DisplayFilter::Crt && has_hd;
}

PreviewCrop preview_crop(std::size_t pw, std::size_t ph, std::uint32_t W, std::uint32_t H, bool aspect_43,
                         bool zoom) {
  PreviewCrop c;
  if (pw == 0 || ph == 0) return c;
  // m stretches the picture vertically by 1.2 for 4:3; without zoom, the scale fits the whole
  // stretched picture into W by H.
  const double m = aspect_43 ? 1.2 : 1.0;
  const double s = zoom ? 4.0 : std::min(double(W) / double(pw), double(H) / (double(ph) * m));
  c.scale = float(s);
  // The scale is stored before this check, so a zero target still reports it while the crop fields
  // stay as constructed.
  if (!(s > 0.0)) return c;
  // At least 8 source pixels each way, at most the whole picture.
  auto limit = [](double v, std::size_t most) {
    const double r = std::max(std::round(v), 8.0);
    return std::uint32_t(std::min(r, double(most)));
  };
  // Example with 320x200 into 640x300, 4:3 and zoom: s = 4, w = 640/4 = 160, h = 300/4.8 = 62.5
  // rounded to 63, x = 80 and y = 68. Without zoom s = 1.25 and the crop is the whole 320x200.
  c.w = limit(W / s, pw);
  c.h = limit(H / (m * s), ph);
  c.x = std::uint32_t((pw - c.w) / 2);
  c.y = std::uint32_t((ph - c.h) / 2);
  return c;
}

float preview_divider(float x, float left, float width) {
  if (!(width > 0.0f)) return 0.0f;
  // The result runs from -0.5 at the left edge to 0.5 at the right, with 0 in the middle, and a
  // zero or NaN width gives 0. Example: left 100, width 400 and x 200 give -0.25.
  return std::clamp((x - left) / width, 0.0f, 1.0f) - 0.5f;
}

std::string preview_filter_name(DisplayFilter f, std::uint8_t lang) {
  switch (f) {
    case DisplayFilter::Smooth:
      return tr(lang, "Lissé", "Smooth");
    case DisplayFilter::Xbr:
      return "xBR";
    case DisplayFilter::Crt:
      return "CRT";
    // Nearest, and any other value, read as Sharp.
    default:
      return tr(lang, "Net", "Sharp");
  }
}

std::vector<PreviewBadge> preview_badges(bool compare, bool hd, DisplayFilter f, std::uint8_t lang) {
  // Compare mode gives two badges, the second naming HD or the filter; outside compare only HD
  // gets a badge.
  if (compare) return {{"Original", false, true}, {hd ? "HD" : preview_filter_name(f, lang), true, false}};
  if (hd) return {{"HD", false, false}};
  return {};
}

namespace {

void paint_divider(ImDrawList* dl, ImVec2 a, ImVec2 b, float x) {
  const ImU32 yellow = ui::kYellow;
  const ImU32 black = IM_COL32(0, 0, 0, 255);
  dl->AddLine(ImVec2(x, a.y), ImVec2(x, b.y), yellow, px(3.0f));
  const float mid = (a.y + b.y) * 0.5f;
  // The handle is 22 by 40 points, centred on the line at mid height, with three grip strokes 4
  // points apart and inset 10 points top and bottom.
  const ImVec2 h0(x - px(11.0f), mid - px(20.0f)), h1(x + px(11.0f), mid + px(20.0f));
  dl->AddRectFilled(h0, h1, yellow, px(6.0f));
  for (float dx : {-4.0f, 0.0f, 4.0f})
    dl->AddLine(ImVec2(x + px(dx), h0.y + px(10.0f)), ImVec2(x + px(dx), h1.y - px(10.0f)), black, px(1.5f));
}

}  // namespace

PreviewView preview_view(const PreviewCardInputs& in) {
  PreviewView v;
  v.lang = in.lang;
  v.filters_enabled = !in.game_running;
  v.choices = in.choices;
  v.hd_wanted = in.hd_wanted;
  v.divider = in.divider;
  v.hd_source = in.hd_source;
  v.game_dir = in.game_dir;
  // A missing or empty picture list leaves the index and picture unset.
  const std::size_t n = in.pictures ? in.pictures->size() : 0;
  if (n > 0) {
    const std::size_t index = preview_picture_index(in.time, n);
    v.index = index;
    // The view keeps pointers into the caller's vectors, so those vectors must outlive it. An HD
    // picture is attached only when the HD list reaches the index and holds one there.
    v.picture = &(*in.pictures)[index];
    if (in.hd_pictures && index < in.hd_pictures->size() && (*in.hd_pictures)[index])
      v.hd_picture = &*(*in.hd_pictures)[index];
  }
  return v;
}

namespace {

// The controls row; edits `c` as its widgets are used.
void preview_controls(std::uint8_t lang, bool filters_enabled, PreviewChoices& c) {
  ImGui::BeginDisabled(!filters_enabled);
  ImGui::AlignTextToFramePadding();
  ui::text(tr(lang, "Filtre", "Filter"));
  // Each index is cast to a filter, so the radios follow the enum's order from 0 to
  // kDisplayFilterCount - 1.
  for (int i = 0; i < kDisplayFilterCount; ++i) {
    const auto f = DisplayFilter(i);
    const std::string name = preview_filter_name(f, lang);
    same_line_if_fits(choice_width(name));
    if (ui::radio(name, c.filter == f)) c.filter = f;
  }
  same_line_if_fits(choice_width("4:3"));
  ui::checkbox("4:3", &c.aspect_43);
  ImGui::EndDisabled();
  // The bar parts the two groups on one line; when the second goes to the
  // next line it would be left hanging at the end of the first.
  if (same_line_fits(ImGui::CalcTextSize("|").x + ImGui::GetStyle().ItemSpacing.x + choice_width("Zoom ×4"))) {
    ui::text_weak("|");
    ImGui::SameLine();
  }
  ui::checkbox("Zoom ×4", &c.zoom);
  const std::string compare = tr(lang, "Comparer", "Compare");
  same_line_if_fits(choice_width(compare));
  ui::checkbox(compare, &c.compare);
  ui::tooltip(tr(lang, "Original à gauche, image du jeu à droite : faites glisser le séparateur.",
                 "Original on the left, game picture on the right: drag the divider."));
}

}  // namespace

std::optional<PreviewKey> preview_key(const PreviewView& v, std::uint32_t width, std::uint32_t height) {
  // There is no key without a picture.
  if (!v.index || !v.picture) return std::nullopt;
  const PreviewChoices& c = v.choices;
  PreviewKey key;
  key.index = *v.index;
  key.filter = c.filter;
  key.width = width;
  key.height = height;
  key.aspect_43 = c.aspect_43;
  key.hd = preview_hd_shown(v.hd_wanted, c.filter, v.hd_picture != nullptr);
  key.zoom = c.zoom;
  key.compare = c.compare;
  key.game_dir = v.game_dir;
  // The HD source enters the key only while HD is shown, so changing it with HD off leaves the key
  // equal.
  if (key.hd) key.hd_source = std::string(v.hd_source);
  return key;
}

std::pair<std::uint32_t, std::uint32_t> preview_area_pixels(float width, float scale_x, float scale_y) {
  const float height = preview_area_height(width);
  if (!(width >= 1.0f) || !(height >= 1.0f)) return {0, 0};
  // A non-positive scale falls back to 1.
  return {preview_pixels(width, scale_x > 0.0f ? scale_x : 1.0f), preview_pixels(height, scale_y > 0.0f ? scale_y : 1.0f)};
}

std::optional<PreviewAction> preview_card(const PreviewView& v) {
  const std::uint8_t lang = v.lang;
  std::optional<PreviewAction> action;
  ImGui::PushID("preview");
  section_title(tr(lang, "Aperçu", "Preview"));
  // A choice shows in the same frame; the caller keeps it.
  PreviewChoices c = v.choices;
  preview_controls(lang, v.filters_enabled, c);
  if (c != v.choices) action = preview_act::Choose{c};

  const float w = ImGui::GetContentRegionAvail().x;
  const float h = preview_area_height(w);
  // When the area is too narrow to draw, the ID is popped before the early return to keep ImGui's
  // ID stack balanced, and a Choose made above still goes back.
  if (!(w >= 1.0f) || !(h >= 1.0f)) {
    ImGui::PopID();
    return action;
  }
  const bool compare = c.compare;
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 b(a.x + w, a.y + h);
  // Only the compare mode's divider reacts to the pointer.
  if (compare)
    ui::invisible_button("preview_area", ImVec2(w, h));
  else
    ImGui::Dummy(ImVec2(w, h));
  ui::note("area", "preview_area");
  const bool hovered = compare && ImGui::IsItemHovered();
  const bool active = compare && ImGui::IsItemActive();
  float divider = v.divider;
  // While the area is held, the divider follows the pointer and is painted at its new place at
  // once, but it is only reported when no choice changed this frame.
  if (active) {
    divider = preview_divider(ImGui::GetIO().MousePos.x, a.x, w);
    if (!action) action = preview_act::MoveDivider{divider};
  }

  const bool hd = v.index && v.hd;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Clipping to the area keeps images and badges inside it.
  dl->PushClipRect(a, b, true);
  if (v.preview && *v.preview) dl->AddImage((*v.preview)->id, a, b);
  if (compare) {
    const float f = divider + 0.5f;
    const float x = a.x + w * f;
    // The original covers the part left of the divider with UVs from 0 to f, so that part shows
    // the original at the same scale as the preview under it.
    if (v.original && *v.original) dl->AddImage((*v.original)->id, a, ImVec2(x, b.y), ImVec2(0, 0), ImVec2(f, 1));
    paint_divider(dl, a, b, x);
    if (hovered || active) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  }
  dl->AddRect(a, b, IM_COL32(0, 0, 0, 255), 0.0f, 0, px(2.0f));
  for (const PreviewBadge& badge : preview_badges(compare, hd, c.filter, lang)) {
    // Badges anchor 8 points in from a top corner; right-hand ones pass 2 to text_badge and
    // left-hand ones pass 0.
    const ImVec2 anchor(badge.right ? b.x - px(8.0f) : a.x + px(8.0f), a.y + px(8.0f));
    const ImU32 fill = badge.dark ? IM_COL32(20, 20, 20, 255) : ui::kYellow;
    const ImU32 text = badge.dark ? IM_COL32(255, 255, 255, 255) : IM_COL32(0, 0, 0, 255);
    text_badge(dl, badge.right ? 2 : 0, badge.text, fill, text, anchor);
  }
  dl->PopClipRect();
  ImGui::PopID();
  return action;
}

}  // namespace vxl
