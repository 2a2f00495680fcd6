// The engine's bug-report folders: reading them, zipping one, and the
// prefilled address of the project's issue form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n_said.h"
#include "saves.h"

namespace vxl {

struct BugReport {
  std::filesystem::path folder;
  std::string date;
  std::string kind;     // "Type", "?" when missing
  std::string comment;  // "Commentaire", empty for "(aucun)"
  std::string version;  // "Version"
  std::optional<std::filesystem::path> save;  // SAVEGM.98, else SAVEGM.99
  std::optional<std::uint32_t> location;      // "Lieu"
};

// The issues page of the project's repository.
inline constexpr std::string_view kIssueTrackerUrl = "https://github.com/vexwold/VexwoldRecomp/issues";

// The log's text of a zip not made, before the programs' reasons.
inline constexpr std::string_view kZipFailedError = "zip : échec / failed";

std::optional<std::filesystem::path> reports_dir_in(const std::optional<std::filesystem::path>& config);
std::optional<std::filesystem::path> reports_dir();

std::vector<BugReport> list_reports_in(const std::filesystem::path& folder);
std::vector<BugReport> list_reports();

std::optional<BugReport> read_report(const std::filesystem::path& folder);
std::optional<BugReport> read_report_entry(const std::filesystem::directory_entry& entry);

// The trimmed value of the first "key: value" line with exactly this key.
std::optional<std::string> report_field(std::string_view text, std::string_view key);

// "YYYY-MM-DD HH:MM" from a folder name "YYYY-MM-DD_HHMM…", else the name.
std::string report_date(std::string_view folder_name);

// Packs the folder into <name>.zip beside it; returns the zip's path, or
// the error: its text "zip : échec / failed (<reason>)" for the log, its
// `said` the reason alone. The zip programs' lines go to `output`.
FileResult<std::filesystem::path> zip_report(const std::filesystem::path& folder,
                                             std::vector<std::string>* output = nullptr);

// The first `count` Unicode characters of a UTF-8 text.
std::string cut_chars(std::string_view text, std::size_t count);

std::string bug_report_url(const BugReport& report, std::string_view game);
std::vector<std::string> encode_query_pairs(const std::vector<std::pair<std::string, std::string>>& pairs);
std::string percent_encode(std::string_view value);
void percent_encode_into(std::string& out, std::string_view value);

// Creates the saves folder and copies the report's save into slot 98; the
// error text names the save.
FileResult<std::uint32_t> replay_report_save(const std::filesystem::path& saves_dir,
                                             const std::filesystem::path& save);

// What a report's "Zip" or "Signaler" came to, for the card's result line.
struct ZipOutcome {
  std::string url;                           // "Signaler": the form's address; empty for "Zip"
  std::optional<Said> form_error;            // the form could not be opened: why
  std::optional<std::filesystem::path> zip;  // the zip made
  Said zip_error;                            // when none was made: why
  std::optional<Said> folder_error;          // the zip's folder could not be shown: why
};

// The result line (reports_status.cpp), worded when drawn: green when
// everything happened; a zip made is said in green, and what could not be
// done after it (the folder not shown, the form not opened) in red on a line
// of its own; red alone when no zip was made.
ResultLine zip_status_line(const ZipOutcome& o);

}  // namespace vxl
