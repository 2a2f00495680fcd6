/*
 * Turns system error codes and other programs' error output into Said pieces. A fixed table pairs
 * errno values with French and English wording, which Said later words through tr. reason_said
 * matches an error_code by its generic condition, and complaint_said scans output lines for an
 * "[Errno N]" number or the system's message text. The remaining functions assemble whole lines
 * from these pieces with about, then and value. When no row matches, the system's or program's own
 * text is kept as a raw value that is shown untranslated.
 */
#include "i18n_reason.h"

#include <array>
#include <cerrno>
#include <charconv>

#include "i18n.h"

namespace vxl {

namespace {

// Several codes may share a text: the player's way out is the same.
constexpr std::array kReasons = {
    ReasonRow{EDQUOT, "quota de disque dépassé", "disk quota exceeded"},
    ReasonRow{EROFS, "disque en lecture seule", "read-only disk"},
    ReasonRow{EACCES, "accès refusé", "permission denied"},
    ReasonRow{EPERM, "accès refusé", "permission denied"},
    ReasonRow{ENOENT, "fichier ou dossier introuvable", "no such file or folder"},
    ReasonRow{ENOTDIR, "n'est pas un dossier", "not a folder"},
    ReasonRow{EISDIR, "est un dossier", "is a folder"},
    ReasonRow{EEXIST, "existe déjà", "already exists"},
    ReasonRow{ENOTEMPTY, "le dossier n'est pas vide", "the folder is not empty"},
    ReasonRow{ENOSPC, "plus de place sur le disque", "no space left on the disk"},
    ReasonRow{EFBIG, "fichier trop gros pour ce disque", "file too large for this disk"},
    ReasonRow{EIO, "erreur de lecture ou d'écriture du disque", "the disk could not be read or written"},
    ReasonRow{EXDEV, "sur un autre disque : impossible de l'y déplacer",
              "on another disk: it cannot be moved there"},
    ReasonRow{ENAMETOOLONG, "nom trop long", "name too long"},
    ReasonRow{EMLINK, "trop de liens", "too many links"},
    ReasonRow{ELOOP, "trop de liens", "too many links"},
    ReasonRow{EBUSY, "occupé par un autre programme", "in use by another program"},
    ReasonRow{ETXTBSY, "occupé par un autre programme", "in use by another program"},
};

}  // namespace

std::span<const ReasonRow> reason_rows() { return kReasons; }

Said reason_said(const std::error_code& ec) {
  // The default condition lets a code from another category, such as the system category, compare
  // by its errno value. A condition outside the generic category never matches a row.
  const std::error_condition c = ec.default_error_condition();
  if (c.category() == std::generic_category()) {
    // Rows are checked in table order and the first equal code wins.
    for (const ReasonRow& row : kReasons)
      if (c.value() == row.code) return Said(row.fr, row.en);
  }
  // No row: the system's message becomes a raw value, shown the same in every language.
  return Said().value(ec.message());
}

namespace {

const ReasonRow* complaint_reason(std::string_view line) {
  // Python names the system's code: "[Errno 28] No space left on device".
  constexpr std::string_view kErrno = "[Errno ";
  // "[Errno 28] No space left on device" parses 28, and end must then point at ']'. A number with
  // no row falls through to the message search below.
  if (const auto at = line.find(kErrno); at != std::string_view::npos) {
    int code = 0;
    const char* first = line.data() + at + kErrno.size();
    const char* last = line.data() + line.size();
    const auto [end, err] = std::from_chars(first, last, code);
    // The end != last check comes first, so *end is never read past the line.
    if (err == std::errc() && end != last && *end == ']')
      for (const ReasonRow& row : kReasons)
        if (row.code == code) return &row;
  }
  // Other programs write the system's own words for it.
  for (const ReasonRow& row : kReasons)
    if (line.find(std::generic_category().message(row.code)) != std::string_view::npos) return &row;
  // The second search matches each row's generic-category message, first row in table order
  // winning.
  return nullptr;
}

}  // namespace

std::optional<Said> complaint_said(std::span<const std::string> lines) {
  if (lines.empty()) return std::nullopt;
  // Lines are tried in order, so an earlier line's reason beats any later one.
  for (const std::string& line : lines)
    if (const ReasonRow* row = complaint_reason(line)) return Said(row->fr, row->en);
  // No line held a known reason: the last line is kept as the program wrote it.
  return Said().value(lines.back());
}

std::string reason_words(std::uint8_t lang, const std::error_code& ec) { return reason_said(ec).words(lang); }

Said program_missing_said(std::string_view program) {
  // The name fills "{p}" after translation: "zip is not installed".
  return Said().text("{p} n'est pas installé", "{p} is not installed", "{p}", std::string(program));
}

Said program_code_said(std::string_view program, int code) {
  // In English this reads "zip: code 2", and the French text gets a space before the colon.
  return Said().about(std::string(program)).text("code {n}", "code {n}", "{n}", std::to_string(code));
}

Said program_start_said(std::string_view program, const std::error_code& ec) {
  // A start that failed with "no such file or directory" means the program itself was not found.
  if (ec == std::errc::no_such_file_or_directory) return program_missing_said(program);
  return Said().about(std::string(program)).then(reason_said(ec));
}

namespace {

Said not_opened(Said head, std::string_view target, const Said& why) {
  // Builds head, raw target, " (", why's pieces, then ")." as in "Couldn't open the folder: /tmp/x
  // (permission denied).".
  return head.value(std::string(target) + " (").then(why).value(").");
}

}  // namespace

Said folder_not_opened(std::string_view dir, const Said& why) {
  return not_opened(Said("Impossible d'ouvrir le dossier : ", "Couldn't open the folder: "), dir, why);
}

Said page_not_opened(std::string_view url, const Said& why) {
  return not_opened(Said("Impossible d'ouvrir la page : ", "Couldn't open the page: "), url, why);
}

Said form_not_opened(std::string_view url, const Said& why) {
  return not_opened(Said("Impossible d'ouvrir le formulaire : ", "Couldn't open the form: "), url, why);
}

}  // namespace vxl
