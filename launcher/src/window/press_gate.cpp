#include "press_gate.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <iterator>
#include <type_traits>

#include "press_guard.h"

namespace vxl::ui {

namespace {

// The guard's hooks in a GUI context are found by this owner.
const ImGuiID kPressGuardOwner = ImHashStr("vxl press guard");

void press_guard_new_frame(ImGuiContext* ctx, ImGuiContextHook* hook) {
  const ImGuiIO& io = ctx->IO;
  PointerFrame p;
  p.time = ctx->Time;
  p.known = ImGui::IsMousePosValid(&io.MousePos);
  if (p.known) {
    p.x = io.MousePos.x;
    p.y = io.MousePos.y;
  }
  p.pressed = std::any_of(std::begin(io.MouseClicked), std::end(io.MouseClicked), [](bool b) { return b; });
  p.wheel = io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f;
  p.slop = io.MouseDoubleClickMaxDist;
  press_guard_frame(*static_cast<PressGuard*>(hook->UserData), p);
}

void press_guard_shutdown(ImGuiContext*, ImGuiContextHook* hook) {
  delete static_cast<PressGuard*>(hook->UserData);
}

PressGuard* press_guard() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx) return nullptr;
  for (const ImGuiContextHook& h : ctx->Hooks)
    if (h.Owner == kPressGuardOwner && h.Type == ImGuiContextHookType_NewFramePost)
      return static_cast<PressGuard*>(h.UserData);
  return nullptr;
}

// Where the guard looks for the control's hover: hovered while another
// control holds the pointer or while disabled still counts as under it,
// so neither the end of a held press nor enabling a control makes it new.
constexpr ImGuiHoveredFlags kUnderFlags =
    ImGuiHoveredFlags_AllowWhenBlockedByActiveItem | ImGuiHoveredFlags_AllowWhenDisabled;

}  // namespace

void install_press_guard() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx || press_guard()) return;
  // The context owns the guard: freed when the context ends.
  auto* guard = new PressGuard;
  ImGuiContextHook frame;
  frame.Type = ImGuiContextHookType_NewFramePost;
  frame.Owner = kPressGuardOwner;
  frame.Callback = press_guard_new_frame;
  frame.UserData = guard;
  ImGui::AddContextHook(ctx, &frame);
  ImGuiContextHook end;
  end.Type = ImGuiContextHookType_Shutdown;
  end.Owner = kPressGuardOwner;
  end.Callback = press_guard_shutdown;
  end.UserData = guard;
  ImGui::AddContextHook(ctx, &end);
}

static_assert(std::extent_v<decltype(ImGuiIO::MouseClicked)> == 5 &&
              std::extent_v<decltype(ImGuiIO::MouseDoubleClicked)> == 5 &&
              std::extent_v<decltype(ImGuiIO::MouseClickedCount)> == 5 &&
              std::extent_v<decltype(ImGuiIO::MouseDownDuration)> == 5);

PressGate::PressGate(std::string_view toolkit_label) : guard_(press_guard()) {
  if (!guard_) return;
  id_ = ImGui::GetID(toolkit_label.data(), toolkit_label.data() + toolkit_label.size());
  // The control being worked (a text field being typed in) came under the
  // pointer long ago, and it needs the press even elsewhere: a click
  // outside a text field ends its editing.
  if (GImGui->ActiveId == id_ || press_guard_takes(*guard_, id_)) return;
  // The press stays the toolkit's for everything else (a click outside an
  // open pop-up still closes it); only this control's items miss it.
  ImGuiIO& io = ImGui::GetIO();
  hidden_ = true;
  std::copy(std::begin(io.MouseClicked), std::end(io.MouseClicked), clicked_);
  std::copy(std::begin(io.MouseDoubleClicked), std::end(io.MouseDoubleClicked), double_clicked_);
  std::copy(std::begin(io.MouseClickedCount), std::end(io.MouseClickedCount), click_count_);
  std::copy(std::begin(io.MouseDownDuration), std::end(io.MouseDownDuration), down_for_);
  std::fill(std::begin(io.MouseClicked), std::end(io.MouseClicked), false);
  std::fill(std::begin(io.MouseDoubleClicked), std::end(io.MouseDoubleClicked), false);
  std::fill(std::begin(io.MouseClickedCount), std::end(io.MouseClickedCount), ImU16(0));
  // The toolkit's own "clicked?" question reads a press as a button down
  // for no time yet.
  for (float& t : io.MouseDownDuration)
    if (t == 0.0f) t = FLT_MIN;
}

PressGate::~PressGate() {
  if (!hidden_) return;
  ImGuiIO& io = ImGui::GetIO();
  std::copy(std::begin(clicked_), std::end(clicked_), io.MouseClicked);
  std::copy(std::begin(double_clicked_), std::end(double_clicked_), io.MouseDoubleClicked);
  std::copy(std::begin(click_count_), std::end(click_count_), io.MouseClickedCount);
  std::copy(std::begin(down_for_), std::end(down_for_), io.MouseDownDuration);
}

void PressGate::under_last_item() { under(ImGui::IsItemHovered(kUnderFlags)); }

void PressGate::under(bool hovered) {
  if (guard_ && hovered) press_guard_under(*guard_, id_);
}

}  // namespace vxl::ui
