/*
 * Drawing helpers shared by the launcher's cards: titles and status lines, scrolling a changed
 * line into view, testing whether a control still fits on the current line, badges, painted flags,
 * pictures cropped to cover an area, sanitized text, combos for models, window sizes and resume
 * slots, and a path shown relative to a base. ButtonLookScope and CardFrame are scoped objects
 * whose destructors undo exactly what their constructors pushed or changed. Each must therefore
 * end in the same window it began in, nested like the other ImGui push and pop pairs.
 */
#include "card_widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "ui.h"
#include "widget_kit.h"
#include "window.h"
#include "plat_text.h"

namespace vxl {
namespace fs = std::filesystem;

void section_title(std::string_view text) {
  ImGui::PushFont(ui_font(FontFamily::Bangers, 25.0f));
  ui::text_colored(ui::kYellow, text);
  ImGui::PopFont();
}

void status_line(bool ok, std::string_view label, std::string_view value, ValueKind kind) {
  // The dot sits on the text's middle line.
  status_dot(ok, ImGui::GetTextLineHeight());
  ImGui::SameLine();
  ui::text(label);
  ImGui::SameLine();
  // A set wrap position is relative to the window, so it is turned into a screen column by adding
  // the window's x and removing the horizontal scroll; with none set, the content region's right
  // edge is used.
  const float wrap = GImGui->CurrentWindow->DC.TextWrapPos;
  const float right =
      wrap > 0.0f ? ImGui::GetWindowPos().x + wrap - ImGui::GetScrollX() : ImGui::GetContentRegionMaxAbs().x;
  if (kind == ValueKind::Text) {
    // An error cut short hides its cause: it wraps under itself instead,
    // a path in it after a "/".
    const std::string lines = break_lines(value, right - ImGui::GetCursorScreenPos().x, text_width);
    ImGui::PushTextWrapPos(-1.0f);
    ui::text_colored_as(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]), lines, value);
    ImGui::PopTextWrapPos();
    return;
  }
  // A long value (a path) keeps to one line: its end is what tells paths
  // apart, so the start gives way to "…" and the whole shows on hover.
  const float room = right - ImGui::GetCursorScreenPos().x;
  const std::string shown = fit_text_end(value, room, text_width);
  ImGui::PushTextWrapPos(-1.0f);
  ui::text_weak(shown);
  ImGui::PopTextWrapPos();
  // The sizes differ only when fit_text_end shortened the value, so the tooltip appears just for
  // cut values.
  if (shown.size() != value.size()) ui::tooltip(value);
}

void reveal_when_changed(std::string_view id, std::optional<std::string_view> shown) {
  // What was shown is kept as a digest in the window's own memory; 0 stands
  // for nothing.
  ImGuiStorage* memory = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID(id.data(), id.data() + id.size());
  // A digest of 0 is kept for "nothing shown", so a text whose hash happens to be 0 is stored as
  // 1; without that it would look unchanged from an absent line.
  ImU32 digest = shown ? ImHashStr(shown->data(), shown->size()) : 0;
  if (shown && digest == 0) digest = 1;
  // The storage's default of 0 makes the first frame that shows a text count as a change. The
  // digest is stored even when nothing is shown, so a line that disappears and comes back scrolls
  // into view again.
  const bool changed = memory->GetInt(key, 0) != int(digest);
  memory->SetInt(key, int(digest));
  if (!changed || !shown) return;
  // The rectangle is that of the last item, so this must be called right after the item it
  // reveals; result_line closes its group first for that reason.
  ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()),
                      ImGuiScrollFlags_KeepVisibleEdgeY | ImGuiScrollFlags_NoScrollParent);
}

std::string fit_shown(ValueKind kind, std::string_view text, float room,
                      const std::function<float(std::string_view)>& width) {
  // Paths keep their end, any other kind keeps its start.
  return kind == ValueKind::Path ? fit_text_end(text, room, width) : fit_text_start(text, room, width);
}

