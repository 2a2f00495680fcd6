// Drawing of the bug reports card from its view.
#include "main_card_reports.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "main_card_widgets.h"
#include "main_ui.h"
#include "main_window.h"

namespace vxl {

namespace {

ImU32 weak_colour() { return ImGui::GetColorU32(ImGuiCol_TextDisabled); }

// Measured inside the button's own look scope, as it is drawn, so the label plus padding on both
// sides matches the drawn width.
float button_width(const ReportButton& b) {
  const ButtonLookScope look(b.style);
  return ImGui::CalcTextSize(b.label.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// The screen column where the enclosing card's texts wrap (its inner edge),
// else the window's working edge.
float content_right() {
  const ImGuiWindow* w = ImGui::GetCurrentWindow();
  // TextWrapPos is window-local; adding the window's x and subtracting its scroll gives a screen
  // column, e.g. wrap 400, window at 100, scroll 0 gives 500.
  if (w->DC.TextWrapPos > 0.0f) return w->DC.TextWrapPos + w->Pos.x - w->Scroll.x;
  return w->WorkRect.Max.x;
}

// Wrapped text ending at the screen column `right`.
void text_until(float right, ImU32 colour, std::string_view s) {
  // The inverse of content_right's conversion: the screen column back to a window-local wrap
  // position.
  ImGui::PushTextWrapPos(right - ImGui::GetWindowPos().x + ImGui::GetScrollX());
  ui::text_colored(colour, s);
  ImGui::PopTextWrapPos();
}

// A 96 by 50 picture at the left, the texts beside it wrapping at the layout's width, and the
// buttons right-aligned from the card's edge, either centred on the row or placed under it.
void report_row(const ReportRowView& row, const std::optional<TextureRef>& picture,
                std::optional<ReportAction>* action) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float avail = content_right() - start.x;
  const ImVec2 pic(px(96), px(50));

  std::vector<float> widths;
  float buttons_w = 0;
  for (const auto& b : row.buttons) {
    widths.push_back(button_width(b));
    buttons_w += widths.back();
  }
  // n buttons have n - 1 gaps: widths 80 and 60 with spacing 8 give 148.
  if (!widths.empty()) buttons_w += style.ItemSpacing.x * float(widths.size() - 1);
  const auto layout = report_row_layout(avail, pic.x, style.ItemSpacing.x, buttons_w, px(150));

  ImGui::BeginGroup();
  // The Dummy reserves the picture's space in the layout; the picture itself is painted straight
  // onto the draw list.
  ImGui::Dummy(pic);
  const ImVec2 pic_max(start.x + pic.x, start.y + pic.y);
  // A missing or empty texture shows a dark fill; the border below is drawn either way.
  if (picture && *picture)
    paint_image_fit(dl, start, pic_max, **picture, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0.0f);
  else
    dl->AddRectFilled(start, pic_max, ui::rgb(14, 12, 26));
  dl->AddRect(start, pic_max, ui::rgb(0, 0, 0), 0.0f, 0, px(1.5f));

  ImGui::SameLine();
  const float text_right = ImGui::GetCursorScreenPos().x + layout.text_width;
  ImGui::BeginGroup();
  ImGui::PushFont(ui_font(FontFamily::Bold, kBodySize));
  text_until(text_right, ImGui::GetColorU32(ImGuiCol_Text), row.kind);
  ImGui::PopFont();
  text_until(text_right, weak_colour(), row.date_line);
  if (row.comment_line) text_until(text_right, ImGui::GetColorU32(ImGuiCol_Text), *row.comment_line);
  ImGui::EndGroup();
  const float texts_bottom = ImGui::GetItemRectMax().y;

  // The row is at least as tall as the picture, even with short texts.
  const float row_h = std::max(pic.y, texts_bottom - start.y);
  // Centred case: row height 50 and frame height 24 put the buttons 13 pixels below the row's top.
  const float y = layout.buttons_below ? start.y + row_h + style.ItemSpacing.y
                                       : start.y + (row_h - ImGui::GetFrameHeight()) * 0.5f;
  float right = start.x + avail;
  // Placed right to left, so the first button sits at the right edge; widths[i] belongs to
  // buttons[i].
  for (std::size_t i = 0; i < row.buttons.size(); ++i) {
    const ReportButton& b = row.buttons[i];
    right -= widths[i];
    ImGui::SetCursorScreenPos(ImVec2(right, y));
    bool clicked = false;
    {
      const ButtonLookScope look(b.style);
      clicked = ui::button(b.label);
    }
    if (!b.hover.empty()) ui::tooltip(b.hover);
    // With a null action pointer a click is not recorded.
    if (clicked && action) *action = b.action;
    right -= style.ItemSpacing.x;
  }
  ImGui::EndGroup();
}

}  // namespace

void reports_card(const ReportsCardInputs& in) {
  const ReportsCardView v = reports_view(in);
  ImGui::PushID("reports_card");
  ImGui::BeginGroup();
  const float right = content_right();

  section_title(v.title);
  text_until(right, weak_colour(), v.hint);
  bool unbound = false;
  // Without a crash_report pointer the checkbox writes into a local that is dropped after this
  // frame.
  ui::checkbox(v.crash_label, in.crash_report ? in.crash_report : &unbound);
  ui::tooltip(v.crash_hover);
  if (v.empty) ui::text_weak(*v.empty);

  // in.rows and in.pictures are read at the view row's index, so each must hold at least as many
  // entries as v.rows.
  for (std::size_t i = 0; i < v.rows.size(); ++i) {
    // Every row repeats the same labels: its folder is its identity.
    ImGui::PushID(in.rows[i].folder.string().c_str());
    report_row(v.rows[i], in.pictures[i], in.action);
    ImGui::PopID();
  }

  ImGui::Dummy(ImVec2(0.0f, px(4)));
  // The row's pieces go on the next line when they would pass the card's
  // inner edge (a narrow window).
  const auto fits_beside = [&](float width) {
    // Measured from the right edge of the last item drawn.
    return ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + width <= right;
  };
  const auto width_of = [](const std::string& label) {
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

  // The status's first member chooses green for true and red for false.
  if (in.status) text_until(right, in.status->first ? ui::kGreen : ui::kRed, in.status->second);
  ImGui::EndGroup();
  ImGui::PopID();
}

}  // namespace vxl
