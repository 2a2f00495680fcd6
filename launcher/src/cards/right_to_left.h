// A row laid out from the right edge of an area, item by item leftwards.
#pragma once

#include <imgui.h>

namespace vxl {

struct RightToLeft {
  float right;
  float y;
  // Puts the cursor where an item `width` wide ends at the current right
  // edge; returns that x, the new right edge.
  float place(float width) {
    right -= width;
    ImGui::SetCursorScreenPos(ImVec2(right, y));
    return right;
  }
  void gap(float w) { right -= w; }
};

}  // namespace vxl
