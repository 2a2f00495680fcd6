// The small drawing pieces every card and the frame share, one copy each:
// the weak text colour, text and button widths, a font for a block, the
// spinner and the status dot. The cards' rows, wrapped texts and result line are card_rows.h; the
// other shared widgets card_widgets.h.
#pragma once

#include <imgui.h>

#include <string_view>

#include "window.h"

namespace vxl {

// The colour of secondary texts: dates, hints, notes.
ImU32 weak_colour();

// The width of a text in the current font.
float text_width(std::string_view text);
// The width of a plain button showing `text`.
float button_width(std::string_view text);

// The font of a block of drawing, put back when the block ends.
struct FontScope {
  explicit FontScope(FontFamily family, float size) { ImGui::PushFont(ui_font(family, size)); }
  ~FontScope() { ImGui::PopFont(); }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;
};

// A turning arc that tells work is running (the caller asks for repaints
// meanwhile). It takes a `side` square on the line; the arc's radius is
// `radius` times the side, `sweep` radians long, `thickness` pixels wide.
struct SpinnerLook {
  float side = 0.0f;
  float radius = 0.32f;
  float sweep = 4.2f;
  ImU32 colour = 0;
  float thickness = 2.0f;
};
void spinner(const SpinnerLook& look);

// A 14 x 14 dot, green when ok, red otherwise, centred on a row of
// `row_height` (the dot's item is at least that high).
void status_dot(bool ok, float row_height);

}  // namespace vxl
