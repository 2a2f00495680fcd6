/*
 * Applies the press rule frame by frame. press_guard_frame runs first in each frame: it moves last
 * frame's controls into `before` and gives each one the verdict on this frame's press. Controls
 * then report themselves through press_guard_under into `now`, and press_guard_takes reads
 * `before`.
 */
#include "press_guard.h"

#include <algorithm>
#include <utility>

namespace vxl {

namespace {

const PressGuard::Under* find(const std::vector<PressGuard::Under>& list, std::uint32_t id) {
  const auto it = std::find_if(list.begin(), list.end(), [id](const PressGuard::Under& u) { return u.id == id; });
  return it == list.end() ? nullptr : &*it;
}

}  // namespace

void press_guard_frame(PressGuard& g, const PointerFrame& p) {
  const PointerFrame& was = g.pointer;
  const bool pointer_moved = p.known != was.known || (p.known && (p.x != was.x || p.y != was.y));
  // Passing false leaves the gesture's verdict alone and only disarms it once the pointer strays
  // past slop or time passes. A shake near the last press is then no move.
  list_guard_frame(g.gesture, p.time, false, p.x, p.y, p.slop);
  g.moved = p.wheel || (pointer_moved && !g.gesture.armed);
  if (p.pressed) list_changed(g.gesture, p.time, p.x, p.y);
  g.before = std::move(g.now);
  g.now.clear();
  for (auto& u : g.before) list_guard_frame(u.moment, p.time, p.pressed, p.x, p.y, p.slop);
  g.pointer = p;
}

bool press_guard_takes(const PressGuard& g, std::uint32_t id) {
  if (!g.pointer.pressed) return true;
  if (const PressGuard::Under* u = find(g.before, id)) return !list_click_dropped(u->moment);
  // It comes under the pointer in this very frame: by the player's hand
  // only when the pointer moved.
  return g.moved;
}

void press_guard_under(PressGuard& g, std::uint32_t id) {
  if (find(g.now, id)) return;
  if (const PressGuard::Under* u = find(g.before, id)) {
    g.now.push_back(*u);
    return;
  }
  PressGuard::Under u;
  u.id = id;
  // It came under a still pointer, so its moment starts from the last frame's time and spot.
  if (!g.moved) list_changed(u.moment, g.pointer.time, g.pointer.x, g.pointer.y);
  g.now.push_back(u);
}

}  // namespace vxl
