// The rows the left column's cards show, built each frame from the lists of
// the application record; and the refresh of those lists from disk, which
// happens only on start-up, after jobs and the game, and after actions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reports.h"
#include "saves.h"
#include "saves_f12.h"
#include "mods.h"
#include "version_requirements.h"

namespace vxl {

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

// The saves of one version's folder, by version index.
using VersionSaves = std::vector<std::pair<std::uint8_t, SaveFolderInfo>>;

// The saves of every version but `current` found under the project root,
// in version order; folders without a numbered or automatic save are left
// out. Read without waiting: a folder another process holds keeps what
// `known` (the last read) had for it, and sets `*busy`.
VersionSaves saves_by_version(const std::filesystem::path& root, std::uint8_t current,
                              const VersionSaves& known = {}, bool* busy = nullptr);

std::vector<SaveRow> save_rows(std::span<const SaveEntry> entries);
// The automatic save first, then the numbered ones, folder by folder; labels
// in the interface language.
std::vector<OtherSaveRow> other_save_rows(const VersionSaves& other_saves, std::uint8_t lang);
// A stamp before 1970 shows as 1970-01-01 00:00 UTC.
std::vector<F12SaveRow> f12_save_rows(std::span<const F12SaveEntry> entries);
// The first `count` reports at most, with their issue-form addresses.
std::vector<ReportRow> report_rows(std::span<const BugReport> reports, std::size_t count,
                                   std::string_view version_name);

// "build_de/pellam", with " · <built version>" when the engine is built.
std::string built_game_title(const RequirementsReport& report);
// One "<folder>:<HD pictures>:<game>" text per mod: the header reloads its
// HD backdrops when this list changes.
std::vector<std::string> mod_list_keys(std::span<const ModInfo> mods);

}  // namespace vxl
