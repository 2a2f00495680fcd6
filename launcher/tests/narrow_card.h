// A card drawn as the layout tests draw it: in a card frame inside a narrow
// column, about half of the smallest window, as the main page's columns are.
#pragma once

#include <imgui.h>

#include <optional>

#include "card_rows.h"
#include "card_widgets.h"
#include "window.h"
#include "ui_driver.h"

namespace vxl_test {

// The drawing of `card()` (which returns the action clicked, if any) in that
// column; each frame sets `inner_right` to the frame's inner edge and keeps
// a clicked action in `action`.
template <class Card, class Action>
vxl::test::UiDriver::Draw narrow_card(Card card, float& inner_right, std::optional<Action>& action) {
  return [card, &inner_right, &action] {
    ImGui::BeginChild("narrow", ImVec2(vxl::px(360), 0));
    {
      vxl::CardFrame frame;
      inner_right = vxl::card_content_right();
      if (auto clicked = card()) action = clicked;
    }
    ImGui::EndChild();
  };
}

}  // namespace vxl_test
