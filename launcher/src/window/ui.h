// The controls the window's painters draw, as thin wrappers over the GUI
// toolkit. Each shows its text exactly as given (a "##" or "%" in a name is
// shown, never read as an id or a format) and reports its label and
// rectangle to a trace, so tests and the test build can find and click a
// control by what a player sees. Without a listening trace the report costs
// one pointer test. Each passes its press through the window's press guard
// (press_gate.h): a control that the layout moved under a still
// pointer takes no press of the gesture that moved it.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "press_gate.h"

namespace vxl::ui {

// One control drawn in a frame.
struct Control {
  std::string kind;   // "button", "checkbox", "radio", "selectable", "combo", "input", "link", "header", "text"
  std::string label;  // the visible text (or the id of a control without one)
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // screen rectangle, pixels
  bool enabled = true;
  bool active = false;  // a ticked box, a chosen radio or entry, an open section
};

// The controls of the frame being drawn, in drawing order.
struct Trace {
  std::vector<Control> controls;
  std::vector<Control> cards;  // the card frames around them (kind "card")
  void clear() {
    controls.clear();
    cards.clear();
  }
  // The `index`-th control (0 first) whose label is `label`; null when there
  // is none.
  const Control* find(std::string_view label, std::size_t index = 0) const;
  // How many controls carry `label`.
  std::size_t count(std::string_view label) const;
  // One line a control: kind, label, rectangle, enabled (for the test
  // build's trace file).
  std::string text() const;
};

// The trace of the current GUI context (kept in the toolkit's user data
// pointer); null when nobody listens.
Trace* trace();
void set_trace(Trace* t);

// Records the last drawn item under `label`.
void note(std::string_view kind, std::string_view label, bool active = false);

// The toolkit's label for `text`: the text shown as is, with `id` (the text
// itself when empty) as its identity.
std::string label_for(std::string_view text, std::string_view id = {});

// Plain and coloured text, never a format string.
void text(std::string_view s);
void text_colored(ImU32 colour, std::string_view s);
// `shown` (the text as laid out, line feeds added) traced as `text`.
void text_colored_as(ImU32 colour, std::string_view shown, std::string_view text);
void text_weak(std::string_view s);
void text_wrapped(std::string_view s);
void text_wrapped_colored(ImU32 colour, std::string_view s);

bool button(std::string_view text, ImVec2 size = ImVec2(0, 0), std::string_view id = {});
bool small_button(std::string_view text, std::string_view id = {});
bool checkbox(std::string_view text, bool* value, std::string_view id = {});
bool radio(std::string_view text, bool active, std::string_view id = {});
bool selectable(std::string_view text, bool selected, std::string_view id = {});
// A combo box whose pop-up is open when true (then end_combo); `id` is its
// identity and its traced label. The pop-up shows 8 entries before it
// scrolls unless `flags` ask for another height.
bool begin_combo(std::string_view id, std::string_view preview, float width, ImGuiComboFlags flags = 0);
void end_combo();
// A one-line text field bound to `value`; `id` identifies it and is its
// traced label. True when the text changed this frame.
bool input_text(std::string_view id, std::string* value, float width = -1.0f, std::string_view hint = {});
// A collapsing section; true while open.
bool collapsing(std::string_view text, bool default_open, std::string_view id = {});
// A link: coloured text, underlined on hover, hand cursor; true when clicked.
bool link(std::string_view text, ImU32 colour, std::string_view id = {});
// An area that takes presses, drawn by its caller; `id` is its identity
// (not traced: the caller notes it as what it shows).
bool invisible_button(std::string_view id, ImVec2 size);
// A slider over lo..hi showing `format` ("%u %%"); `id` identifies it and is
// its traced label. True when the value changed.
bool slider_u32(std::string_view id, std::uint32_t* value, std::uint32_t lo, std::uint32_t hi, const char* format);
// Hover text of the last item (also when it is disabled).
void tooltip(std::string_view s);

// The launcher's own colours.
constexpr ImU32 rgb(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }
inline constexpr ImU32 kGreen = IM_COL32(46, 204, 113, 255);
inline constexpr ImU32 kRed = IM_COL32(255, 51, 102, 255);
inline constexpr ImU32 kYellow = IM_COL32(255, 210, 0, 255);

}  // namespace vxl::ui
