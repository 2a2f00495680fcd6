/*
 * Draws small shared widgets in the current font and style; the spinner and status dot take the
 * cursor position, reserve their space with a dummy item, then paint there on the window's draw
 * list.
 */
#include "widget_kit.h"

#include <algorithm>

#include "ui.h"
#include "window.h"

namespace vxl {

ImU32 weak_colour() { return ImGui::GetColorU32(ImGuiCol_TextDisabled); }

float text_width(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

// Padding counts on both sides: a 60-pixel text with padding 10 gives 80.
float button_width(std::string_view text) { return text_width(text) + ImGui::GetStyle().FramePadding.x * 2.0f; }

void spinner(const SpinnerLook& look) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(look.side, look.side));
  const ImVec2 centre(at.x + look.side * 0.5f, at.y + look.side * 0.5f);
  // The arc turns 6 radians per second of toolkit time, so it moves only while frames are drawn.
  const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PathArcTo(centre, look.side * look.radius, start, start + look.sweep, 24);
  dl->PathStroke(look.colour, 0, look.thickness);
}

void status_dot(bool ok, float row_height) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float side = px(14.0f);
  // The item is never shorter than the dot.
  const float h = std::max(side, row_height);
  ImGui::Dummy(ImVec2(side, h));
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(p.x + side * 0.5f, p.y + h * 0.5f), px(5.5f),
                                              ok ? ui::kGreen : ui::kRed);
}

}  // namespace vxl
