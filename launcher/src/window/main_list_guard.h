// A click that changes a list (a delete, a restore, a refresh) moves the
// rows below it while the pointer stays put: the rest of the same gesture,
// the second click of a double click, would land on whatever moved under
// the pointer ("Jouer" of the next save). The left column's lists share one
// guard: a press that begins soon after such a change, near where the
// changing click was, acts on nothing.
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

// A list changed at `now`, the pointer at (x, y).
void list_changed(ListClickGuard& g, double now, float x, float y);

// One frame: when a press begins (`pressed`), it is stale when it comes
// within kListGuardSeconds of the change and within `slop` of its spot; a
// pointer that went elsewhere, or the time passing, ends the guard.
void list_guard_frame(ListClickGuard& g, double now, bool pressed, float x, float y, float slop);

// Whether the click that ends the press under way must be dropped.
inline bool list_click_dropped(const ListClickGuard& g) { return g.press_stale; }

// The same two with the toolkit's clock and pointer.
void list_changed_now(ListClickGuard& g);
void list_guard_frame_now(ListClickGuard& g);

}  // namespace vxl
