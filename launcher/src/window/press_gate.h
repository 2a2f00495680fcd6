// The press guard (press_guard.h) applied to the GUI toolkit's
// controls: the guard lives in the toolkit's context, which calls it as each
// frame begins, and each control passes its press through a gate that hides
// from it a press the guard refuses.
#pragma once

#include <imgui.h>

#include <string_view>

namespace vxl {
struct PressGuard;
}

namespace vxl::ui {

// Gives the current GUI context the press guard; every control below then
// passes its press through it. Once per context, by whoever makes it.
void install_press_guard();

// One control, made of one toolkit item or several (a box with its own
// clickable text), under the press guard: while the gate lives, a press the
// guard refuses to the control reaches none of its items. `toolkit_label`
// is the label (or id) the toolkit hashes into the control's id. The
// control tells whether it lies under the pointer with under() after each
// of its items; without a guard in the context the gate does nothing.
class PressGate {
 public:
  explicit PressGate(std::string_view toolkit_label);
  ~PressGate();
  PressGate(const PressGate&) = delete;
  PressGate& operator=(const PressGate&) = delete;

  // The toolkit's last item, part of this control, under the pointer (also
  // while disabled or while another control holds the pointer).
  void under_last_item();
  // The control under the pointer, as the caller measured it.
  void under(bool hovered);

 private:
  PressGuard* guard_ = nullptr;
  ImGuiID id_ = 0;
  bool hidden_ = false;
  // The toolkit's press of this frame, kept while hidden.
  bool clicked_[5] = {};
  bool double_clicked_[5] = {};
  ImU16 click_count_[5] = {};
  float down_for_[5] = {};
};

}  // namespace vxl::ui
