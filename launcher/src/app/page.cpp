/*
 * Draws the main page for one frame. The left column holds the section cards. The right column
 * holds the play card and then the mods card, each in its own card frame. The mods card's action
 * is carried out only after the right column's ID scope closes, and the export confirmation is
 * drawn last.
 */
#include "page.h"

#include <imgui.h>

#include "mods_actions.h"
#include "play_actions.h"
#include "card_widgets.h"
#include "column.h"

namespace vxl {

void main_page(LauncherApp& app) {
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  ImGui::PushID("left");
  section_column(app);
  ImGui::PopID();

  ImGui::TableSetColumnIndex(1);
  ImGui::PushID("right");
  // A copy taken before the play card runs, so the mods card works from the report as it stood at
  // that point.
  const RequirementsReport report = app.setup.report;
  {
    CardFrame card;
    play_section(app);
  }
  std::optional<ModsAction> mods_action;
  {
    CardFrame card;
    mods_action = mods_section(app, report);
  }
  ImGui::PopID();
  if (mods_action) carry_out_mods_action(app, *mods_action);
  // The confirmation opens in the frame of the click that asks for it.
  if (app.mods.export_confirm_open)
    if (const auto reply = export_confirm_section(app)) carry_out_export_action(app, *reply);
}

}  // namespace vxl
