/*
 * Turns scanned saves, F12 saves, bug reports, build information and mods into display rows, with
 * dates in local time and labels in the chosen language. saves_by_version rescans the save folder
 * of each game version except the current one. When a folder cannot be scanned, it reuses that
 * version's entry from the caller's previous result and raises `busy`. other_save_rows then
 * flattens that result into labelled rows, the automatic save first within each version.
 */
#include "rows.h"

#include <algorithm>

#include "i18n.h"
#include "plat_time.h"
#include "version.h"

namespace vxl {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> date_of(const std::optional<FileTime>& modified) {
  if (!modified) return std::nullopt;
  // The `false` flag is passed through to format_local_time unchanged; every row date in this file
  // uses it.
  return format_local_time(modified->seconds, false);
}

OtherSaveRow other_row(std::string label, const SaveEntry& e, std::uint8_t version) {
  return OtherSaveRow{std::move(label), date_of(e.modified), e.location, version, e.path};
}

}  // namespace

// `busy` is only ever set to true, never cleared, so the caller must reset it before each call;
// `known` is normally the previous call's result.
VersionSaves saves_by_version(const fs::path& root, std::uint8_t current, const VersionSaves& known,
                              bool* busy) {
  VersionSaves out;
  // The loop index doubles as the version byte, so a version's number is its position in the
  // version table.
  for (unsigned i = 0; i < unsigned(kGameVersionCount); ++i) {
    if (i == current) continue;
    const auto version = static_cast<std::uint8_t>(i);
    auto info = try_scan_saves(saves_dir_name(root, *version_from_index(i)));
    if (!info) {
      if (busy) *busy = true;
      // Without an earlier entry for this version, a failed scan leaves the version out entirely.
      const auto last =
          std::find_if(known.begin(), known.end(), [&](const auto& k) { return k.first == version; });
      if (last != known.end()) {
        out.push_back(*last);
        // Told when it was found, not again with the list kept.
        out.back().second.record_set_aside.reset();
      }
      continue;
    }
    // A folder holding only backups has nothing to play.
    if (info->saves.empty() && !info->autosave) continue;
    out.emplace_back(version, std::move(*info));
  }
  return out;
}

std::vector<SaveRow> save_rows(std::span<const SaveEntry> entries) {
  std::vector<SaveRow> rows;
  rows.reserve(entries.size());
  for (const auto& e : entries) rows.push_back(SaveRow{e.slot, e.location, date_of(e.modified)});
  return rows;
}

std::vector<OtherSaveRow> other_save_rows(const VersionSaves& other_saves, std::uint8_t lang) {
  std::vector<OtherSaveRow> rows;
  const std::string save_word = tr(lang, "Partie", "Save");
  for (const auto& [version, info] : other_saves) {
    if (info.autosave)
      rows.push_back(other_row(tr(lang, "Sauvegarde automatique", "Automatic save"), *info.autosave, version));
    for (const auto& e : info.saves) rows.push_back(other_row(save_word + " " + std::to_string(e.slot), e, version));
  }
  return rows;
}

std::vector<F12SaveRow> f12_save_rows(std::span<const F12SaveEntry> entries) {
  std::vector<F12SaveRow> rows;
  rows.reserve(entries.size());
  for (const auto& e : entries)
    rows.push_back(F12SaveRow{e.path, e.location, format_local_time(std::max<std::int64_t>(e.stamp, 0), false)});
  return rows;
}

std::vector<ReportRow> report_rows(std::span<const BugReport> reports, std::size_t count,
                                   std::string_view version_name) {
  std::vector<ReportRow> rows;
  // `count` only caps the rows; a count above the list's size shows every report.
  const std::size_t n = std::min(count, reports.size());
  rows.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const BugReport& r = reports[i];
    // Each row carries its prefilled issue-form address, with `version_name` sent as the form's
    // "game" field.
    rows.push_back(ReportRow{r.folder, r.date, r.kind, r.comment, r.save, r.location, bug_report_url(r, version_name)});
  }
  return rows;
}

std::string built_game_title(const RequirementsReport& report) {
  // The last named component; a trailing separator or "." does not count,
  // and a path ending at the root or in ".." has no name to show.
  std::string name = "build";
  // Example: "out/rel/" yields parts "out", "rel" and "", so the title is "rel/pellam"; "out/.."
  // or "/" falls back to "build/pellam".
  for (const auto& part : report.build_dir) {
    const std::string text = part.string();
    if (text.empty() || text == ".") continue;
    name = (text == ".." || part == report.build_dir.root_name() || part == report.build_dir.root_directory())
               ? std::string("build")
               : text;
  }
  std::string title = name + "/pellam";
  // The version is appended only when the build exists and its version is known, giving
  // "rel/pellam · <version>".
  if (report.built && report.built_version) title += " · " + *report.built_version;
  return title;
}

std::vector<std::string> mod_list_keys(std::span<const ModInfo> mods) {
  std::vector<std::string> keys;
  keys.reserve(mods.size());
  // The key is folder, HD image count and game joined by ':', so a change to any of the three
  // changes the key.
  for (const auto& m : mods) keys.push_back(m.folder + ":" + std::to_string(m.hd_images) + ":" + m.game);
  return keys;
}

}  // namespace vxl
