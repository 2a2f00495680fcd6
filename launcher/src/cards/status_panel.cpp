#include "status_panel.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "card_widgets.h"
#include "ui.h"
#include "widget_kit.h"
#include "window.h"
#include "right_to_left.h"
#include "text_fit.h"

namespace vxl {

namespace {

// Where the status row's items end: on its first row, and on the job's own
// row when the job gave way to a second one (then the same as the first).
struct StatusRows {
  float first_end = 0.0f;
  float last_end = 0.0f;
  float first_y = 0.0f;
  float last_y = 0.0f;
};

void text_centred_in_frame(std::string_view s, ImU32 colour) {
  ImGui::AlignTextToFramePadding();
  ui::text_colored(colour, s);
}

void bullet_between() {
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ui::text_weak("•");
  ImGui::SameLine();
}

StatusRows status_row(const StatusView& view, std::optional<StatusAction>& action) {
  const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
  const ImVec2 row_start = ImGui::GetCursorScreenPos();
  for (std::size_t i = 0; i < view.items.size(); ++i) {
    if (i) bullet_between();
    if (view.items[i].checking)
      spinner({ImGui::GetFrameHeight(), 0.32f, 4.2f, ui::kYellow, px(2)});
    else
      status_dot(view.items[i].ok, ImGui::GetFrameHeight());
    ImGui::SameLine();
    text_centred_in_frame(view.items[i].label, text_colour);
  }
  if (view.update_mark) {
    bullet_between();
    text_centred_in_frame(*view.update_mark, ui::kYellow);
  }
  const float end = ImGui::GetItemRectMax().x;
  StatusRows rows{end, end, row_start.y, row_start.y};
  if (!view.job) return rows;

  const StatusJob& job = *view.job;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const JobRowPlan plan = plan_job_row({ImGui::GetCurrentWindow()->WorkRect.Max.x - row_start.x,
                                        rows.first_end - row_start.x, spacing, ImGui::GetFrameHeight(),
                                        ImGui::CalcTextSize(job.label.c_str()).x, px(200.0f),
                                        button_width(job.stop), ImGui::CalcTextSize("…").x});
  if (!plan.own_row) ImGui::SameLine();
  const float job_y = ImGui::GetCursorScreenPos().y;
  spinner({ImGui::GetFrameHeight(), 0.32f, 4.2f, ui::kYellow, px(2)});
  ImGui::SameLine();
  const std::string shown = fit_text_start(job.label, plan.label_room, text_width);
  text_centred_in_frame(shown, ui::kYellow);
  if (shown != job.label) ui::tooltip(job.label);
  ImGui::SameLine();
  if (plan.progress > 0.0f) {
    if (job.progress) {
      progress_line(*job.progress, plan.progress);
      ui::note("progress", "job_progress");
    }
    ImGui::SameLine();
  }
  if (ui::small_button(job.stop)) action = status_act::Stop{};
  ui::tooltip(job.stop_hover);
  if (plan.own_row) {
    rows.last_end = ImGui::GetItemRectMax().x;
    rows.last_y = job_y;
  } else {
    rows.first_end = rows.last_end = ImGui::GetItemRectMax().x;
  }
  return rows;
}

std::string credit_text() { return std::string("By ") + kAuthorName; }

// The support link: a cup and the author's name; true when clicked.
bool support_footer(const StatusView& view) {
  const std::string credit = credit_text();
  const ImVec2 text_size = ImGui::CalcTextSize(credit.c_str());
  const ImVec2 size(text_size.x + px(26.0f), std::max(px(20.0f), ImGui::GetFrameHeight()));
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool clicked = ui::invisible_button("##support", size);
  const bool hovered = ImGui::IsItemHovered();
  ui::note("link", credit);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The cup: a body, a handle arc and two lines of steam.
  const float ox = p.x + px(2.0f);
  const float oy = p.y + (size.y - px(14.0f)) * 0.5f;
  const float s1 = px(1.6f), s2 = px(1.3f);
  dl->AddRect(ImVec2(ox, oy + px(5.0f)), ImVec2(ox + px(11.0f), oy + px(14.0f)), ui::kYellow, px(2.0f), 0, s1);
  dl->PathArcTo(ImVec2(ox + px(12.0f), oy + px(9.5f)), px(3.0f), -1.5f, 1.5f, 10);
  dl->PathStroke(ui::kYellow, 0, s2);
  dl->AddLine(ImVec2(ox + px(3.5f), oy + px(0.5f)), ImVec2(ox + px(3.5f), oy + px(3.5f)), ui::kYellow, s2);
  dl->AddLine(ImVec2(ox + px(7.5f), oy + px(0.5f)), ImVec2(ox + px(7.5f), oy + px(3.5f)), ui::kYellow, s2);
  const ImVec2 tp(p.x + px(22.0f), p.y + (size.y - text_size.y) * 0.5f);
  dl->AddText(tp, ui::kYellow, credit.c_str());
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    dl->AddLine(ImVec2(tp.x, tp.y + text_size.y), ImVec2(tp.x + text_size.x, tp.y + text_size.y), ui::kYellow, 1.0f);
    ImGui::BeginTooltip();
    ui::text(view.support_hover);
    ImGui::EndTooltip();
  }
  return clicked;
}

// The right-hand group's width, measured without drawing.
float right_group_width(const StatusView& view) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  return button_width(view.log_button) + spacing + button_width(view.setup_button) + px(10.0f) +
         ImGui::CalcTextSize(credit_text().c_str()).x + px(26.0f);
}

