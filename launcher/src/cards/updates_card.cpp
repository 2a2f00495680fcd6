// Drawing of the updates card from its view.
#include "updates_card.h"

#include <imgui.h>

#include <cmath>

#include "card_widgets.h"
#include "ui.h"
#include "widget_kit.h"
#include "window.h"

namespace vxl {

namespace {

constexpr ImU32 kLinkColour = IM_COL32(110, 170, 255, 255);

// A turning arc the height of a button, while the repository check runs
// (the per-frame update asks for repaints meanwhile).
void check_spinner() {
  spinner({ImGui::GetFrameHeight(), 0.32f, 4.2f, ImGui::GetColorU32(ImGuiCol_Text), px(2.5f)});
}

// Plain text wraps at the card's inner edge, which the card frame sets.
void wrapped(ImU32 colour, std::string_view s) { ui::text_colored(colour, s); }

// Draws one line; a clicked button or link sets `action`.
void draw_line(const UpdatesLine& l, std::optional<UpdatesCardAction>& action) {
  using Kind = UpdatesLine::Kind;
  if (l.strong) ImGui::PushFont(ui_font(FontFamily::Bold, kBodySize));
  switch (l.kind) {
    case Kind::Weak:
      wrapped(weak_colour(), l.text);
      break;
    case Kind::Plain:
      wrapped(ImGui::GetColorU32(ImGuiCol_Text), l.text);
      break;
    case Kind::Warning:
      wrapped(ui::kRed, l.text);
      break;
    case Kind::Highlight:
      wrapped(ui::kYellow, l.text);
      break;
    case Kind::Present:
      wrapped(ui::kGreen, l.text);
      break;
    case Kind::Small:
      ImGui::PushFont(ui_font(FontFamily::Proportional, kSmallSize));
      wrapped(ImGui::GetColorU32(ImGuiCol_Text), l.text);
      ImGui::PopFont();
      break;
    case Kind::Link:
      if (ui::link(l.text, kLinkColour)) action = updates_act::OpenLink{l.url};
      break;
    case Kind::Button: {
      ImGui::BeginDisabled(!l.enabled);
      const bool clicked = ui::button(l.text);
      ImGui::EndDisabled();
      if (!l.hover.empty()) ui::tooltip(l.hover);
      if (clicked) action = updates_act::Run{l.action};
      break;
    }
  }
  if (l.strong) ImGui::PopFont();
}

// The title row; a click on the check button sets `action`.
void updates_header(const UpdatesView& view, std::optional<UpdatesCardAction>& action) {
  section_title(view.title);
  ImGui::SameLine();
  if (view.spinner) {
    check_spinner();
    return;
  }
  ImGui::BeginDisabled(!view.check_enabled);
  const bool clicked = ui::button(view.check_label);
  ImGui::EndDisabled();
  ui::tooltip(view.check_hover);
  if (clicked) action = updates_act::Run{UpdateAction::Check};
}

}  // namespace

std::optional<UpdatesCardAction> updates_card(const UpdatesView& view) {
  std::optional<UpdatesCardAction> action;
  ImGui::PushID("updates_card");
  updates_header(view, action);
  for (const auto& l : view.lines) draw_line(l, action);
  if (view.check_box) {
    bool check_updates = view.check_updates;
    if (ui::checkbox(*view.check_box, &check_updates)) action = updates_act::SetCheckAtStart{check_updates};
  }
  ImGui::PopID();
  return action;
}

}  // namespace vxl
