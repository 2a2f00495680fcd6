// Drawing of the F12-menu saves card from its view.
#include "f12_card.h"

#include <imgui.h>

#include "card_widgets.h"
#include "ui.h"
#include "widget_kit.h"
#include "window.h"

namespace vxl {

namespace {

std::optional<F12SaveAction> f12_save_list(const F12CardView& v) {
  std::optional<F12SaveAction> action;
  for (const auto& row : v.rows) {
    // Every row repeats the same labels: its file is its identity.
    ImGui::PushID(row.id.c_str());
    auto clicked = card_row_action(
        ImVec2(px(96), px(60)),
        [&](ImDrawList* dl, ImVec2 min, ImVec2 max) { paint_row_picture(dl, min, max, row.thumbnail, ui::rgb(0, 0, 0)); },
        [&](float right) {
          strong_until(right, ImGui::GetColorU32(ImGuiCol_Text), row.date);
          text_until(right, weak_colour(), row.location);
        },
        row.buttons);
    if (clicked) action = std::move(clicked);
    ImGui::PopID();
  }
  return action;
}

}  // namespace

std::optional<F12SaveAction> f12_card(const F12CardView& v) {
  ImGui::PushID("f12_saves_card");
  ImGui::BeginGroup();
  const float right = card_content_right();
  section_title(v.title);
  text_until(right, weak_colour(), v.hint);
  if (v.empty) text_until(right, weak_colour(), *v.empty);
  std::optional<F12SaveAction> action = f12_save_list(v);
  ImGui::Dummy(ImVec2(0.0f, px(4)));
  // A control that sets the action replaces one set earlier in the frame.
  if (auto bottom = wrapping_button_action(v.bottom)) action = std::move(bottom);
  result_line(right, v.status);
  ImGui::EndGroup();
  ImGui::PopID();
  return action;
}

}  // namespace vxl
