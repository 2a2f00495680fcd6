#include "ui.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cstdio>

namespace vxl::ui {

const Control* Trace::find(std::string_view label, std::size_t index) const {
  for (const auto& c : controls)
    if (c.label == label && index-- == 0) return &c;
  return nullptr;
}

std::size_t Trace::count(std::string_view label) const {
  std::size_t n = 0;
  for (const auto& c : controls) n += c.label == label;
  return n;
}

std::string Trace::text() const {
  std::string out;
  char box[128];
  for (const auto& c : controls) {
    std::snprintf(box, sizeof box, "\t%.1f\t%.1f\t%.1f\t%.1f\t%d\t%d\n", c.x0, c.y0, c.x1, c.y1, c.enabled ? 1 : 0,
                  c.active ? 1 : 0);
    out += c.kind;
    out += '\t';
    // One line a control: line breaks and tabs of a label become blanks.
    for (char ch : c.label) out += (ch == '\n' || ch == '\t' || ch == '\r') ? ' ' : ch;
    out += box;
  }
  return out;
}

Trace* trace() {
  if (!ImGui::GetCurrentContext()) return nullptr;
  return static_cast<Trace*>(ImGui::GetIO().UserData);
}

void set_trace(Trace* t) { ImGui::GetIO().UserData = t; }

void note(std::string_view kind, std::string_view label, bool active) {
  Trace* t = trace();
  if (!t) return;
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  const bool disabled = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
  t->controls.push_back(Control{std::string(kind), std::string(label), a.x, a.y, b.x, b.y, !disabled, active});
}

std::string label_for(std::string_view text, std::string_view id) {
  std::string out;
  out.reserve(text.size() + id.size() + 8);
  // "##" would end the shown text: a zero-width space after a "#" that the
  // next character, or the id's "###", would pair with keeps it visible.
  constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] != '#') continue;
    if (i + 1 < text.size() ? text[i + 1] == '#' : !id.empty()) out += kZeroWidthSpace;
  }
  if (!id.empty()) {
    out += "###";
    out += id;
  }
  return out;
}

void text(std::string_view s) {
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
  note("text", s);
}

void text_colored(ImU32 colour, std::string_view s) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  text(s);
  ImGui::PopStyleColor();
}

void text_colored_as(ImU32 colour, std::string_view shown, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  note("text", text);
  ImGui::PopStyleColor();
}

void text_weak(std::string_view s) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  text(s);
  ImGui::PopStyleColor();
}

void text_wrapped(std::string_view s) {
  // A wrap edge already set (a card's inner edge) is kept; else the
  // window's edge.
  const bool own = GImGui->CurrentWindow->DC.TextWrapPos < 0.0f;
  if (own) ImGui::PushTextWrapPos(0.0f);
  text(s);
  if (own) ImGui::PopTextWrapPos();
}

void text_wrapped_colored(ImU32 colour, std::string_view s) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  text_wrapped(s);
  ImGui::PopStyleColor();
}

namespace {

// A framed control draws an opaque border over the edge of its fill, which
// hides the fill's soft edge: the fill goes without it, which looks the same
// and spares a software renderer a third of the control's triangles.
class FillUnderBorder {
 public:
  FillUnderBorder() {
    if (ImGui::GetStyle().FrameBorderSize < 1.0f ||
        (ImGui::GetColorU32(ImGuiCol_Border) & IM_COL32_A_MASK) != IM_COL32_A_MASK)
      return;  // no border, or one the fill shows through (a disabled control)
    list_ = ImGui::GetWindowDrawList();
    flags_ = list_->Flags;
    list_->Flags &= ~ImDrawListFlags_AntiAliasedFill;
  }
  ~FillUnderBorder() {
    if (list_) list_->Flags = flags_;
  }
  FillUnderBorder(const FillUnderBorder&) = delete;
  FillUnderBorder& operator=(const FillUnderBorder&) = delete;

 private:
  ImDrawList* list_ = nullptr;
  ImDrawListFlags flags_ = 0;
};

template <typename Draw>
bool framed(Draw&& draw) {
  const FillUnderBorder scope;
  return draw();
}

}  // namespace

bool button(std::string_view text, ImVec2 size, std::string_view id) {
  const std::string label = label_for(text, id);
  PressGate gate(label);
  const bool r = framed([&] { return ImGui::Button(label.c_str(), size); });
  gate.under_last_item();
  note("button", text);
  return r;
}

bool small_button(std::string_view text, std::string_view id) {
  const std::string label = label_for(text, id);
  PressGate gate(label);
  const bool r = framed([&] { return ImGui::SmallButton(label.c_str()); });
  gate.under_last_item();
  note("button", text);
  return r;
}

