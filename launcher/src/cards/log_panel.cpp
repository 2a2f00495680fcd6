/*
 * Draws a log panel: a yellow title with Clear and Copy buttons, then a scrolling child region of
 * small-font lines, each coloured by log_line_color. Nothing is done here; the button clicked this
 * frame becomes the returned action, and the result is empty when nothing was clicked.
 */
#include "log_panel.h"

#include <imgui.h>

#include "frame_model.h"
#include "ui.h"
#include "window.h"

namespace vxl {

std::optional<LogAction> log_panel(const LogView& view) {
  std::optional<LogAction> action;
  ImGui::AlignTextToFramePadding();
  ui::text_colored(ui::kYellow, view.title);
  ImGui::SameLine();
  if (ui::small_button(view.clear)) action = log_act::Clear{};
  ImGui::SameLine();
  if (ui::small_button(view.copy)) action = log_act::Copy{};
  ImGui::BeginChild("##log_lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  ImGui::PushFont(ui_font(FontFamily::Proportional, kSmallSize));
  const ImU32 normal = ImGui::GetColorU32(ImGuiCol_Text);
  ImGuiListClipper clipper;
  // The clipper hands out only the visible index range, so a long log costs only the lines on
  // screen; those indices go straight into view.lines.
  clipper.Begin(int(view.lines.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const std::string& line = view.lines[std::size_t(i)];
      const LogColour c = log_line_color(line);
      // Yellow and red map to the kit's colours; any other LogColour gets the style's text colour,
      // read once before the loop.
      ui::text_colored(c == LogColour::Yellow ? ui::kYellow : c == LogColour::Red ? ui::kRed : normal, line);
    }
  }
  // New lines keep the view at the bottom while it is there.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0f) ImGui::SetScrollHereY(1.0f);
  ImGui::PopFont();
  ImGui::EndChild();
  return action;
}

}  // namespace vxl
