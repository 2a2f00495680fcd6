#include "main_list_guard.h"

#include <imgui.h>

namespace vxl {

void list_changed(ListClickGuard& g, double now, float x, float y) {
  g.armed = true;
  g.changed_at = now;
  g.x = x;
  g.y = y;
  g.press_stale = false;
}

void list_guard_frame(ListClickGuard& g, double now, bool pressed, float x, float y, float slop) {
  if (!g.armed) {
    if (pressed) g.press_stale = false;
    return;
  }
  const float dx = x - g.x;
  const float dy = y - g.y;
  const bool near = dx * dx + dy * dy <= slop * slop;
  const bool soon = now - g.changed_at < kListGuardSeconds;
  if (pressed) g.press_stale = near && soon;
  // Once the pointer left or the moment passed, a new press is the
  // player's own; the press under way keeps its verdict.
  if (!near || !soon) g.armed = false;
}

void list_changed_now(ListClickGuard& g) {
  const ImGuiIO& io = ImGui::GetIO();
  list_changed(g, ImGui::GetTime(), io.MousePos.x, io.MousePos.y);
}

void list_guard_frame_now(ListClickGuard& g) {
  const ImGuiIO& io = ImGui::GetIO();
  list_guard_frame(g, ImGui::GetTime(), io.MouseClicked[0], io.MousePos.x, io.MousePos.y,
                   io.MouseDoubleClickMaxDist);
}

}  // namespace vxl
