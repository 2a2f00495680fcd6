// Drawing of the mods and HD card and of the export confirmation's contents,
// from their views.
#include "main_card_mods.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "main_card_widgets.h"
#include "main_frame_model.h"
#include "main_jobs.h"
#include "main_jobs_start.h"
#include "main_ui.h"
#include "main_widget_kit.h"
#include "main_window.h"
#include "mods.h"
#include "plat.h"
#include "main_rows.h"

namespace vxl {

namespace {

// Light blue for every link this file draws: the Python, Upscayl download, guide and tutorial
// links.
constexpr ImU32 kLinkColour = IM_COL32(110, 170, 255, 255);

// The screen column where the card's texts wrap (its inner edge).
float content_right() {
  const ImGuiWindow* w = ImGui::GetCurrentWindow();
  // TextWrapPos is window-relative, so adding the window's x and removing the horizontal scroll
  // turns it into a screen column; zero or less means no wrap column was pushed, and the work
  // rectangle's right edge is used instead.
  if (w->DC.TextWrapPos > 0.0f) return w->DC.TextWrapPos + w->Pos.x - w->Scroll.x;
  return w->WorkRect.Max.x;
}

// Pushes a font for the enclosing block and pops it on exit, so the early return in mod_row still
// leaves the font stack balanced; copies are deleted so one push can never be popped twice.
struct FontScope {
  explicit FontScope(FontFamily family, float size) { ImGui::PushFont(ui_font(family, size)); }
  ~FontScope() { ImGui::PopFont(); }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;
};

// A checkbox's width before it is drawn: the square (one frame height), the inner gap and the
// label. WrapRow needs this ahead of time to choose SameLine.
float checkbox_width(std::string_view s) {
  return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + text_width(s);
}

// Items side by side, going on to the next line when the next one does not
// fit before the card's inner edge.
class WrapRow {
 public:
  // The right edge is read once, when the row is built, so each item in the row is measured
  // against that same edge.
  WrapRow() : right_(content_right()) {}
  // Call before each item but the first, with the item's width.
  void next(float width) {
    // The next item would start one item spacing past the previous item's right edge. For example,
    // if the previous item ends at 400, the spacing is 8 and the width is 100, the item would end
    // at 508; with right_ at 500 it goes to the next line.
    const float x = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x;
    if (x + width <= right_) ImGui::SameLine();
  }

 private:
  float right_;
};

// Plain text wraps at the card's inner edge, which the card frame sets.
void small_text(ImU32 colour, std::string_view s) {
  FontScope small(FontFamily::Proportional, kSmallSize);
  ui::text_colored(colour, s);
}

// A rule across the card, inside its margins (the toolkit's own separator
// runs to the column's edges, over the card's frame).
void card_separator() {
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // A one-point dummy reserves the rule's place in the layout. The line is drawn halfway into the
  // item spacing under the cursor, floored to a whole pixel, from the cursor's column to the
  // content edge.
  ImGui::Dummy(ImVec2(0, 1.0f));
  const float y = at.y + std::floor(spacing * 0.5f);
  ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, y), ImVec2(content_right(), y),
                                      ImGui::GetColorU32(ImGuiCol_Separator), px(1.0f));
}

void python_notice(const std::string& text) {
  ImGui::BeginGroup();
  small_text(ui::kYellow, text);
  ImGui::EndGroup();
  // The notice is grouped, so the link is placed against the group's last item: beside it when the
  // link's width fits, below it otherwise.
  WrapRow row;
  row.next(text_width(kPythonLinkText));
  if (ui::link(kPythonLinkText, kLinkColour)) open_path(std::string(kPythonUrl));
}

void mod_button(const ModButtonView& b, std::optional<std::pair<std::filesystem::path, std::string>>& request,
                const ModInfo& mod, WrapRow& row) {
  row.next(button_width(b.label));
  ImGui::BeginDisabled(!b.enabled);
  const bool clicked = ui::button(b.label);
  ImGui::EndDisabled();
  ui::tooltip(b.hover);
  // A click fills the request only when the mod has a model; the request pairs the mod's folder
  // path with that model, and a model-less mod asks for nothing.
  if (clicked && mod.model) request = std::pair{mod.path, *mod.model};
}

