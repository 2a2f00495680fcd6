// A card's buttons as one line of text, for the tables of card views.
#pragma once

#include <string>
#include <vector>

#include "card_rows.h"

namespace vxl_test {

// "Label>Action" per button, in the order given (right to left for rows);
// a look other than plain and a disabled button are marked.
template <class Action, class Describe>
std::string buttons_text(const std::vector<vxl::CardButton<Action>>& buttons, Describe action_text) {
  std::string s;
  for (const auto& b : buttons) {
    if (!s.empty()) s += ", ";
    s += b.face.label;
    if (b.face.look == vxl::ButtonLook::Play) s += "(gold)";
    if (b.face.look == vxl::ButtonLook::Confirm) s += "(red)";
    if (!b.face.enabled) s += "(off)";
    s += '>' + action_text(b.action);
  }
  return s;
}

}  // namespace vxl_test
