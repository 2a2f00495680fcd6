// The main page: the left column of cards, and in the right column the play
// card and the mods and HD card, whose requests are carried out here after
// the cards return, with the picture-export confirmation window on top.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main_actions.h"
#include "main_app.h"

namespace vxl {

// Fills the two columns of the central panel (inside its two-column table).
void main_page(LauncherApp& app);

// The order in which one frame's requests of the mods and HD card are
// carried out.
enum class ModsStep : std::uint8_t {
  OpenModsFolder,
  Rescan,
  CreatePack,
  AddSprites,
  AddActionBar,
  Stop,
  Repair,
  AskExport,
  ExportWindow,
  CreateMod,
};
std::vector<ModsStep> mods_request_steps(const ModsPageRequests& r, bool export_window_open);
void carry_out_mods_requests(LauncherApp& app, const ModsPageRequests& r);

// The export confirmation layer (while `export_confirm_open`) and its reply.
void export_confirm_window(LauncherApp& app);
void carry_out_export_reply(LauncherApp& app, const ExportConfirmReply& reply);

// The create-mod request: the folder made and opened, or the error shown.
void carry_out_create_mod(LauncherApp& app);

}  // namespace vxl
