// Drawing of the mods and HD card and of the export confirmation window,
// from their views.
#include "mods_card.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "card_rows.h"
#include "card_widgets.h"
#include "ui.h"
#include "widget_kit.h"
#include "window.h"
#include "mods.h"

namespace vxl {

namespace {

constexpr ImU32 kLinkColour = IM_COL32(110, 170, 255, 255);

float checkbox_width(std::string_view s) {
  return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + text_width(s);
}

// Plain text broken at the card's inner edge by the card's own line rule
// (no line starts with the ";" of a French sentence).
void small_text(ImU32 colour, std::string_view s) {
  FontScope small(FontFamily::Proportional, kSmallSize);
  text_until(card_content_right(), colour, s);
}

// The small gold "(expérimental)" that follows a check box.
float tag_width(std::string_view tag) {
  FontScope small(FontFamily::Proportional, kSmallSize);
  return text_width(tag);
}

// Room on this line for a check box and the tag after it: they go down
// together, so the tag never lands beside the next box.
float checkbox_and_tag_width(std::string_view label, std::string_view tag) {
  return checkbox_width(label) + ImGui::GetStyle().ItemSpacing.x + tag_width(tag);
}

// The tag beside the box just drawn; false when it had to go under it, and
// the next control then starts a line of its own.
bool tag_after(std::string_view tag) {
  FontScope small(FontFamily::Proportional, kSmallSize);
  const bool beside = same_line_fits(text_width(tag));
  ui::text_colored(ui::kYellow, tag);
  return beside;
}

// A rule across the card, inside its margins (the toolkit's own separator
// runs to the column's edges, over the card's frame).
void card_separator() {
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(0, 1.0f));
  const float y = at.y + std::floor(spacing * 0.5f);
  ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, y), ImVec2(card_content_right(), y),
                                      ImGui::GetColorU32(ImGuiCol_Separator), px(1.0f));
}

using Clicked = std::optional<ModsAction>;

// The card's switches and choices in this frame, from the view: a control
// drawn after one that has just changed follows the new value at once.
struct Choices {
  explicit Choices(const ModsView& v)
      : mods_on(v.mods_on),
        hd_pack_on(v.hd_pack_on),
        decors_on(v.decors_on),
        sprites_on(v.sprites_on),
        panel_on(v.panel_on),
        same_model_for_all(v.same_model_for_all),
        upscayl_model(v.upscayl_model),
        hd_parts(v.hd_parts),
        part_models(v.part_models),
        new_mod_name(v.new_mod_name) {}
  bool mods_on, hd_pack_on, decors_on, sprites_on, panel_on;
  bool same_model_for_all;
  std::string upscayl_model;
  std::array<bool, 4> hd_parts;
  std::array<std::string, 4> part_models;
  std::string new_mod_name;
};

// A switch of the game's settings: its new state as the action `A`.
template <class A>
void switch_box(std::string_view label, bool& on, Clicked& clicked) {
  if (ui::checkbox(label, &on)) clicked = A{on};
}

void python_notice(const std::string& text, Clicked& clicked) {
  ImGui::BeginGroup();
  small_text(ui::kYellow, text);
  ImGui::EndGroup();
  same_line_if_fits(text_width(kPythonLinkText));
  if (ui::link(kPythonLinkText, kLinkColour)) clicked = mods_act::OpenLink{std::string(kPythonUrl)};
}

// The button that starts a job, Stop beside it while that job runs (its own
// identity: both jobs' Stop read the same), then the missing-Python notice.
void job_buttons(const ModsView& v, const std::string& start, bool enabled, ModsAction start_action, bool running,
                 std::string_view stop_id, Clicked& clicked) {
  ImGui::BeginDisabled(!enabled);
  if (ui::button(start)) clicked = std::move(start_action);
  ImGui::EndDisabled();
  if (running) {
    ImGui::SameLine();
    if (ui::button(v.stop, ImVec2(0, 0), stop_id)) clicked = mods_act::Stop{};
  }
  if (v.python_notice) python_notice(*v.python_notice, clicked);
}

// A row button: true when clicked on a row whose pack has a model.
bool mod_button(const ModButtonView& b, const ModRowView& r) {
  same_line_if_fits(button_width(b.label));
  ImGui::BeginDisabled(!b.enabled);
  const bool clicked = ui::button(b.label);
  ImGui::EndDisabled();
  ui::tooltip(b.hover);
  return clicked && r.model;
}

