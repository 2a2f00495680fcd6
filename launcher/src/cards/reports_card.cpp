// Drawing of the bug reports card from its view.
#include "reports_card.h"

#include <imgui.h>

#include <algorithm>

#include "card_rows.h"
#include "card_widgets.h"
#include "ui.h"
#include "widget_kit.h"
#include "window.h"

namespace vxl {

namespace {

std::optional<ReportAction> report_row(const ReportRowView& row) {
  return card_row_action(
      ImVec2(px(96), px(50)),
      [&](ImDrawList* dl, ImVec2 min, ImVec2 max) { paint_row_picture(dl, min, max, row.picture, ui::rgb(0, 0, 0)); },
      [&](float right) {
        strong_until(right, ImGui::GetColorU32(ImGuiCol_Text), row.kind);
        text_until(right, weak_colour(), row.date_line);
        if (row.comment_line) text_until(right, ImGui::GetColorU32(ImGuiCol_Text), *row.comment_line);
      },
      row.buttons, 150.0f);
}

}  // namespace

std::optional<ReportAction> reports_card(const ReportsCardView& v) {
  // A control that sets the action replaces one set earlier in the frame.
  std::optional<ReportAction> action;
  ImGui::PushID("reports_card");
  ImGui::BeginGroup();
  const float right = card_content_right();

  section_title(v.title);
  text_until(right, weak_colour(), v.hint);
  bool crash_report = v.crash_report;
  if (ui::checkbox(v.crash_label, &crash_report)) action = report_act::SetCrashReport{crash_report};
  ui::tooltip(v.crash_hover);
  if (v.empty) ui::text_weak(*v.empty);

  for (const auto& row : v.rows) {
    ImGui::PushID(row.id.c_str());
    if (auto clicked = report_row(row)) action = std::move(clicked);
    ImGui::PopID();
  }

  ImGui::Dummy(ImVec2(0.0f, px(4)));
  // The row's pieces go on the next line when they would pass the card's
  // inner edge (a narrow window).
  const auto fits_beside = [&](float width) {
    return ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + width <= right;
  };
  if (v.more) {
    ImGui::AlignTextToFramePadding();
    ui::text_weak(*v.more);
    if (fits_beside(button_width(v.open_folder))) ImGui::SameLine();
  }
  if (ui::button(v.open_folder)) action = report_act::OpenFolder{};
  if (fits_beside(button_width(v.refresh))) ImGui::SameLine();
  if (ui::button(v.refresh)) action = report_act::Refresh{};

  result_line(right, v.status);
  ImGui::EndGroup();
  ImGui::PopID();
  return action;
}

}  // namespace vxl
