#include "export_confirm_card.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "i18n.h"
#include "ui.h"
#include "window.h"
#include "widget_kit.h"
#include "mods.h"

namespace vxl {

ExportConfirmView export_confirm_view(std::uint8_t lang, const std::string& game_code) {
  ExportConfirmView v;
  v.heading = tr(lang, "Exporter les images d'origine ?", "Export the original pictures?");
  v.intro = tr(lang, "Le launcher va extraire les images du jeu en PNG, à leur taille d'origine :",
               "The launcher will extract the game's pictures as PNG, at their original size:");
  v.pictures = tr(lang, "• décors, cinématiques et barre d'actions : 148 images 320×200, quelques secondes ;",
                  "• backgrounds, cutscenes and action bar: 148 320×200 pictures, a few seconds;");
  v.sprites = tr(lang, "• puis personnages et objets (SHEETS et SPRITES) : plusieurs milliers d'images, 2 à 3 minutes.",
                 "• then characters and objects (SHEETS and SPRITES): thousands of pictures, 2-3 minutes.");
  v.folder_note = tr(lang,
                     "Rien n'est agrandi : ce sont les images à retoucher ou agrandir avec l'outil de votre choix. "
                     "Elles vont dans",
                     "Nothing is upscaled: these are the pictures to retouch or upscale with any tool. They go to") +
                  " mods\\" + export_dir_name(game_code) +
                  tr(lang,
                     " (ignoré par le jeu), qui s'ouvrira à la fin. Le bouton Arrêter interrompt l'export à tout "
                     "moment.",
                     " (ignored by the game), which opens at the end. The Stop button interrupts the export at any "
                     "time.");
  v.start = tr(lang, "Lancer l'export", "Start the export");
  v.cancel = tr(lang, "Annuler", "Cancel");
  return v;
}

namespace {

// The box's contents, ending with its buttons.
std::optional<ExportConfirmAction> export_confirm_body(const ExportConfirmView& v) {
  std::optional<ExportConfirmAction> reply;
  const float start_x = ImGui::GetCursorPosX();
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
  {
    FontScope bold(FontFamily::Bold, kBodySize);
    if (ui::button(v.start)) reply = export_act::Start{};
  }
  ImGui::SameLine();
  if (ui::button(v.cancel)) reply = export_act::Cancel{};
  return reply;
}

}  // namespace

std::optional<ExportConfirmAction> export_confirm_card(const ExportConfirmView& v) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  constexpr ImGuiWindowFlags kLayer = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings;
  // The dimmed layer over the whole window, above every panel: the topmost
  // window under the pointer takes the click, so nothing under the layer
  // can. It is raised by hand each frame, never by a click on it, so the
  // box drawn next stays above it.
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 100));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin("export_confirm", nullptr, kLayer | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  bool layer_clicked = false;
  {
    // The layer is a control too: opened by a click, it must not take the
    // second click of the same gesture as a cancel.
    ui::PressGate gate("##export_layer");
    const bool over = ImGui::IsWindowHovered();
    gate.under(over);
    layer_clicked = over && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  }
  ImGui::End();

  // The box, as high as its contents, on top of the layer.
  const float width = std::min(px(520.0f), vp->Size.x - px(40.0f));
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.4f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, vp->Size.y - px(40.0f)));
  ImGui::SetNextWindowFocus();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(px(16.0f), px(14.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, px(12.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, px(2.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyle().Colors[ImGuiCol_PopupBg]);
  ImGui::Begin("##export_confirm_box", nullptr, kLayer | ImGuiWindowFlags_AlwaysAutoResize);
  std::optional<ExportConfirmAction> reply = export_confirm_body(v);
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  // A click on the layer outside the box cancels.
  const bool started = reply && std::holds_alternative<export_act::Start>(*reply);
  if (layer_clicked && !started) reply = export_act::Cancel{};
  return reply;
}

}  // namespace vxl
