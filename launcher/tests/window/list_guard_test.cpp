// The guard that keeps the rest of a list-changing gesture off the rows
// that moved under the pointer.
#include "list_guard.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vxl;

TEST(ListClickGuard, OnlyThePressOfTheSameGestureIsDropped) {
  struct Step {
    double t;
    bool pressed;
    float x, y;
  };
  struct Case {
    const char* what;
    bool changed;  // a list changed at t = 10 with the pointer at (100, 50)
    std::vector<Step> steps;
    bool dropped;  // the verdict on the last press
  };
  const std::vector<Case> cases = {
      {"no change: every click acts", false, {{10.1, true, 100, 50}}, false},
      {"second click of a double click", true, {{10.1, true, 100, 50}}, true},
      {"a small shake stays the same gesture", true, {{10.2, true, 104, 53}}, true},
      {"just before the guard ends", true, {{10.39, true, 100, 50}}, true},
      {"a press once the moment passed", true, {{10.4, true, 100, 50}}, false},
      {"a press elsewhere is the player's own", true, {{10.1, true, 140, 50}}, false},
      {"back to the spot after leaving it", true, {{10.05, false, 140, 50}, {10.1, true, 100, 50}}, false},
      {"the time passing with the pointer still", true, {{10.5, false, 100, 50}, {10.6, true, 100, 50}}, false},
      {"a stale press keeps its verdict to its release", true, {{10.1, true, 100, 50}, {10.5, false, 100, 50}},
       true},
  };
  for (const auto& c : cases) {
    ListClickGuard g;
    if (c.changed) list_changed(g, 10.0, 100, 50);
    for (const auto& s : c.steps) list_guard_frame(g, s.t, s.pressed, s.x, s.y, 6.0f);
    EXPECT_EQ(list_click_dropped(g), c.dropped) << c.what;
  }
}
