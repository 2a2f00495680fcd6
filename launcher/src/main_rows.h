// The rows the left column's cards show, built each frame from the lists of
// the application record; and the refresh of those lists from disk, which
// happens only on start-up, after jobs and the game, and after actions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reports.h"
#include "saves.h"
#include "saves_f12.h"
#include "mods.h"
#include "version_requirements.h"

namespace vxl {

struct LauncherApp;

struct SaveRow {
  std::uint32_t slot = 0;
  std::uint32_t location = 0;
  std::optional<std::string> date;  // local time without seconds; none when unknown
};

struct OtherSaveRow {
  std::string label;  // "Sauvegarde automatique" or "Partie n", in the interface language
  std::optional<std::string> date;
  std::uint32_t location = 0;
  std::uint8_t version = 0;  // GameVersion index of the folder that holds it
  std::filesystem::path path;
};

struct F12SaveRow {
  std::filesystem::path path;
  std::uint32_t location = 0;
  std::string date;
};

struct ReportRow {
  std::filesystem::path folder;
  std::string date;
  std::string kind;
  std::string comment;
  std::optional<std::filesystem::path> save;
  std::optional<std::uint32_t> location;
  std::string url;  // the prefilled issue form
};

}  // namespace vxl
