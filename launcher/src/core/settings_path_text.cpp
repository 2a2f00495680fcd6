// The refusal of a path that is not UTF-8 text or holds a line break, one
// text for the window and the command-line modes alike.
#include <algorithm>

#include "i18n.h"
#include "plat_text.h"
#include "settings.h"

namespace vxl {

namespace {

// The first name between slashes that `refused` refuses: the one to rename.
template <class Refused>
std::string_view first_refused_name(std::string_view path, Refused refused) {
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (refused(name)) return name;
    start = end + 1;
  }
  return path;
}

// As the message shows it: bytes that are not text as U+FFFD, and line
// breaks as a sign, so that the message stays one line.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : to_text_lossy(text)) {
    if (c == '\n' || c == '\r')
      out += "↵";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::optional<std::string> path_text_refusal(std::string_view path, std::uint8_t lang) {
  const bool text_ok = is_valid_utf8(path);
  if (text_ok && !holds_line_break(path)) return std::nullopt;
  const std::string shown_path = shown(path);
  const std::string shown_name =
      shown(text_ok ? first_refused_name(path, holds_line_break)
                    : first_refused_name(path, [](std::string_view name) { return !is_valid_utf8(name); }));
  const std::string text =
      text_ok ? tr(lang,
                   "Chemin refusé : {p}. Le nom « {n} » contient un saut de ligne : renommez ce dossier ou ce "
                   "fichier, puis réessayez.",
                   "Path refused: {p}. The name “{n}” holds a line break: rename that folder or file, then try again.")
              : tr(lang,
                   "Chemin refusé : {p}. Le nom « {n} » n'est pas du texte UTF-8 (accents écrits par un ancien "
                   "système) : renommez ce dossier ou ce fichier, par exemple sans accents, puis réessayez.",
                   "Path refused: {p}. The name “{n}” is not UTF-8 text (accents written by an older system): "
                   "rename that folder or file, for example without accents, then try again.");
  // In one pass: a name may itself hold "{n}" or "{p}".
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (rest.starts_with("{p}")) {
      out += shown_path;
      i += 2;
    } else if (rest.starts_with("{n}")) {
      out += shown_name;
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace vxl