void mod_row(const ModRowView& r, Clicked& clicked) {
  if (r.other_version) {
    ImGui::BeginDisabled(true);
    bool unticked = false;
    {
      FontScope bold(FontFamily::Bold, kBodySize);
      ui::checkbox(r.name, &unticked);
    }
    ImGui::EndDisabled();
    FontScope small(FontFamily::Proportional, kSmallSize);
    same_line_if_fits(text_width(*r.other_version));
    ui::text_colored(ui::kRed, *r.other_version);
    ui::tooltip(r.other_hover);
    return;
  }

  bool ticked = r.ticked;
  ImGui::BeginDisabled(r.toggle_refusal.has_value());
  {
    FontScope bold(FontFamily::Bold, kBodySize);
    if (ui::checkbox(r.name, &ticked)) clicked = mods_act::SetModOn{r.folder, ticked};
  }
  ImGui::EndDisabled();
  if (r.toggle_refusal) ui::tooltip(*r.toggle_refusal);
  const auto badge = [&](ImU32 colour, const std::optional<std::string>& text) {
    if (!text) return;
    FontScope small(FontFamily::Proportional, kSmallSize);
    same_line_if_fits(text_width(*text));
    ui::text_colored(colour, *text);
  };
  badge(ui::kYellow, r.hd_badge);
  badge(ui::kYellow, r.sprite_badge);
  if (r.sprites && mod_button(*r.sprites, r)) clicked = mods_act::AddSprites{r.path, *r.model};
  if (r.action_bar && mod_button(*r.action_bar, r)) clicked = mods_act::AddActionBar{r.path, *r.model};
  if (r.repair && mod_button(*r.repair, r)) clicked = mods_act::Repair{r.path, *r.model};
  badge(ui::kGreen, r.files_badge);
  if (r.note) small_text(weak_colour(), *r.note);
}

void pack_section(const ModsView& v, Choices& c, Clicked& clicked) {
  {
    FontScope bold(FontFamily::Bold, kBodySize);
    ui::text(v.pack_title);
  }
  switch_box<mods_act::SetSameModel>(v.same_model, c.same_model_for_all, clicked);
  ui::tooltip(v.same_model_hover);
  if (c.same_model_for_all) {
    same_line_if_fits(px(200.0f));
    if (model_combo("upscayl_model", c.upscayl_model, v.models)) clicked = mods_act::SetUpscaylModel{c.upscayl_model};
  }
  ImGui::Indent(px(24.0f));
  for (std::size_t g = 0; g < v.parts.size(); ++g) {
    ImGui::PushID(int(g));
    if (ui::checkbox(v.parts[g].label, &c.hd_parts[g])) clicked = mods_act::SetHdPart{g, c.hd_parts[g]};
    ui::tooltip(v.parts[g].hover);
    const bool tag_beside = g != 3 || tag_after(v.experimental);
    if (!c.same_model_for_all) {
      if (tag_beside) same_line_if_fits(px(200.0f));
      if (model_combo_salted("part_model", g, c.part_models[g], v.models))
        clicked = mods_act::SetPartModel{g, c.part_models[g]};
    }
    ImGui::PopID();
  }
  ImGui::Unindent(px(24.0f));

  job_buttons(v, v.create, v.create_enabled, mods_act::CreatePack{}, v.hd_running, "stop_pack", clicked);
  if (v.hd_running && v.progress) progress_line(*v.progress, card_content_right() - ImGui::GetCursorScreenPos().x);
  small_text(weak_colour(), v.pack_note);
}

void upscayl_notice(const ModsView& v, Clicked& clicked) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImDrawListSplitter split;
  split.Split(dl, 2);
  split.SetCurrentChannel(dl, 1);
  const float m = px(8.0f);
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  ImGui::BeginGroup();
  ImGui::Dummy(ImVec2(0, std::max(0.0f, m - spacing)));
  ImGui::Indent(m);
  ImGui::PushTextWrapPos(card_content_right() - ImGui::GetWindowPos().x - m);
  {
    FontScope bold(FontFamily::Bold, kBodySize);
    ui::text_colored(ui::kYellow, v.notice_title);
  }
  ui::text(v.notice_text);
  if (ui::link(v.notice_download, kLinkColour)) clicked = mods_act::OpenLink{std::string(kUpscaylUrl)};
  same_line_if_fits(text_width("·"));
  ui::text_weak("·");
  same_line_if_fits(text_width(v.notice_guide));
  if (ui::link(v.notice_guide, kLinkColour)) clicked = mods_act::OpenLink{v.guide_url};
  ImGui::PopTextWrapPos();
  ImGui::Unindent(m);
  ImGui::Dummy(ImVec2(0, std::max(0.0f, m - spacing)));
  ImGui::EndGroup();
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b(std::max(ImGui::GetItemRectMax().x, card_content_right()), ImGui::GetItemRectMax().y);
  split.SetCurrentChannel(dl, 0);
  // A faint gold fill: premultiplied (24, 20, 0, 24) is straight (255, 212, 0, 24).
  dl->AddRectFilled(a, b, ui::rgb(255, 212, 0, 24), px(6.0f));
  dl->AddRect(a, b, ui::kYellow, px(6.0f), 0, px(1.0f));
  split.Merge(dl);
}

