#include "list_guard.h"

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

}  // namespace vxl
