// A click that moves the layout (Stop ends the job and the status row
// gives up its job part, a delete lifts the next row, a toggle opens a
// section) leaves the pointer where it was: the rest of the same gesture,
// the second click of a double click, would land on whatever moved there
// (the support link, the next save's "Jouer"). The window's one rule, for
// every control: a control that came under a pointer that had not moved
// takes no press until the pointer has gone past the double-click distance
// or kListGuardSeconds have passed since it came. A control that was
// already under the pointer answers at once: a box ticked twice quickly
// toggles twice, a button that stays in place takes both clicks of a
// double click. A hand's shake between two clicks (within the double-click
// distance and time of the last press) is no move; a turn of the wheel is
// the player's own, so a row it scrolls under the pointer answers at once.
//
// The rule alone, on the toolkit's item ids and pointer, without the
// toolkit: press_gate.h applies it to every control of ui.h.
#pragma once

#include <cstdint>
#include <vector>

#include "list_guard.h"

namespace vxl {

// The pointer as a frame begins.
struct PointerFrame {
  double time = 0.0;  // the toolkit's clock
  float x = 0.0f, y = 0.0f;
  bool known = false;    // false while the pointer is off the window
  bool pressed = false;  // a press begins in this frame
  bool wheel = false;    // the wheel turned: the player moves the page under the pointer
  float slop = 6.0f;     // the double-click distance
};

struct PressGuard {
  struct Under {
    std::uint32_t id = 0;
    // Armed when the control came under a still pointer; the moment ends
    // when the pointer goes or the time passes.
    ListClickGuard moment;
  };
  std::vector<Under> before;  // the controls under the pointer in the last frame
  std::vector<Under> now;     // this frame's, as they are drawn
  PointerFrame pointer;
  // The last press, while the pointer stays near it: a hand's shake
  // between the two clicks of a double click is no move of its own.
  ListClickGuard gesture;
  // The player brought what is under the pointer there since the last
  // frame: moved the pointer (beyond the gesture's spot) or the wheel.
  bool moved = false;
};

// A frame begins.
void press_guard_frame(PressGuard& g, const PointerFrame& p);

// Whether the press that begins in this frame may reach control `id`
// (always true in a frame without a press).
bool press_guard_takes(const PressGuard& g, std::uint32_t id);

// Control `id` is under the pointer in this frame (drawn, hovered or not
// enabled, whatever holds the press).
void press_guard_under(PressGuard& g, std::uint32_t id);

}  // namespace vxl