float card_content_right() {
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  const ImGuiWindow* w = ImGui::GetCurrentWindow();
  // A wrap position of zero or below is not taken as a column here; otherwise the nearer of the
  // free width's end and the wrap column wins.
  if (w->DC.TextWrapPos <= 0.0f) return right;
  return std::min(right, w->DC.TextWrapPos + w->Pos.x - w->Scroll.x);
}

bool same_line_fits(float width) {
  // Measured before moving: going back up the line and down again would
  // leave an empty item after the previous control, which stretches the
  // group around them.
  const ImGuiWindow* w = ImGui::GetCurrentWindow();
  // CursorPosPrevLine is where the previous item ended, so the test needs no cursor move. When it
  // fails, the cursor stays on the next line.
  if (w->DC.CursorPosPrevLine.x + ImGui::GetStyle().ItemSpacing.x + width > card_content_right()) return false;
  ImGui::SameLine();
  return true;
}

void same_line_if_fits(float width) { (void)same_line_fits(width); }

float choice_width(std::string_view text) {
  // The width of a check box or radio control: a square as wide as the frame is high, the inner
  // spacing, then its label.
  return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
         ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

void text_badge(ImDrawList* dl, std::uint16_t align, std::string_view text, ImU32 fill, ImU32 text_colour,
                ImVec2 anchor) {
  ImFont* font = ui_font(FontFamily::Bangers, 18.0f);
  const float size = font->FontSize;
  const ImVec2 t = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const ImVec2 box(t.x + px(16.0f), t.y + px(6.0f));
  float left = anchor.x;
  // Align 0 puts the box's left edge at the anchor, 1 centres it, and any other value puts its
  // right edge there. At zoom 1, a 40-point text gives a 56-point box, so centred it starts 28
  // points left of the anchor.
  if (align == 1)
    left = anchor.x - box.x * 0.5f;
  else if (align != 0)
    left = anchor.x - box.x;
  const ImVec2 a(left, anchor.y);
  dl->AddRectFilled(a, ImVec2(a.x + box.x, a.y + box.y), fill, px(6.0f));
  dl->AddText(font, size, ImVec2(a.x + px(8.0f), a.y + px(3.0f)), text_colour, text.data(),
              text.data() + text.size());
}

void fill_under_stroke(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 colour, float rounding) {
  const ImDrawListFlags flags = dl->Flags;
  // With anti-aliased fill off, the fill has no soft fringe that could show outside the stroke
  // drawn over it; the flags are put back at once so later drawing is unaffected.
  dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
  dl->AddRectFilled(min, max, colour, rounding);
  dl->Flags = flags;
}

void paint_flag(ImDrawList* dl, ImVec2 a, ImVec2 b, std::uint8_t lang) {
  const float w = b.x - a.x;
  const float h = b.y - a.y;
  // Horizontal stripes whose heights follow their weights: weights 1, 2, 1 give a total of 4 and
  // stripes over the first quarter, the middle half and the last quarter of the height.
  auto bands = [&](std::initializer_list<std::pair<int, ImU32>> list) {
    int total = 0;
    for (auto& [wt, c] : list) total += wt;
    int acc = 0;
    for (auto& [wt, c] : list) {
      const float y0 = a.y + h * float(acc) / float(total);
      acc += wt;
      const float y1 = a.y + h * float(acc) / float(total);
      dl->AddRectFilled(ImVec2(a.x, y0), ImVec2(b.x, y1), c);
    }
  };
  switch (lang) {
    case 0:
      // Three vertical stripes of equal width.
      for (int i = 0; i < 3; ++i) {
        const ImU32 c = i == 0 ? ui::rgb(0, 85, 164) : i == 1 ? ui::rgb(255, 255, 255) : ui::rgb(239, 65, 53);
        dl->AddRectFilled(ImVec2(a.x + w * float(i) / 3.0f, a.y), ImVec2(a.x + w * float(i + 1) / 3.0f, b.y), c);
      }
      return;
    case 2:
      bands({{1, ui::rgb(0, 0, 0)}, {1, ui::rgb(221, 0, 0)}, {1, ui::rgb(255, 206, 0)}});
      return;
    case 3:
      bands({{1, ui::rgb(170, 21, 27)}, {2, ui::rgb(241, 191, 0)}, {1, ui::rgb(170, 21, 27)}});
      return;
    case 4:
      bands({{1, ui::rgb(255, 255, 255)}, {1, ui::rgb(220, 20, 60)}});
      return;
    // Any other value, 1 included, falls through to the striped design below.
    default:
      break;
  }
  // Seven horizontal stripes, alternating and starting with red, under a canton 45% of the width
  // and 4/7 of the height that holds six dots in two rows of three, each dot 0.8 points times the
  // zoom in radius.
  for (int i = 0; i < 7; ++i)
    dl->AddRectFilled(ImVec2(a.x, a.y + h * float(i) / 7.0f), ImVec2(b.x, a.y + h * float(i + 1) / 7.0f),
                      i % 2 == 0 ? ui::rgb(178, 34, 52) : ui::rgb(255, 255, 255));
  const float cw = w * 0.45f;
  const float ch = h * 4.0f / 7.0f;
  dl->AddRectFilled(a, ImVec2(a.x + cw, a.y + ch), ui::rgb(60, 59, 110));
  for (float r : {0.25f, 0.75f})
    for (float c : {1.0f / 6.0f, 0.5f, 5.0f / 6.0f})
      dl->AddCircleFilled(ImVec2(a.x + c * cw, a.y + r * ch), 0.8f * ui_zoom(), ui::rgb(255, 255, 255));
}

std::array<float, 4> fit_uv(float rect_w, float rect_h, float tex_w, float tex_h, std::array<float, 4> uv,
                            float focus) {
  // Computes the texture coordinates that make the picture cover the rectangle, cropping the
  // longer side. The picture's height counts 1.2 times here, so it is cropped as if it were that
  // much taller. Example: a 200×100 rectangle over a full 320×200 texture gives a picture aspect
  // of 320/240 ≈ 1.33 against 2, so k ≈ 0.667. With focus 0, t is 0.5 and the rows from 1/6 to 5/6
  // of the height are shown. The sizes must not be zero; paint_image_fit checks that before
  // calling.
  const float src_w = tex_w * (uv[2] - uv[0]);
  const float src_h = tex_h * (uv[3] - uv[1]);
  const float rect_aspect = rect_w / rect_h;
  const float pic_aspect = src_w / (src_h * 1.2f);
  // Focus −1 keeps the top or left edge, 0 the centre and 1 the bottom or right edge.
  const float t = focus * 0.5f + 0.5f;
  float fx0 = 0, fx1 = 1, fy0 = 0, fy1 = 1;
  if (rect_aspect > pic_aspect) {
    const float k = pic_aspect / rect_aspect;
    fy0 = t * (1.0f - k);
    fy1 = fy0 + k;
  } else {
    const float k = rect_aspect / pic_aspect;
    fx0 = t * (1.0f - k);
    fx1 = fx0 + k;
  }
  auto lerp = [](float lo, float hi, float f) { return lo * (1.0f - f) + hi * f; };
  // The crop fractions are mapped into the given uv window, so a sub-rectangle of an atlas is
  // cropped within itself.
  return {lerp(uv[0], uv[2], fx0), lerp(uv[1], uv[3], fy0), lerp(uv[0], uv[2], fx1), lerp(uv[1], uv[3], fy1)};
}

std::uint8_t opacity_byte(float opacity) {
  // Values outside 0 to 1 are clamped first; the conversion truncates, so 0.5 gives 127.
  const float o = std::clamp(opacity, 0.0f, 1.0f) * 255.0f;
  return std::uint8_t(std::clamp(o, 0.0f, 255.0f));
}

void paint_image_fit(ImDrawList* dl, ImVec2 a, ImVec2 b, const Texture& texture, std::array<float, 4> uv,
                     float opacity, float focus) {
  if (b.x <= a.x || b.y <= a.y || texture.width == 0 || texture.height == 0) return;
  const auto f = fit_uv(b.x - a.x, b.y - a.y, float(texture.width), float(texture.height), uv, focus);
  // White premultiplied by the opacity, (o, o, o, o), is plain white at
  // alpha o for the toolkit, which blends straight alpha: a darker tint
  // would count the opacity twice and dim the picture.
  const std::uint8_t o = opacity_byte(opacity);
  dl->AddImage(texture.id, a, b, ImVec2(f[0], f[1]), ImVec2(f[2], f[3]), IM_COL32(255, 255, 255, o));
}

std::string shown_text(std::string_view text) {
  // Invalid UTF-8 is repaired first. Each control character, whose byte length control_char_size
  // gives, is then replaced by U+FFFD, encoded in UTF-8 as EF BF BD.
  const std::string valid = to_text_lossy(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size();) {
    if (const std::size_t n = control_char_size(valid, i)) {
      out += "\xEF\xBF\xBD";
      i += n;
    } else {
      out += valid[i++];
    }
  }
  return out;
}

namespace {

bool model_combo_with_id(std::string_view id, std::string& selected, const std::vector<ChooserEntry>& models) {
  bool changed = false;
  if (ui::begin_combo(id, shown_text(selected), px(200.0f))) {
    for (std::size_t i = 0; i < models.size(); ++i) {
      const ChooserEntry& m = models[i];
      // The index as ID keeps entries with the same shown text apart.
      ImGui::PushID(int(i));
      ImGui::BeginDisabled(m.refusal.has_value());
      // A refused entry is disabled and never taken even if the selectable reports a click.
      // Picking the value already selected does not count as a change.
      if (ui::selectable(shown_text(m.value), m.value == selected) && !m.refusal && selected != m.value) {
        selected = m.value;
        changed = true;
      }
      ImGui::EndDisabled();
      if (m.refusal) ui::tooltip(*m.refusal);
      ImGui::PopID();
    }
    ui::end_combo();
  }
  return changed;
}

}  // namespace

bool model_combo(std::string_view id, std::string& selected, const std::vector<ChooserEntry>& models) {
  return model_combo_with_id(id, selected, models);
}

bool model_combo_salted(std::string_view salt, std::size_t index, std::string& selected,
                        const std::vector<ChooserEntry>& models) {
  // Several combos in a list get distinct identities from salt and index, for example "model_3"
  // for salt "model" and index 3.
  return model_combo_with_id(std::string(salt) + "_" + std::to_string(index), selected, models);
}

// Window sizes offered in the resolution combo: seven 4:3, four 16:10 and five 16:9 sizes. Their
// order does not matter, since resolution_candidates sorts them.
const std::array<Size2, 16> kWindowSizes = {{{960, 720},
                                             {1280, 960},
                                             {1440, 1080},
                                             {1600, 1200},
                                             {1920, 1440},
                                             {2560, 1920},
                                             {2880, 2160},
                                             {1280, 800},
                                             {1680, 1050},
                                             {1920, 1200},
                                             {2560, 1600},
                                             {1280, 720},
                                             {1600, 900},
                                             {1920, 1080},
                                             {2560, 1440},
                                             {3840, 2160}}};

Size2 current_window_size(const GameSettings& s) {
  // An explicit size is used only when both sides are set. Otherwise the scale multiplies 320×240,
  // or 320×200 when not 4:3: scale 3 gives 960×600.
  if (s.window_width != 0 && s.window_height != 0) return {s.window_width, s.window_height};
  return {s.window_scale * 320u, s.window_scale * (s.aspect_43 ? 240u : 200u)};
}

std::vector<Size2> resolution_candidates(const GameSettings& s, std::optional<Size2> screen) {
  std::vector<Size2> out;
  for (const auto& size : kWindowSizes)
    if (!screen || (size.first <= screen->first && size.second <= screen->second)) out.push_back(size);
  if (screen) out.push_back(*screen);
  out.push_back(current_window_size(s));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string resolution_text(Size2 size, std::optional<Size2> screen, std::uint8_t lang) {
  std::string t = std::to_string(size.first) + " \xC3\x97 " + std::to_string(size.second);
  // Marks the entry equal to the screen size; the separator is the UTF-8 multiplication sign.
  if (screen && *screen == size) t += tr(lang, " (écran)", " (screen)");
  return t;
}

void resolution_combo(GameSettings& s, std::optional<Size2> screen, std::uint8_t lang) {
  const Size2 current = current_window_size(s);
  if (ui::begin_combo("resolution", resolution_text(current, screen, lang), px(200.0f))) {
    for (const auto& size : resolution_candidates(s, screen)) {
      const std::string text = resolution_text(size, screen, lang);
      // The ID is width × 8192 + height, distinct for every height below 8192: 1920×1080 gives
      // 15729720.
      ImGui::PushID(int(size.first * 8192u + size.second));
      if (ui::selectable(text, size == current)) {
        // Choosing writes both sides explicitly, so from then on current_window_size returns them
        // rather than the scaled size.
        s.window_width = size.first;
        s.window_height = size.second;
      }
      ImGui::PopID();
    }
    ui::end_combo();
  }
}

std::string resume_slot_text(std::uint32_t slot, std::uint32_t location, std::uint32_t last_played,
                             std::uint8_t lang) {
  std::string t;
  // Slot 99 is shown as the automatic save and slot 0 as "the last one played"; any slot equal to
  // last_played gets the "(last)" mark.
  if (slot == 99)
    t = tr(lang, "Sauvegarde automatique", "Automatic save") + " · " + tr(lang, "lieu", "location") + " " +
        std::to_string(location);
  else if (slot == 0)
    t = tr(lang, "La dernière jouée", "The last one played");
  else
    t = tr(lang, "Partie", "Save") + " " + std::to_string(slot) + " · " + tr(lang, "lieu", "location") + " " +
        std::to_string(location);
  if (slot == last_played) t += tr(lang, "  (dernière)", "  (last)");
  return t;
}

void resume_slot_list(std::uint32_t& choice, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
                      std::uint32_t last_played, std::uint8_t lang, std::uint32_t& resume_slot) {
  // The first entry has a named ID so it cannot collide with the index IDs of the entries after
  // it.
  ImGui::PushID("first");
  if (ui::selectable(tr(lang, "La dernière jouée", "The last one played"), choice == 0)) choice = 0;
  ImGui::PopID();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto [slot, location] = entries[i];
    ImGui::PushID(int(i));
    if (ui::selectable(resume_slot_text(slot, location, last_played, lang), choice == slot)) choice = slot;
    ImGui::PopID();
  }
  // resume_slot follows choice on every call, whether or not anything was clicked this frame.
  resume_slot = choice;
}

std::string relative_path_text(const fs::path& base, const std::optional<fs::path>& path, std::string_view fallback) {
  if (!path) return std::string(fallback);
  // Walks both paths component by component. When the base is a prefix, the rest of the path is
  // returned; otherwise the whole path is. Base "/g/" and path "/g/saves/x" give "saves/x", and a
  // path equal to the base gives an empty string.
  auto b = base.begin();
  auto p = path->begin();
  for (; b != base.end() && p != path->end(); ++b, ++p) {
    // A trailing separator of the base is an empty last component.
    if (b->empty()) break;
    if (*b != *p) return path->string();
  }
  // The path ended before the base did, so the base is not a prefix.
  if (b != base.end() && !b->empty()) return path->string();
  fs::path rest;
  for (; p != path->end(); ++p) rest /= *p;
  return rest.string();
}

ButtonLookScope::ButtonLookScope(ButtonLook look) {
  // The destructor pops exactly what was pushed here, colours_ colours and the font when font_ is
  // set; Plain pushes nothing.
  switch (look) {
    case ButtonLook::Plain:
      break;
    case ButtonLook::Confirm:
      ImGui::PushStyleColor(ImGuiCol_Text, ui::kRed);
      colours_ = 1;
      break;
    case ButtonLook::Play:
      ImGui::PushStyleColor(ImGuiCol_Button, ui::kYellow);
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ui::rgb(255, 226, 90));
      ImGui::PushStyleColor(ImGuiCol_ButtonActive, ui::rgb(224, 182, 0));
      ImGui::PushStyleColor(ImGuiCol_Text, ui::rgb(0, 0, 0));
      ImGui::PushFont(ui_font(FontFamily::Bold, kBodySize));
      colours_ = 4;
      font_ = true;
      break;
  }
}

