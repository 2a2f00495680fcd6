// Drawing of the saves card from its view.
#include "saves_card.h"

#include <imgui.h>

#include "card_widgets.h"
#include "ui.h"
#include "widget_kit.h"
#include "window.h"

namespace vxl {

namespace {

ImU32 text_colour() { return ImGui::GetColorU32(ImGuiCol_Text); }

std::optional<SavesAction> save_row(const SaveRowView& row) {
  return card_row_action(
      ImVec2(px(96), px(50)),
      [&](ImDrawList* dl, ImVec2 min, ImVec2 max) {
        paint_row_picture(dl, min, max, row.picture, row.automatic ? ui::kYellow : ui::rgb(0, 0, 0));
      },
      [&](float right) {
        strong_until(right, row.automatic ? ui::kYellow : text_colour(), row.title);
        if (row.mark) {
          ImGui::SameLine();
          ImGui::PushFont(ui_font(FontFamily::Proportional, kSmallSize));
          text_until(right, ui::kYellow, *row.mark);
          ImGui::PopFont();
        }
        text_until(right, weak_colour(), row.detail);
      },
      row.buttons);
}

std::optional<SavesAction> other_row(const OtherSaveRowView& row) {
  return card_row_action(
      ImVec2(px(22), px(14)),
      [&](ImDrawList* dl, ImVec2 min, ImVec2 max) {
        paint_flag(dl, min, max, row.version);
        // The flag's colours are its own: in a disabled area the card's
        // fill over it fades it like the rest.
        if (const float alpha = ImGui::GetStyle().Alpha; alpha < 1.0f)
          dl->AddRectFilled(min, max, ui::rgb(31, 27, 56, int((1.0f - alpha) * 255.0f)));
        ui::tooltip(row.language);
      },
      [&](float right) {
        strong_until(right, text_colour(), row.label);
        // Beside the label when it fits whole, else under it: a date cut
        // in the middle of a number reads badly.
        const float beside = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
        if (beside + ImGui::CalcTextSize(row.detail.c_str()).x <= right) ImGui::SameLine();
        text_until(right, weak_colour(), row.detail);
      },
      row.buttons);
}

std::optional<SavesAction> backup_row(const BackupRowView& row) {
  return card_row_action(
      ImVec2(0, 0), nullptr,
      [&](float right) {
        ImGui::PushFont(ui_font(FontFamily::Mono, kSmallSize));
        // Level with the text of its button.
        ImGui::AlignTextToFramePadding();
        text_until(right, text_colour(), row.name);
        ImGui::PopFont();
      },
      row.buttons);
}

}  // namespace

std::optional<SavesAction> saves_card(const SavesCardView& v) {
  // A control that sets the action replaces one set earlier in the frame.
  std::optional<SavesAction> action;
  const auto set = [&](std::optional<SavesAction> a) {
    if (a) action = std::move(a);
  };
  ImGui::PushID("saves_card");
  ImGui::BeginGroup();
  const float right = card_content_right();

  section_title(v.title);
  if (v.empty) text_until(right, weak_colour(), *v.empty);
  if (v.busy) text_until(right, ui::kYellow, *v.busy);

  // The engine writes the same files while it runs: nothing here can be used
  // then, though everything stays visible.
  ImGui::BeginDisabled(v.body_disabled);
  for (const auto& row : v.rows) {
    ImGui::PushID(row.id.c_str());
    set(save_row(row));
    ImGui::PopID();
  }
  ImGui::Dummy(ImVec2(0.0f, px(4)));
  set(wrapping_button_action(v.folder_buttons));
  bool autosave = v.autosave;
  if (wrapped_checkbox(v.autosave_label, &autosave, "autosave", right)) set(saves_act::SetAutosave{autosave});
  ui::tooltip(v.autosave_hover);

  // Fixed identities: a section keeps its open state when its count changes.
  if (v.others_title && card_section(*v.others_title, "saves_other_versions")) {
    ImGui::PushFont(ui_font(FontFamily::Proportional, kSmallSize));
    text_until(right, weak_colour(), v.others_note);
    ImGui::PopFont();
    for (const auto& row : v.others) {
      ImGui::PushID(row.id.c_str());
      set(other_row(row));
      ImGui::PopID();
    }
  }
  if (v.backups_title && card_section(*v.backups_title, "saves_backups")) {
    for (const auto& row : v.backups) {
      ImGui::PushID(row.id.c_str());
      set(backup_row(row));
      ImGui::PopID();
    }
  }
  ImGui::EndDisabled();

  result_line(right, v.status);
  if (v.closing) text_until(right, weak_colour(), *v.closing);
  ImGui::EndGroup();
  ImGui::PopID();
  return action;
}

}  // namespace vxl
