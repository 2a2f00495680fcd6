// The window's rule for presses, on the real controls driven headless: a
// click that moves the layout must not hand the rest of its gesture to the
// control that moved under the pointer, while a control that stays under
// the pointer answers every click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "saves_card.h"
#include "ui.h"
#include "scratch_files.h"
#include "ui_driver.h"

using namespace vxl;

namespace {

// What the painter below shows and what its controls did.
struct Scene {
  bool stop_shown = true;  // "Arrêter", which hides itself when clicked
  int stops = 0;
  int acts = 0;  // the times the control under test acted
  bool ticked = false;
  std::uint32_t volume = 50;
  bool open = false;  // a section's or a pop-up's state, to count its changes
  bool closing = false;  // the pop-up left open by a case closes
};

// One kind of control: drawn under "Arrêter" (it moves up into its place
// when Stop goes), labelled `label` in the trace; true when it acted.
struct Kind {
  const char* label;
  std::function<bool(Scene&)> draw;
};

bool state_changed(bool now, bool& was) {
  const bool changed = now != was;
  was = now;
  return changed;
}

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"Cible", [](Scene&) { return ui::button("Cible", ImVec2(240, 0)); }},
      {"By the VexwoldRecomp team", [](Scene&) { return ui::link("By the VexwoldRecomp team", ui::kYellow); }},
      {"Cible cochée", [](Scene& s) { return ui::checkbox("Cible cochée", &s.ticked); }},
      {"Cible choisie", [](Scene&) { return ui::radio("Cible choisie", false); }},
      {"Ligne cible", [](Scene&) { return ui::selectable("Ligne cible", false); }},
      {"Section cible", [](Scene& s) { return state_changed(ui::collapsing("Section cible", false), s.open); }},
      {"Zone cible",
       [](Scene&) {
         const bool r = ui::invisible_button("##zone", ImVec2(240, 30));
         ui::note("button", "Zone cible");
         return r;
       }},
      {"volume_cible",
       [](Scene& s) {
         ImGui::SetNextItemWidth(240);
         return ui::slider_u32("volume_cible", &s.volume, 0, 100, "%u %%");
       }},
      {"Case de carte", [](Scene& s) { return wrapped_checkbox("Case de carte", &s.ticked, "carte", 400); }},
      {"cible",
       [](Scene& s) {
         const bool open = ui::begin_combo("cible", "Cible", 240);
         if (open) {
           ui::selectable("Entrée", false);
           if (s.closing) ImGui::CloseCurrentPopup();
           ui::end_combo();
         }
         return state_changed(open, s.open);
       }},
  };
  return all;
}

// A window drawing Stop with one kind of control under it.
class Stage {
 public:
  explicit Stage(const Kind& kind) : kind_(kind) {}

  Scene scene;

