// The set-up part of the window's record: both settings files as edited and
// as last written, the requirements report and what it decided, and the
// project root everything is built under.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "card_actions.h"
#include "settings.h"
#include "settings_game.h"
#include "version_requirements.h"

namespace vxl {

// A chooser's answer refused for not being text (path_text_refusal), with
// the field it was meant for as that field was then.
struct PathRefusal {
  std::string path;  // the bytes as the chooser gave them
  PickKind kind = PickKind::GameFolder;
  std::string field_then;
};

struct SetupPart {
  LauncherSettings settings;
  LauncherSettings settings_saved;  // as launcher.ini holds it
  GameSettings game_settings;
  GameSettings game_settings_saved;  // as settings.ini holds it
  RequirementsReport report;
  std::optional<std::filesystem::path> project_root;
  std::optional<bool> shown;  // the set-up view is shown; none: not decided yet
  // The view the main page was last drawn in: a switch shows the new one
  // from its top.
  std::optional<bool> shown_drawn;
  bool first_report_seen = false;
  // A check was asked for while one ran: run it when that one ends.
  bool requirements_recheck = false;
  // The window's inner size the automatic interface scale last changed for.
  std::optional<std::pair<std::int32_t, std::int32_t>> scale_monitor;

  // The last refused answer of a chooser.
  std::optional<PathRefusal> path_refusal;

  // The language of the interface, for tr().
  std::uint8_t lang() const { return settings.lang; }

  // The setting a chooser's answer of this kind goes to.
  std::string& picked_field(PickKind kind) {
    return kind == PickKind::InstallFolder ? settings.install_dir : settings.game_path;
  }
  const std::string& picked_field(PickKind kind) const {
    return kind == PickKind::InstallFolder ? settings.install_dir : settings.game_path;
  }
  // The refused path while its field still holds what it held then: step 1
  // says why the pick changed nothing until the player types or picks anew.
  const std::string* refused_path() const {
    if (!path_refusal || picked_field(path_refusal->kind) != path_refusal->field_then) return nullptr;
    return &path_refusal->path;
  }
};

}  // namespace vxl
