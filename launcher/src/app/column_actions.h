// What the left column does with the actions its cards return: the saves,
// F12-menu saves, bug reports, updates, set-up and preview actions. Each
// takes the action value alone, so it runs the same with or without a card.
#pragma once

#include <string>
#include <string_view>

#include "card_actions.h"
#include "app.h"
#include "preview_card.h"

namespace vxl {

// Drops the action when the recognised version has no saves folder (the
// automatic-save switch, a game setting, needs none). The lists are read
// again after every operation that changes a file.
void carry_out_saves_action(LauncherApp& app, const SavesAction& action);
void carry_out_f12_action(LauncherApp& app, const F12SaveAction& action);
void carry_out_report_action(LauncherApp& app, const ReportAction& action);
void carry_out_updates_action(LauncherApp& app, const UpdatesCardAction& action);
void carry_out_setup_action(LauncherApp& app, const SetupAction& action);
void carry_out_preview_action(SetupPart& setup, PicturesPart& pictures, const PreviewAction& action);

// The Install job's one step: the distribution's command run as root
// after the desktop's password prompt.
std::string install_job_command(std::string_view install_command);
// The Sdl job's one step (the Windows build route): SDL's development
// package for MSVC downloaded into third_party.
std::string sdl_job_command();

}  // namespace vxl