  void frame() {
    const test::UiDriver::Draw draw = [&] {
      ImGui::PushID(case_);
      if (scene.stop_shown && ui::button("Arrêter", ImVec2(120, 0))) {
        scene.stop_shown = false;
        ++scene.stops;
      }
      if (kind_.draw(scene)) ++scene.acts;
      ImGui::PopID();
    };
    d_.frame(*app_, draw);
  }
  // The next case starts afresh: the controls under new ids, no pop-up
  // open, the pointer away long enough for any gesture to be over.
  void next_case() {
    scene.closing = true;
    frame();
    ++case_;
    scene = Scene{};
    d_.pointer_away(*app_);
    frames(30);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // A press and its release, one frame each, where the pointer is.
  void press() {
    d_.io().MouseDown[0] = true;
    frame();
    d_.io().MouseDown[0] = false;
    frame();
  }
  // The pointer moved by (dx, dy), seen in one frame.
  void move(float dx, float dy) {
    d_.io().MousePos.x += dx;
    d_.io().MousePos.y += dy;
    frame();
  }
  // The pointer onto `label`'s left part, seen in one frame.
  void point_at(const char* label) {
    frame();
    const ui::Control* c = d_.find(label);
    ASSERT_TRUE(c) << label;
    d_.io().MousePos = ImVec2(c->x0 + 40, (c->y0 + c->y1) * 0.5f);
    frame();
  }
  // Stop clicked: the control under test takes its place from the next
  // frame on, under the pointer.
  void click_stop() {
    point_at("Arrêter");
    press();
    ASSERT_EQ(scene.stops, 1);
    frame();
    // The gesture only shows its harm when the control lies under it.
    const ui::Control* target = d_.find(kind_.label);
    ASSERT_TRUE(target);
    const ImVec2 p = d_.io().MousePos;
    ASSERT_TRUE(p.x > target->x0 && p.x < target->x1 && p.y > target->y0 && p.y < target->y1);
  }

 private:
  const Kind& kind_;
  int case_ = 0;
  vxl_test::ScopedEnv data_{"CORVANE_DATA", vxl_test::scratch_dir("main_press_guard", "data").string()};
  test::UiDriver d_;
  std::unique_ptr<LauncherApp> app_ = test::make_test_app();
};

TEST(PressRule, AControlMovedUnderAStillPointerTakesNoPressOfTheGesture) {
  // Frames last 1/60 s in the driver.
  struct Case {
    const char* what;
    std::function<void(Stage&)> then;  // after Stop's click
    int acts;
  };
  const std::vector<Case> cases = {
      {"the second click of a double click", [](Stage& s) { s.press(); }, 0},
      {"a small shake stays the same gesture",
       [](Stage& s) {
         s.move(3, 2);
         s.press();
       },
       0},
      {"a click just before 0.4 s",
       [](Stage& s) {
         s.frames(20);
         s.press();
       },
       0},
      {"a click once 0.4 s passed",
       [](Stage& s) {
         s.frames(26);
         s.press();
       },
       1},
      {"a click after the pointer moved past the double-click distance",
       [](Stage& s) {
         s.move(12, 0);
         s.press();
       },
       1},
  };
  for (const Kind& kind : kinds()) {
    Stage stage(kind);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.label) + ": " + c.what);
      stage.next_case();
      stage.click_stop();
      if (HasFatalFailure()) return;
      c.then(stage);
      stage.frame();
      EXPECT_EQ(stage.scene.acts, c.acts);
    }
  }
}

TEST(PressRule, AControlThatStaysUnderThePointerTakesEveryClick) {
  for (const std::string label : {"Cible", "Cible cochée", "Case de carte"}) {  // a button, two boxes
    SCOPED_TRACE(label);
    const auto kind = std::find_if(kinds().begin(), kinds().end(), [&](const Kind& k) { return k.label == label; });
    ASSERT_NE(kind, kinds().end());
    Stage stage(*kind);
    stage.scene.stop_shown = false;
    stage.point_at(kind->label);
    if (HasFatalFailure()) return;
    stage.press();
    stage.press();
    stage.frame();
    EXPECT_EQ(stage.scene.acts, 2);
    EXPECT_FALSE(stage.scene.ticked);  // ticked, then unticked
  }
}

// The wheel is the player's own move: a row it scrolls under the pointer
// answers the click that follows at once.
TEST(PressRule, ARowTheWheelBroughtUnderThePointerTakesTheClick) {
  vxl_test::ScopedEnv data("CORVANE_DATA", vxl_test::scratch_dir("main_press_guard", "data").string());
  test::UiDriver d;
  auto app = test::make_test_app();
  std::vector<int> clicked;
  const test::UiDriver::Draw draw = [&] {
    ImGui::BeginChild("rows", ImVec2(300, 120), true);
    for (int i = 0; i < 30; ++i)
      if (ui::button("Ligne " + std::to_string(i), ImVec2(-FLT_MIN, 0))) clicked.push_back(i);
    ImGui::EndChild();
  };
  d.frame(*app, draw);
  const ui::Control* first = d.find("Ligne 0");
  ASSERT_TRUE(first);
  d.io().MousePos = ImVec2(first->x0 + 40, (first->y0 + first->y1) * 0.5f);
  d.frame(*app, draw);
  d.io().MouseWheel = -1.0f;
  d.frame(*app, draw);
  d.io().MouseWheel = 0.0f;
  d.frame(*app, draw);
  d.io().MouseDown[0] = true;
  d.frame(*app, draw);
  d.io().MouseDown[0] = false;
  d.frame(*app, draw);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_GT(clicked[0], 0);  // a row below the first one, scrolled up
}

}  // namespace
