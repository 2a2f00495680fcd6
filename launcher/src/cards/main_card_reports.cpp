// Drawing of the bug reports card from its view.
#include "main_card_reports.h"

#include <imgui.h>

#include <algorithm>

#include "main_card_saves.h"
#include "main_card_widgets.h"
#include "main_ui.h"
#include "main_widget_kit.h"
#include "main_window.h"

namespace vxl {

namespace {

void report_row(const ReportRowView& row, const std::optional<TextureRef>& picture,
                std::optional<ReportAction>* action) {
  std::vector<ButtonFace> faces;
  faces.reserve(row.buttons.size());
  for (const auto& b : row.buttons) faces.emplace_back(b.label, b.style, b.hover);
  // faces is reserved up front and not changed afterwards, so these pointers stay valid while
  // card_row uses them.
  std::vector<const ButtonFace*> shown;
  for (const auto& f : faces) shown.push_back(&f);
  // A 96 by 50 picture with a black frame, the kind in bold, then the date line and any comment;
  // the buttons drop below the texts when the texts would keep under 150 points.
  const auto clicked = card_row(
      ImVec2(px(96), px(50)),
      [&](ImDrawList* dl, ImVec2 min, ImVec2 max) { paint_row_picture(dl, min, max, picture, ui::rgb(0, 0, 0)); },
      [&](float right) {
        ImGui::PushFont(ui_font(FontFamily::Bold, kBodySize));
        text_until(right, ImGui::GetColorU32(ImGuiCol_Text), row.kind);
        ImGui::PopFont();
        text_until(right, weak_colour(), row.date_line);
        if (row.comment_line) text_until(right, ImGui::GetColorU32(ImGuiCol_Text), *row.comment_line);
      },
      shown, 150.0f);
  // card_row's index counts the faces, which mirror row.buttons one to one, so it picks the
  // matching action; a null action pointer drops the click.
  if (clicked && action) *action = row.buttons[*clicked].action;
}

}  // namespace

void reports_card(const ReportsCardInputs& in) {
  const ReportsCardView v = reports_view(in);
  ImGui::PushID("reports_card");
  ImGui::BeginGroup();
  const float right = card_content_right();

  section_title(v.title);
  text_until(right, weak_colour(), v.hint);
  bool unbound = false;
  // Without a bound setting, the box edits a local false, so it is drawn but changes nothing.
  ui::checkbox(v.crash_label, in.crash_report ? in.crash_report : &unbound);
  ui::tooltip(v.crash_hover);
  if (v.empty) ui::text_weak(*v.empty);

  for (std::size_t i = 0; i < v.rows.size(); ++i) {
    // Every row repeats the same labels: its folder is its identity.
    ImGui::PushID(in.rows[i].folder.string().c_str());
    // in.rows and in.pictures are indexed alongside v.rows, so both must be at least as long as
    // v.rows.
    report_row(v.rows[i], in.pictures[i], in.action);
    ImGui::PopID();
  }

  ImGui::Dummy(ImVec2(0.0f, px(4)));
  // The row's pieces go on the next line when they would pass the card's
  // inner edge (a narrow window).
  const auto fits_beside = [&](float width) {
    // A piece stays on the same line only when the previous item's right edge, plus spacing, plus
    // its own width, stays within the card's edge.
    return ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + width <= right;
  };
  const auto width_of = [](const std::string& label) {
    // A button's width is its label plus the frame padding on both sides.
    return ImGui::CalcTextSize(label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
  };
  if (v.more) {
    ImGui::AlignTextToFramePadding();
    ui::text_weak(*v.more);
    if (fits_beside(width_of(v.open_folder))) ImGui::SameLine();
  }
  if (ui::button(v.open_folder) && in.action) *in.action = report_act::OpenFolder{};
  if (fits_beside(width_of(v.refresh))) ImGui::SameLine();
  if (ui::button(v.refresh) && in.action) *in.action = report_act::Refresh{};

  if (in.status) text_until(right, in.status->first ? ui::kGreen : ui::kRed, in.status->second);
  ImGui::EndGroup();
  ImGui::PopID();
}

}  // namespace vxl
