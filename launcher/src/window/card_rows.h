// The row pieces the saves, F12-menu saves and reports cards share (a
// picture or flag at the left, a column of texts wrapped beside it, buttons
// laid out from the right edge), a wrapping row of buttons, and the texts,
// result line and check box that wrap at a card's column.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "card_actions.h"
#include "card_widgets.h"
#include "textures.h"

namespace vxl {

struct ButtonFace {
  std::string label;
  ButtonLook look = ButtonLook::Plain;
  std::string hover;  // empty: no hover text
  bool enabled = true;
  ButtonFace(std::string label_ = {}, ButtonLook look_ = ButtonLook::Plain, std::string hover_ = {})
      : label(std::move(label_)), look(look_), hover(std::move(hover_)) {}
};

template <class Action>
struct CardButton {
  ButtonFace face;
  Action action;
};

template <class Action>
std::vector<const ButtonFace*> faces_of(const std::vector<CardButton<Action>>& buttons) {
  std::vector<const ButtonFace*> out;
  out.reserve(buttons.size());
  for (const auto& b : buttons) out.push_back(&b.face);
  return out;
}

// How a row shares its width: the texts take what the leading picture and
// the buttons leave; when that is under `min_text`, the buttons go on a line
// of their own under the texts, still at the right edge.
struct CardRowLayout {
  bool buttons_below = false;
  float text_width = 0;
};
CardRowLayout card_row_layout(float avail, float lead_w, float spacing, float buttons_w, float min_text);

// One button drawn in its look; true when clicked.
bool card_button(const ButtonFace& face);
// Its width as card_button draws it.
float card_button_width(const ButtonFace& face);

// A horizontal row: the leading area of `lead` size (painted by
// `paint_lead`), the texts (drawn by `texts`, which wraps them at the screen
// column it is given), then `buttons` right to left from the row's end (the
// first at the right edge), centred on the row's height; below the texts
// when those would keep less than `min_text` points, on as many lines as
// they need. Returns the index of the clicked button.
std::optional<std::size_t> card_row(ImVec2 lead, const std::function<void(ImDrawList*, ImVec2, ImVec2)>& paint_lead,
                                    const std::function<void(float right)>& texts,
                                    const std::vector<const ButtonFace*>& buttons, float min_text = 120.0f);

// card_row over a row's own buttons: the clicked button's action.
template <class Action>
std::optional<Action> card_row_action(ImVec2 lead, const std::function<void(ImDrawList*, ImVec2, ImVec2)>& paint_lead,
                                      const std::function<void(float right)>& texts,
                                      const std::vector<CardButton<Action>>& buttons, float min_text = 120.0f) {
  if (const auto i = card_row(lead, paint_lead, texts, faces_of(buttons), min_text)) return buttons[*i].action;
  return std::nullopt;
}

// A row picture: the texture over the whole area (cropped around its centre)
// or the dark placeholder, framed by a 1.5-point line of `frame`.
void paint_row_picture(ImDrawList* dl, ImVec2 min, ImVec2 max, const std::optional<TextureRef>& picture,
                       ImU32 frame);

// Buttons left to right that go on to the next line when the next one does
// not fit. Returns the index of the clicked button.
std::optional<std::size_t> wrapping_buttons(const std::vector<const ButtonFace*>& buttons);
// The same over buttons that carry their actions: the clicked one's.
template <class Action>
std::optional<Action> wrapping_button_action(const std::vector<CardButton<Action>>& buttons) {
  if (const auto i = wrapping_buttons(faces_of(buttons))) return buttons[*i].action;
  return std::nullopt;
}

// A collapsing section, closed at first, under a fixed identity `id` (its
// open state survives a change of its title), as wide as the card's content.
bool card_section(std::string_view text, std::string_view id);

// Text wrapped at the screen column `right`; in the bold face for a row's title.
void text_until(float right, ImU32 colour, std::string_view s);
void strong_until(float right, ImU32 colour, std::string_view s);

// A card's result line, wrapped at the screen column `right`: green when
// ok, red otherwise, and a step that failed after it in red on a line of
// its own. It comes into view in the scrolled page on the frame it appears
// or changes, so the player sees what a click did.
void result_line(float right, const ShownLine& line);

// A check box whose text wraps at the screen column `right` (a long label in
// a narrow column stays readable); a click on the text toggles it too. True
// when the value changed.
bool wrapped_checkbox(std::string_view text, bool* value, std::string_view id, float right);

}  // namespace vxl