void mod_row(const ModRowView& r, const ModInfo& mod, LauncherApp& app, ModsPageRequests& requests) {
  // A mod made for another version shows only a greyed, unticked box and a red version note with
  // its hover text; none of its badges or buttons are drawn.
  if (r.other_version) {
    ImGui::BeginDisabled(true);
    // A local false bound to the disabled box, so this row never writes to the settings.
    bool unticked = false;
    {
      FontScope bold(FontFamily::Bold, kBodySize);
      ui::checkbox(r.name, &unticked);
    }
    ImGui::EndDisabled();
    WrapRow row;
    FontScope small(FontFamily::Proportional, kSmallSize);
    row.next(text_width(*r.other_version));
    ui::text_colored(ui::kRed, *r.other_version);
    ui::tooltip(r.other_hover);
    return;
  }

  WrapRow row;
  // The checkbox edits a copy, and only a click writes the new state into the disabled-mods list
  // through set_mod_enabled.
  bool ticked = r.ticked;
  // A refusal reason disables the box and becomes its tooltip just below.
  ImGui::BeginDisabled(r.toggle_refusal.has_value());
  {
    FontScope bold(FontFamily::Bold, kBodySize);
    if (ui::checkbox(r.name, &ticked)) set_mod_enabled(app.game_settings.disabled, r.folder, ticked);
  }
  ImGui::EndDisabled();
  if (r.toggle_refusal) ui::tooltip(*r.toggle_refusal);
  // Draws an optional small coloured label beside the previous item, wrapping when it does not
  // fit; an empty optional draws nothing and leaves the row untouched.
  const auto badge = [&](ImU32 colour, const std::optional<std::string>& text) {
    if (!text) return;
    FontScope small(FontFamily::Proportional, kSmallSize);
    row.next(text_width(*text));
    ui::text_colored(colour, *text);
  };
  badge(ui::kYellow, r.hd_badge);
  badge(ui::kYellow, r.sprite_badge);
  if (r.sprites) mod_button(*r.sprites, requests.add_sprites, mod, row);
  if (r.action_bar) mod_button(*r.action_bar, requests.add_action_bar, mod, row);
  if (r.repair) mod_button(*r.repair, requests.repair, mod, row);
  badge(ui::kGreen, r.files_badge);
  // The note calls no row.next, so it always starts on its own line under the row.
  if (r.note) small_text(weak_colour(), *r.note);
}

void pack_section(const ModsCardView& v, LauncherApp& app, ModsPageRequests& requests) {
  {
    FontScope bold(FontFamily::Bold, kBodySize);
    ui::text(v.pack_title);
  }
  // The box binds straight to app state, so the shared model combo appears or disappears in the
  // same frame as the click.
  ui::checkbox(v.same_model, &app.same_model_for_all);
  ui::tooltip(v.same_model_hover);
  if (app.same_model_for_all) {
    WrapRow row;
    // The combo is drawn 200 points wide, so that is the width measured for wrapping.
    row.next(px(200.0f));
    model_combo("upscayl_model", app.upscayl_model, v.models);
  }
  ImGui::Indent(px(24.0f));
  // app.hd_parts and app.part_models are indexed by g without a check, so each must hold at least
  // as many entries as v.parts. PushID with g keeps apart the widgets that share labels across
  // parts.
  for (std::size_t g = 0; g < v.parts.size(); ++g) {
    ImGui::PushID(int(g));
    WrapRow row;
    ui::checkbox(v.parts[g].label, &app.hd_parts[g]);
    ui::tooltip(v.parts[g].hover);
    // Only the part at index 3 carries the experimental label.
    if (g == 3) {
      FontScope small(FontFamily::Proportional, kSmallSize);
      row.next(text_width(v.experimental));
      ui::text_colored(ui::kYellow, v.experimental);
    }
    if (!app.same_model_for_all) {
      row.next(px(200.0f));
      model_combo_salted("part_model", g, app.part_models[g], v.models);
    }
    ImGui::PopID();
  }
  ImGui::Unindent(px(24.0f));

  ImGui::BeginDisabled(!v.create_enabled);
  if (ui::button(v.create)) requests.create_pack = true;
  ImGui::EndDisabled();
  if (v.hd_running) {
    ImGui::SameLine();
    // An explicit id, "stop_pack", keeps this Stop apart from the export section's Stop, which has
    // the same label and uses "stop_export".
    if (ui::button(v.stop, ImVec2(0, 0), "stop_pack")) requests.stop = true;
  }
  if (v.python_notice) python_notice(*v.python_notice);
  // The progress bar takes the width left from the cursor to the card's inner edge.
  if (v.hd_running) job_progress(app, content_right() - ImGui::GetCursorScreenPos().x);
  small_text(weak_colour(), v.pack_note);
}