ButtonLookScope::~ButtonLookScope() {
  if (font_) ImGui::PopFont();
  ImGui::PopStyleColor(colours_);
}

CardFrame::CardFrame() {
  // The contents draw on channel 1. The destructor paints the card's background on channel 0 once
  // the contents' size is known, then merges, so the background ends up beneath them.
  split_.Split(ImGui::GetWindowDrawList(), 2);
  split_.SetCurrentChannel(ImGui::GetWindowDrawList(), 1);
  const float m = px(14.0f);
  ImGui::BeginGroup();
  // The dummy plus the item spacing after it make a top margin of m: with m 14 and spacing 4, the
  // dummy is 10 high.
  ImGui::Dummy(ImVec2(0, std::max(0.0f, m - ImGui::GetStyle().ItemSpacing.y)));
  ImGui::Indent(m);
  // Wrapped texts stop at the card's inner edge.
  ImGui::PushTextWrapPos(ImGui::GetContentRegionMax().x - m);
  // The layout's right edge moves in to the inner margin too, so every
  // control that fills or measures the free width (section headers, the
  // preview, rows that wrap) keeps inside the card.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // The original right edges are kept so the destructor can restore them; the narrowed edges are
  // clamped so they never pass the left edges.
  work_right_ = w->WorkRect.Max.x;
  content_right_ = w->ContentRegionRect.Max.x;
  w->WorkRect.Max.x = std::max(w->WorkRect.Min.x, ImGui::GetContentRegionMaxAbs().x - m);
  w->ContentRegionRect.Max.x = std::max(w->ContentRegionRect.Min.x, content_right_ - m);
  ImGui::BeginGroup();
}

