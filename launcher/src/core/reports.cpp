// Bug-report folders: listing, reading rapport.txt, zipping one, and putting
// its save into the replay slot.
#include "reports.h"

#include <algorithm>

#include "plat_file.h"
#include "plat_text.h"
#include "plat_zip.h"
#include "saves_files.h"
#include "settings.h"
#include "text_checks.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// True when a cut at `at` would fall inside a character of several bytes.
bool inside_char(std::string_view s, std::size_t at) {
  // A byte of the form 10xxxxxx is a UTF-8 continuation byte; a cut at the very end (`at == size`)
  // is never inside a character.
  return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
}

}  // namespace

std::optional<fs::path> reports_dir_in(const std::optional<fs::path>& config) {
  if (!config) return std::nullopt;
  return *config / "rapports";
}

std::optional<fs::path> reports_dir() { return reports_dir_in(config_dir()); }

// Lines are split at the first colon only, so "Lieu: a:b" gives "a:b". A final line without '\n'
// is still read, lines without a colon are skipped, and the first matching line wins.
std::optional<std::string> report_field(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (trim_ws(line.substr(0, colon)) == key) return std::string(trim_ws(line.substr(colon + 1)));
  }
  return std::nullopt;
}

std::string report_date(std::string_view name) {
  const std::size_t m = name.find('_');
  // At least four bytes must follow the '_'. Example: "x_1432z" becomes "x 14:32"; a name with no
  // '_' comes back as it is.
  if (m == std::string_view::npos || name.size() - m - 1 < 4) return std::string(name);
  // Only the cuts at m+3 and m+5 are checked: in valid UTF-8, the byte right after the ASCII '_'
  // cannot be a continuation byte.
  if (inside_char(name, m + 3) || inside_char(name, m + 5)) return std::string(name);
  std::string date(name.substr(0, m));
  date += ' ';
  date += name.substr(m + 1, 2);
  date += ':';
  date += name.substr(m + 3, 2);
  return date;
}

std::optional<BugReport> read_report(const fs::path& folder) {
  const auto text_read = read_whole_file(folder / "rapport.txt", kSmallFileCap);
  // An unreadable or oversized file, or one that is not valid UTF-8, yields no report for this
  // folder.
  if (!text_read || !is_valid_utf8(*text_read)) return std::nullopt;
  const std::string& text = *text_read;

  BugReport r;
  r.folder = folder;
  r.date = report_date(to_text_lossy(folder.filename().string()));
  r.kind = report_field(text, "Type").value_or("?");
  r.comment = report_field(text, "Commentaire").value_or("");
  if (r.comment == "(aucun)") r.comment.clear();
  r.version = report_field(text, "Version").value_or("");
  if (auto lieu = report_field(text, "Lieu")) r.location = vxr::parse_u32(*lieu);
  // SAVEGM.98 wins when both saves exist; with neither, `save` stays empty.
  if (is_regular(folder / "SAVEGM.98")) {
    r.save = folder / "SAVEGM.98";
  } else if (is_regular(folder / "SAVEGM.99")) {
    r.save = folder / "SAVEGM.99";
  }
  return r;
}

std::optional<BugReport> read_report_entry(const fs::directory_entry& entry) {
  std::error_code ec;
  // An error while checking counts as "not a folder", so that entry gives no report.
  if (!entry.is_directory(ec) || ec) return std::nullopt;
  return read_report(entry.path());
}

std::vector<BugReport> list_reports_in(const fs::path& folder) {
  std::vector<BugReport> list = read_dir_entries(folder, read_report_entry);
  // The sort is descending on the raw folder names; names that start with the date and time
  // therefore put the newest report first.
  std::sort(list.begin(), list.end(), [](const BugReport& a, const BugReport& b) {
    return a.folder.filename().native() > b.folder.filename().native();
  });
  return list;
}

std::vector<BugReport> list_reports() {
  const auto dir = reports_dir();
  if (!dir) return {};
  return list_reports_in(*dir);
}

FileResult<fs::path> zip_report(const fs::path& given, std::vector<std::string>* output) {
  // "rapports/x/" and "rapports/x/." name the folder x too.
  fs::path folder = given;
  // Example: "rapports/x/." loses "." and then the empty name, leaving "rapports/x". The loop
  // stops at a bare root because the root has no relative path.
  while (folder.has_relative_path() && (folder.filename().empty() || folder.filename() == "."))
    folder = folder.parent_path();
  const fs::path name = folder.filename();
  if (name.empty() || name == "." || name == "..") return fixed_error("dossier invalide", "invalid folder");
  // Example: "rapports/x" is zipped to "rapports/x.zip", next to the folder.
  const fs::path zip = folder.parent_path() / (name.string() + ".zip");
  if (auto failed = zip_dir(folder, zip)) {
    if (output) output->insert(output->end(), failed->output.begin(), failed->output.end());
    // The log text gets the fixed prefix; the program's own wording (`said`) is kept as it is.
    return FileError{std::string(kZipFailedError) + " (" + failed->reason + ")", std::nullopt, failed->said};
  }
  return zip;
}

FileResult<std::uint32_t> replay_report_save(const fs::path& saves_dir, const fs::path& save) {
  // On failure, the error is reworded to name the save; on success, the slot number is returned.
  const FileDone done = copy_save_to_slot(saves_dir, save, kReportSaveSlot);
  if (file_failed(done)) return error_about(save, std::get<FileError>(done));
  return kReportSaveSlot;
}

}  // namespace vxl