void upscayl_notice(const ModsCardView& v) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImDrawListSplitter split;
  // The frame is drawn on channel 0 after the content on channel 1, because its size is known only
  // once the group ends. Merge flattens the channels in order, so the fill ends up under the text.
  split.Split(dl, 2);
  split.SetCurrentChannel(dl, 1);
  const float m = px(8.0f);
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  ImGui::BeginGroup();
  // The dummy adds m less one item spacing, so with the spacing the layout adds, the text starts m
  // below the frame's top. For example, m 8 and spacing 4 give a 4-point dummy; the result is
  // clamped at zero when the spacing exceeds m.
  ImGui::Dummy(ImVec2(0, std::max(0.0f, m - spacing)));
  ImGui::Indent(m);
  // PushTextWrapPos takes a window-relative column: the card's inner edge in screen space, less
  // the window's x, less m, keeps the text m inside the frame's right side.
  ImGui::PushTextWrapPos(content_right() - ImGui::GetWindowPos().x - m);
  {
    FontScope bold(FontFamily::Bold, kBodySize);
    ui::text_colored(ui::kYellow, v.notice_title);
  }
  ui::text(v.notice_text);
  WrapRow row;
  if (ui::link(v.notice_download, kLinkColour)) open_path(std::string(kUpscaylUrl));
  row.next(text_width("·"));
  ui::text_weak("·");
  row.next(text_width(v.notice_guide));
  if (ui::link(v.notice_guide, kLinkColour)) open_path(v.guide_url);
  ImGui::PopTextWrapPos();
  ImGui::Unindent(m);
  ImGui::Dummy(ImVec2(0, std::max(0.0f, m - spacing)));
  ImGui::EndGroup();
  const ImVec2 a = ImGui::GetItemRectMin();
  // The box reaches at least to the card's inner edge, so a short notice still gets a full-width
  // frame.
  const ImVec2 b(std::max(ImGui::GetItemRectMax().x, content_right()), ImGui::GetItemRectMax().y);
  split.SetCurrentChannel(dl, 0);
  // A faint gold fill: premultiplied (24, 20, 0, 24) is straight (255, 212, 0, 24).
  dl->AddRectFilled(a, b, ui::rgb(255, 212, 0, 24), px(6.0f));
  dl->AddRect(a, b, ui::kYellow, px(6.0f), 0, px(1.0f));
  split.Merge(dl);
}

}  // namespace

void mods_hd_body(const ModsCardView& v, LauncherApp& app, ModsPageRequests& requests) {
  GameSettings& gs = app.game_settings;
  {
    WrapRow row;
    ui::checkbox(v.enable_mods, &gs.enabled);
    row.next(checkbox_width(v.hd_pack));
    // Reads the value the first box may have just written.
    ImGui::BeginDisabled(!hd_pack_box_enabled(gs));
    ui::checkbox(v.hd_pack, &gs.hd_pack);
    ImGui::EndDisabled();
  }
  {
    ImGui::Indent(px(24.0f));
    // These three boxes are enabled together, from the settings as the two boxes above may have
    // just left them.
    ImGui::BeginDisabled(!hd_display_boxes_enabled(gs));
    WrapRow row;
    ui::checkbox(v.decors, &gs.hd_decors);
    row.next(checkbox_width(v.sprites));
    ui::checkbox(v.sprites, &gs.hd_sprites);
    ui::tooltip(v.sprites_hover);
    {
      FontScope small(FontFamily::Proportional, kSmallSize);
      row.next(text_width(v.experimental));
      ui::text_colored(ui::kYellow, v.experimental);
    }
    row.next(checkbox_width(v.panel));
    ui::checkbox(v.panel, &gs.hd_panel);
    ui::tooltip(v.panel_hover);
    ImGui::EndDisabled();
    ImGui::Unindent(px(24.0f));
  }
  if (v.crt_note) ui::text_weak(*v.crt_note);
  if (v.no_mods) ui::text_weak(*v.no_mods);

  // Unticking the first box greys the whole mod list in the same frame.
  ImGui::BeginDisabled(!gs.enabled);
  // The loop stops at the shorter of v.rows and app.mods, so row i always pairs with mod i, and a
  // length mismatch only shortens the list.
  for (std::size_t i = 0; i < v.rows.size() && i < app.mods.size(); ++i) {
    // Mods share their labels ("Réparer"…): the folder is the row's identity.
    ImGui::PushID(v.rows[i].folder.c_str());
    mod_row(v.rows[i], app.mods[i], app, requests);
    ImGui::PopID();
  }
  ImGui::EndDisabled();

  {
    WrapRow row;
    if (ui::button(v.open_folder)) requests.open_mods_folder = true;
    row.next(button_width(v.refresh));
    if (ui::button(v.refresh)) requests.rescan = true;
  }
  card_separator();
  // When Upscayl is found, the pack builder is drawn; otherwise the framed download notice takes
  // its place, between the same two rules.
  if (v.upscayl_found)
    pack_section(v, app, requests);
  else
    upscayl_notice(v);
  card_separator();

  {
    {
      FontScope bold(FontFamily::Bold, kBodySize);
      ui::text(v.own_pack);
    }
    ImGui::SameLine();
    if (ui::link(v.tutorial, kLinkColour)) open_path(v.guide_url);
  }
  ImGui::BeginDisabled(!v.export_enabled);
  if (ui::button(v.export_button)) requests.ask_export = true;
  ImGui::EndDisabled();
  if (v.export_running) {
    ImGui::SameLine();
    if (ui::button(v.stop, ImVec2(0, 0), "stop_export")) requests.stop = true;
  }
  if (v.python_notice) python_notice(*v.python_notice);
  small_text(weak_colour(), v.export_note);

  {
    WrapRow row;
    ImGui::AlignTextToFramePadding();
    ui::text(v.mod_name_label);
    row.next(px(200.0f));
    ui::input_text("new_mod_name", &app.new_mod_name, px(200.0f));
    row.next(button_width(v.new_mod));
    // The field may have just changed: the button follows its text now.
    ImGui::BeginDisabled(mod_slug(app.new_mod_name).empty());
    if (ui::button(v.new_mod)) requests.create_mod = true;
    ImGui::EndDisabled();
  }
  small_text(weak_colour(), v.new_mod_note);
  // The first member of status is success: true shows the text in green, false in red.
  if (v.status) ui::text_colored(v.status->first ? ui::kGreen : ui::kRed, v.status->second);
}