void right_group(const StatusView& view, std::optional<StatusAction>& action) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float y = ImGui::GetCursorScreenPos().y;
  RightToLeft row{ImGui::GetCurrentWindow()->WorkRect.Max.x, y};
  row.place(button_width(view.log_button));
  if (ui::button(view.log_button)) action = status_act::ToggleLog{};
  row.gap(spacing);
  row.place(button_width(view.setup_button));
  if (ui::button(view.setup_button)) action = status_act::ToggleSetup{};
  row.gap(px(10.0f));
  row.place(ImGui::CalcTextSize(credit_text().c_str()).x + px(26.0f));
  if (support_footer(view)) action = status_act::OpenSupport{};
}

}  // namespace

std::optional<StatusAction> status_panel(const StatusView& view) {
  std::optional<StatusAction> action;
  // The slot reserved for the music controls: its width and whether it
  // shares the row, kept by the toolkit from one frame to the next.
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID w_id = ImGui::GetID("music_controls_w");
  const ImGuiID fit_id = ImGui::GetID("music_controls_fit");
  float slot_w = mem->GetFloat(w_id, 280.0f);
  bool fit = mem->GetBool(fit_id, false);
  const float avail = ImGui::GetContentRegionAvail().x;
  const float measured = slot_w;  // the slot holds no controls: its width is what was reserved
  if (!fit) {
    // The reserved slot on its own row, centred.
    const float lead = std::round(std::max((avail - slot_w) * 0.5f, 0.0f) * 32.0f) / 32.0f;
    ImGui::Dummy(ImVec2(lead + slot_w, 0.0f));
    ImGui::Dummy(ImVec2(0.0f, px(2.0f)));
  }
  ImGui::BeginGroup();
  const StatusRows rows = status_row(view, action);
  ImGui::EndGroup();
  const float right_edge = ImGui::GetCurrentWindow()->WorkRect.Max.x;
  const float group_start = right_edge - right_group_width(view);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // The group joins the first status row, else the job's row, where it has
  // room; a narrow window gives it a row of its own rather than drawing it
  // over the status items.
  float items_end = rows.last_end;
  if (rows.first_end + spacing <= group_start) {
    items_end = rows.first_end;
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(group_start, rows.first_y));
  } else if (rows.last_y != rows.first_y && rows.last_end + spacing <= group_start) {
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(group_start, rows.last_y));
  }
  right_group(view, action);
  // A new measure is kept when it is reported; on a frame whose click is
  // reported instead, the next frame measures again.
  if (update_slot_fit(group_start - items_end, measured, slot_w, fit) && !action) {
    mem->SetFloat(w_id, slot_w);
    mem->SetBool(fit_id, fit);
    action = status_act::Relayout{};
  }
  return action;
}

}  // namespace vxl
