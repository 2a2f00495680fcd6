// The set-up part of the window's record: both settings files as edited and
// as last written, the requirements report and what it decided, and the
// project root everything is built under.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "settings.h"
#include "settings_game.h"
#include "version_requirements.h"

namespace vxl {

struct SetupPart {
  LauncherSettings settings;
  LauncherSettings settings_saved;  // as launcher.ini holds it
  GameSettings game_settings;
  GameSettings game_settings_saved;  // as settings.ini holds it
  RequirementsReport report;
  std::optional<std::filesystem::path> project_root;
  std::optional<bool> shown;  // the set-up view is shown; none: not decided yet
  bool first_report_seen = false;
  // A check was asked for while one ran: run it when that one ends.
  bool requirements_recheck = false;
  // The window's inner size the automatic interface scale last changed for.
  std::optional<std::pair<std::int32_t, std::int32_t>> scale_monitor;

  // The language of the interface, for tr().
  std::uint8_t lang() const { return settings.lang; }
};

}  // namespace vxl
