// The moment after something moved under a pointer that stayed put (a
// list's rows after a delete, any control the layout brought there): a
// press that begins soon after, near that spot, belongs to the gesture that
// moved it and acts on nothing. The press guard (press_guard.h) keeps
// one such moment for each control that came under a still pointer.
#pragma once

namespace vxl {

// Longer than a double click takes (the toolkit's is 0.3 s).
inline constexpr double kListGuardSeconds = 0.4;

struct ListClickGuard {
  bool armed = false;
  double changed_at = 0.0;  // the toolkit's clock at the change
  float x = 0.0f, y = 0.0f;  // the pointer then
  bool press_stale = false;  // the press under way belongs to that gesture
};

// Something moved under the pointer at `now`, the pointer at (x, y).
void list_changed(ListClickGuard& g, double now, float x, float y);

// One frame: when a press begins (`pressed`), it is stale when it comes
// within kListGuardSeconds of the change and within `slop` of its spot; a
// pointer that went elsewhere, or the time passing, ends the guard.
void list_guard_frame(ListClickGuard& g, double now, bool pressed, float x, float y, float slop);

// Whether the click that ends the press under way must be dropped.
inline bool list_click_dropped(const ListClickGuard& g) { return g.press_stale; }

}  // namespace vxl
