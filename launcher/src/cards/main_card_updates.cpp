// Drawing of the updates card from its view, and the updates section that
// draws it in its frame and carries out what it returns.
#include "main_card_updates.h"

#include <imgui.h>

#include <cmath>

#include "main_app.h"
#include "main_card_setup.h"
#include "main_card_widgets.h"
#include "main_ui.h"
#include "main_widget_kit.h"
#include "main_window.h"
#include "plat.h"
#include "version_repo_update_actions.h"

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

// Draws one line; a clicked button sets `action`.
void draw_line(const UpdatesLine& l, UpdateAction& action) {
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
      if (ui::link(l.text, kLinkColour)) open_path(l.url);
      break;
    case Kind::Button: {
      ImGui::BeginDisabled(!l.enabled);
      const bool clicked = ui::button(l.text);
      ImGui::EndDisabled();
      if (!l.hover.empty()) ui::tooltip(l.hover);
      if (clicked) action = l.action;
      break;
    }
  }
  if (l.strong) ImGui::PopFont();
}

}  // namespace

void updates_header(const UpdatesView& view, UpdateAction& action) {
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
  if (clicked) action = UpdateAction::Check;
}

UpdateAction updates_card(const UpdatesCardInputs& in) {
  const UpdatesView view = updates_view(in);
  UpdateAction action = UpdateAction::None;
  ImGui::PushID("updates_card");
  updates_header(view, action);
  for (const auto& l : view.lines) draw_line(l, action);
  if (view.check_box) {
    bool unbound = false;
    ui::checkbox(*view.check_box, in.check_updates ? in.check_updates : &unbound);
  }
  ImGui::PopID();
  return action;
}

void update_actions(LauncherApp& app) {
  UpdatesCardInputs in;
  in.lang = app.lang();
  in.info = app.update_info;
  in.check_running = app.update_check_running;
  in.launcher_rebuilt = app.launcher_rebuilt;
  in.update_error = app.update_error;
  in.busy = !app.busy.is_idle() || app.game_running;
  in.check_updates = &app.settings.check_updates;
  // Each look-up only in the state whose line needs it, not every frame.
  if (in.info && !in.info->is_git) in.managed_install = is_managed_install();
  if (in.info && in.info->is_git && in.info->launcher_outdated && !in.launcher_rebuilt)
    in.built_launcher = built_launcher_path(app).has_value();
  if (in.info && in.info->is_git && in.info->game_outdated) in.can_build = setup_can_build(in.busy, app.report);

  UpdateAction action = UpdateAction::None;
  {
    CardFrame card;
    action = updates_card(in);
  }
  carry_out_update_action(app, action);
}

}  // namespace vxl