bool checkbox(std::string_view text, bool* value, std::string_view id) {
  const std::string label = label_for(text, id);
  PressGate gate(label);
  const bool r = framed([&] { return ImGui::Checkbox(label.c_str(), value); });
  gate.under_last_item();
  note("checkbox", text, *value);
  return r;
}

bool radio(std::string_view text, bool active, std::string_view id) {
  const std::string label = label_for(text, id);
  PressGate gate(label);
  const bool r = ImGui::RadioButton(label.c_str(), active);
  gate.under_last_item();
  note("radio", text, active);
  return r;
}

bool selectable(std::string_view text, bool selected, std::string_view id) {
  const std::string label = label_for(text, id);
  PressGate gate(label);
  const bool r = ImGui::Selectable(label.c_str(), selected);
  gate.under_last_item();
  note("selectable", text, selected);
  return r;
}

bool begin_combo(std::string_view id, std::string_view preview, float width, ImGuiComboFlags flags) {
  ImGui::SetNextItemWidth(width);
  // The box's rectangle is taken before the call: an open pop-up becomes the
  // toolkit's current window and its last item.
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 b(a.x + (width > 0 ? width : ImGui::CalcItemWidth()), a.y + ImGui::GetFrameHeight());
  const bool disabled = (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
  const std::string label = "##" + std::string(id);
  PressGate gate(label);
  // Measured before too: an open pop-up hides the box from the toolkit's
  // item queries.
  gate.under(ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
             ImGui::IsMouseHoveringRect(a, b));
  const bool open = ImGui::BeginCombo(label.c_str(), label_for(preview).c_str(), flags);
  if (Trace* t = trace()) t->controls.push_back(Control{"combo", std::string(id), a.x, a.y, b.x, b.y, !disabled, open});
  return open;
}

void end_combo() { ImGui::EndCombo(); }

bool input_text(std::string_view id, std::string* value, float width, std::string_view hint) {
  if (width != 0.0f) ImGui::SetNextItemWidth(width);
  const std::string lid = "##" + std::string(id);
  PressGate gate(lid);
  const bool r = framed([&] {
    return hint.empty() ? ImGui::InputText(lid.c_str(), value)
                        : ImGui::InputTextWithHint(lid.c_str(), std::string(hint).c_str(), value);
  });
  gate.under_last_item();
  note("input", id);
  return r;
}

bool collapsing(std::string_view text, bool default_open, std::string_view id) {
  // The toolkit's header reaches about half the window padding beyond the
  // layout on each side, over a card's margin: held to the layout instead.
  ImGuiWindow* w = GImGui->CurrentWindow;
  const float left = IM_FLOOR(w->WindowPadding.x * 0.5f - 1.0f);
  const float right = IM_FLOOR(w->WindowPadding.x * 0.5f);
  const float saved = w->WorkRect.Max.x;
  w->WorkRect.Max.x -= right;
  if (left > 0.0f) ImGui::Indent(left);
  const std::string label = label_for(text, id);
  PressGate gate(label);
  const bool open = ImGui::CollapsingHeader(label.c_str(), default_open ? ImGuiTreeNodeFlags_DefaultOpen : 0);
  gate.under_last_item();
  if (left > 0.0f) ImGui::Unindent(left);
  w->WorkRect.Max.x = saved;
  note("header", text, open);
  return open;
}

bool link(std::string_view text, ImU32 colour, std::string_view id) {
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const std::string lid = "##link_" + std::string(id.empty() ? text : id);
  const bool clicked = invisible_button(lid, ImVec2(size.x > 0 ? size.x : 1, size.y > 0 ? size.y : 1));
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Faded like every control in a disabled area (the style's alpha).
  const ImU32 shown = ImGui::GetColorU32(colour);
  dl->AddText(pos, shown, text.data(), text.data() + text.size());
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    dl->AddLine(ImVec2(pos.x, pos.y + size.y), ImVec2(pos.x + size.x, pos.y + size.y), shown, 1.0f);
  }
  note("link", text);
  return clicked;
}

bool invisible_button(std::string_view id, ImVec2 size) {
  const std::string label(id);
  PressGate gate(label);
  const bool r = ImGui::InvisibleButton(label.c_str(), size);
  gate.under_last_item();
  return r;
}

bool slider_u32(std::string_view id, std::uint32_t* value, std::uint32_t lo, std::uint32_t hi, const char* format) {
  const std::string label = "##" + std::string(id);
  PressGate gate(label);
  // A press sets the value where it lands: moved under the pointer, the
  // slider would jump.
  const bool r =
      ImGui::SliderScalar(label.c_str(), ImGuiDataType_U32, value, &lo, &hi, format, ImGuiSliderFlags_AlwaysClamp);
  gate.under_last_item();
  note("slider", id);
  return r;
}

void tooltip(std::string_view s) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
  text(s);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

}  // namespace vxl::ui