// The card's content below its title.
void mods_body(const ModsView& v, Clicked& clicked) {
  Choices c(v);
  switch_box<mods_act::SetModsOn>(v.enable_mods, c.mods_on, clicked);
  same_line_if_fits(checkbox_width(v.hd_pack));
  // Reads the value the first box may have just changed.
  ImGui::BeginDisabled(!hd_pack_box_enabled(c.mods_on));
  switch_box<mods_act::SetHdPack>(v.hd_pack, c.hd_pack_on, clicked);
  ImGui::EndDisabled();

  ImGui::Indent(px(24.0f));
  ImGui::BeginDisabled(!hd_display_boxes_enabled(c.mods_on, c.hd_pack_on));
  switch_box<mods_act::SetHdDecors>(v.decors, c.decors_on, clicked);
  same_line_if_fits(checkbox_and_tag_width(v.sprites, v.experimental));
  switch_box<mods_act::SetHdSprites>(v.sprites, c.sprites_on, clicked);
  ui::tooltip(v.sprites_hover);
  if (tag_after(v.experimental)) same_line_if_fits(checkbox_width(v.panel));
  switch_box<mods_act::SetHdPanel>(v.panel, c.panel_on, clicked);
  ui::tooltip(v.panel_hover);
  ImGui::EndDisabled();
  ImGui::Unindent(px(24.0f));

  if (v.crt_note) ui::text_weak(*v.crt_note);
  if (v.no_mods) ui::text_weak(*v.no_mods);

  ImGui::BeginDisabled(!c.mods_on);
  for (const ModRowView& r : v.rows) {
    // Mods share their labels ("Réparer"…): the folder is the row's identity.
    ImGui::PushID(r.folder.c_str());
    mod_row(r, clicked);
    ImGui::PopID();
  }
  ImGui::EndDisabled();

  if (ui::button(v.open_folder)) clicked = mods_act::OpenModsFolder{};
  same_line_if_fits(button_width(v.refresh));
  if (ui::button(v.refresh)) clicked = mods_act::Rescan{};
  card_separator();
  if (v.upscayl_found)
    pack_section(v, c, clicked);
  else
    upscayl_notice(v, clicked);
  card_separator();

  {
    {
      FontScope bold(FontFamily::Bold, kBodySize);
      ui::text(v.own_pack);
    }
    ImGui::SameLine();
    if (ui::link(v.tutorial, kLinkColour)) clicked = mods_act::OpenLink{v.guide_url};
  }
  job_buttons(v, v.export_button, v.export_enabled, mods_act::AskExport{}, v.export_running, "stop_export", clicked);
  small_text(weak_colour(), v.export_note);

  ImGui::AlignTextToFramePadding();
  ui::text(v.mod_name_label);
  same_line_if_fits(px(200.0f));
  if (ui::input_text("new_mod_name", &c.new_mod_name, px(200.0f)))
    clicked = mods_act::SetNewModName{c.new_mod_name};
  same_line_if_fits(button_width(v.new_mod));
  // The field may have just changed: the button follows its text now.
  ImGui::BeginDisabled(!can_create_mod(c.new_mod_name));
  if (ui::button(v.new_mod)) clicked = mods_act::CreateMod{};
  ImGui::EndDisabled();

  small_text(weak_colour(), v.new_mod_note);
  result_line(card_content_right(), v.status);
}

}  // namespace

std::optional<ModsAction> mods_card(const ModsView& v) {
  Clicked clicked;
  ImGui::PushID("mods_card");
  section_title(v.title);
  ImGui::BeginDisabled(!v.body_enabled);
  mods_body(v, clicked);
  ImGui::EndDisabled();
  if (v.in_game_hint) ui::text_weak(*v.in_game_hint);
  ImGui::PopID();
  return clicked;
}

}  // namespace vxl