CardFrame::~CardFrame() {
  const float m = px(14.0f);
  // The groups and pushes are undone in reverse order of the constructor's.
  ImGui::EndGroup();
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->WorkRect.Max.x = work_right_;
  w->ContentRegionRect.Max.x = content_right_;
  ImGui::PopTextWrapPos();
  ImGui::Unindent(m);
  ImGui::Dummy(ImVec2(0, std::max(0.0f, m - ImGui::GetStyle().ItemSpacing.y)));
  ImGui::EndGroup();
  const ImVec2 a = ImGui::GetItemRectMin();
  ImVec2 b = ImGui::GetItemRectMax();
  // The card spans its column's whole width.
  b.x = std::max(b.x, ImGui::GetWindowPos().x + ImGui::GetContentRegionMax().x);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Background and border go on the channel below the contents before the merge.
  split_.SetCurrentChannel(dl, 0);
  fill_under_stroke(dl, a, b, ui::rgb(31, 27, 56), px(12.0f));
  dl->AddRect(a, b, ui::rgb(74, 58, 140), px(12.0f), 0, px(2.0f));
  split_.Merge(dl);
  // When a UI trace is being recorded, the card's screen rectangle is added to it.
  if (ui::Trace* t = ui::trace()) t->cards.push_back(ui::Control{"card", "card", a.x, a.y, b.x, b.y});
  // A gap of 10 points, less the item spacing, separates this card from the next item.
  ImGui::Dummy(ImVec2(0, std::max(0.0f, px(10.0f) - ImGui::GetStyle().ItemSpacing.y)));
}

void progress_line(const ProgressView& view, float width) {
  if (!view.fraction) {
    // With no fraction, the text wraps width points from the cursor's window-relative x.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(view.text.c_str());
    ImGui::PopTextWrapPos();
    return;
  }
  // A height of 0 lets the bar take the frame's default height; the text is drawn over the bar.
  ImGui::ProgressBar(*view.fraction, ImVec2(width, 0.0f), view.text.c_str());
}

}  // namespace vxl
