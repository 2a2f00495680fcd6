// The cards' row pieces: a picture or flag at the left, texts wrapped beside
// it, buttons from the right edge; and a wrapping row of buttons.
#include "card_rows.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "card_widgets.h"
#include "text_fit.h"
#include "ui.h"
#include "widget_kit.h"
#include "window.h"

namespace vxl {

CardRowLayout card_row_layout(float avail, float lead_w, float spacing, float buttons_w, float min_text) {
  CardRowLayout l;
  const float lead = lead_w > 0 ? lead_w + spacing : 0.0f;
  const float beside = avail - lead - (buttons_w > 0 ? buttons_w + spacing : 0.0f);
  if (buttons_w > 0 && beside < min_text) {
    l.buttons_below = true;
    l.text_width = std::max(0.0f, avail - lead);
  } else {
    l.text_width = std::max(0.0f, beside);
  }
  return l;
}

float card_button_width(const ButtonFace& face) {
  const ButtonLookScope look(face.look);
  return ImGui::CalcTextSize(face.label.data(), face.label.data() + face.label.size()).x +
         2.0f * ImGui::GetStyle().FramePadding.x;
}

bool card_button(const ButtonFace& face) {
  ImGui::BeginDisabled(!face.enabled);
  bool clicked = false;
  {
    const ButtonLookScope look(face.look);
    clicked = ui::button(face.label);
  }
  if (!face.hover.empty()) ui::tooltip(face.hover);
  ImGui::EndDisabled();
  return clicked && face.enabled;
}

void text_until(float right, ImU32 colour, std::string_view s) {
  // The toolkit would cut a long path at any letter: the lines are broken
  // here, a path after a "/", and drawn as they are.
  const std::string lines = break_lines(s, right - ImGui::GetCursorScreenPos().x, text_width);
  ImGui::PushTextWrapPos(-1.0f);
  ui::text_colored_as(colour, lines, s);
  ImGui::PopTextWrapPos();
}

void strong_until(float right, ImU32 colour, std::string_view s) {
  ImGui::PushFont(ui_font(FontFamily::Bold, kBodySize));
  text_until(right, colour, s);
  ImGui::PopFont();
}

void result_line(float right, const ShownLine& line) {
  if (!line) {
    reveal_when_changed("result_line", std::nullopt);
    return;
  }
  // One group, so that both lines come into view together.
  ImGui::BeginGroup();
  text_until(right, line->first ? ui::kGreen : ui::kRed, line->second);
  // A step that failed after the action went well: red, on its own line.
  if (line->then_failed) text_until(right, ui::kRed, *line->then_failed);
  ImGui::EndGroup();
  const std::string shown = line->second + (line->then_failed ? "\n" + *line->then_failed : std::string());
  reveal_when_changed("result_line", shown);
}

bool wrapped_checkbox(std::string_view text, bool* value, std::string_view id, float right) {
  ImGui::BeginGroup();
  const std::string box = "##" + std::string(id);
  // The box and its text are one control for the press guard.
  ui::PressGate gate(box);
  bool changed = ImGui::Checkbox(box.c_str(), value);
  gate.under_last_item();
  ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
  text_until(right, ImGui::GetColorU32(ImGuiCol_Text), text);
  gate.under_last_item();
  // Not when disabled: the text then reports no hover.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
    *value = !*value;
    changed = true;
  }
  ImGui::EndGroup();
  ui::note("checkbox", text, *value);
  return changed;
}

bool card_section(std::string_view text, std::string_view id) { return ui::collapsing(text, false, id); }

void paint_row_picture(ImDrawList* dl, ImVec2 min, ImVec2 max, const std::optional<TextureRef>& picture,
                       ImU32 frame) {
  // Inside a disabled area the picture fades with the rest of it.
  const float alpha = ImGui::GetStyle().Alpha;
  if (picture && *picture)
    paint_image_fit(dl, min, max, **picture, {0.0f, 0.0f, 1.0f, 1.0f}, alpha, 0.0f);
  else
    dl->AddRectFilled(min, max, ImGui::GetColorU32(ui::rgb(14, 12, 26)));
  dl->AddRect(min, max, ImGui::GetColorU32(frame), 0.0f, 0, px(1.5f));
}

std::optional<std::size_t> card_row(ImVec2 lead, const std::function<void(ImDrawList*, ImVec2, ImVec2)>& paint_lead,
                                    const std::function<void(float right)>& texts,
                                    const std::vector<const ButtonFace*>& buttons, float min_text) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float avail = std::max(0.0f, card_content_right() - start.x);

  std::vector<float> widths;
  float buttons_w = 0;
  for (const ButtonFace* b : buttons) {
    widths.push_back(card_button_width(*b));
    buttons_w += widths.back();
  }
  if (!widths.empty()) buttons_w += style.ItemSpacing.x * float(widths.size() - 1);
  const CardRowLayout layout = card_row_layout(avail, lead.x, style.ItemSpacing.x, buttons_w, px(min_text));

  ImGui::BeginGroup();
  if (lead.x > 0) {
    ImGui::Dummy(lead);
    if (paint_lead) paint_lead(ImGui::GetWindowDrawList(), start, ImVec2(start.x + lead.x, start.y + lead.y));
    ImGui::SameLine();
  }
  const float text_right = ImGui::GetCursorScreenPos().x + layout.text_width;
  ImGui::BeginGroup();
  texts(text_right);
  ImGui::EndGroup();
  const float texts_bottom = ImGui::GetItemRectMax().y;

  const float frame_h = ImGui::GetFrameHeight();
  std::optional<std::size_t> clicked;
  if (!buttons.empty()) {
    const float row_h = std::max({lead.y, texts_bottom - start.y, layout.buttons_below ? 0.0f : frame_h});
    float y = start.y + (row_h - frame_h) * 0.5f;
    if (layout.buttons_below) {
      // Under the texts, beside the picture, when they fit there; else
      // under the whole row.
      y = buttons_w <= layout.text_width ? texts_bottom + style.ItemSpacing.y : start.y + row_h + style.ItemSpacing.y;
    }
    // Under the whole row the buttons may be more than the card is wide:
    // they go on to a further line, still from the right edge.
    const float left = start.x;
    float right = start.x + avail;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (i > 0 && right - widths[i] < left) {
        right = start.x + avail;
        y += frame_h + style.ItemSpacing.y;
      }
      right -= widths[i];
      ImGui::SetCursorScreenPos(ImVec2(right, y));
      if (card_button(*buttons[i])) clicked = i;
      right -= style.ItemSpacing.x;
    }
  }
  ImGui::EndGroup();
  return clicked;
}

std::optional<std::size_t> wrapping_buttons(const std::vector<const ButtonFace*>& buttons) {
  const float right = card_content_right();
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0 && ImGui::GetItemRectMax().x + spacing + card_button_width(*buttons[i]) <= right) ImGui::SameLine();
    if (card_button(*buttons[i])) clicked = i;
  }
  return clicked;
}

}  // namespace vxl