void mods_hd_card(std::uint8_t lang, bool game_running, LauncherApp& app, bool can_work, bool no_python,
                  ModsPageRequests& requests) {
  // The view is rebuilt each frame from the current app state, so texts and enabled states follow
  // it at once; "mods_card" scopes every id inside.
  const ModsCardView v = mods_card_view(lang, game_running, app, can_work, no_python);
  ImGui::PushID("mods_card");
  section_title(v.title);
  // body_enabled greys the whole body at once; the in-game hint is drawn after EndDisabled, so it
  // is never greyed.
  ImGui::BeginDisabled(!v.body_enabled);
  mods_hd_body(v, app, requests);
  ImGui::EndDisabled();
  if (v.in_game_hint) ui::text_weak(*v.in_game_hint);
  ImGui::PopID();
}

void art_export_confirm_body(std::uint8_t lang, LauncherApp& app, ExportConfirmReply& reply) {
  // The heading and texts are built for the game code recognised in the report.
  const ExportConfirmView v = export_confirm_view(lang, std::string(recognised_code(app.report)));
  const float start_x = ImGui::GetCursorPosX();
  // Text wraps 460 points right of the starting column, and the 460-point dummy below makes the
  // content at least that wide.
  ImGui::PushTextWrapPos(start_x + px(460.0f));
  {
    FontScope heading(FontFamily::Bold, kHeadingSize);
    ui::text_colored(ui::kYellow, v.heading);
  }
  ImGui::Dummy(ImVec2(px(460.0f), px(6.0f)));
  ui::text(v.intro);
  ui::text(v.pictures);
  ui::text(v.sprites);
  ImGui::Dummy(ImVec2(0, px(4.0f)));
  ui::text(v.folder_note);
  ImGui::Dummy(ImVec2(0, px(10.0f)));
  ImGui::PopTextWrapPos();
  // The buttons follow PopTextWrapPos, so they are laid out outside the wrap column.
  art_export_confirm_buttons(lang, reply);
}

void art_export_confirm_buttons(std::uint8_t lang, ExportConfirmReply& reply) {
  // Only the start and cancel labels are read from this view, and they are built with "fr" as the
  // code.
  const ExportConfirmView v = export_confirm_view(lang, "fr");
  {
    FontScope bold(FontFamily::Bold, kBodySize);
    if (ui::button(v.start)) reply.start = true;
  }
  ImGui::SameLine();
  if (ui::button(v.cancel)) reply.cancel = true;
}

}  // namespace vxl
