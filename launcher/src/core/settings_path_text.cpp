// The refusal of a path that is not UTF-8 text, one text for the window
// and the command-line modes alike.
#include <algorithm>

#include "i18n.h"
#include "plat.h"
#include "settings.h"

namespace vxl {

namespace {

// The first name between slashes that is not text: the one to rename.
std::string_view first_name_not_text(std::string_view path) {
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (!is_valid_utf8(name)) return name;
    start = end + 1;
  }
  return path;
}

}  // namespace

std::optional<std::string> path_text_refusal(std::string_view path, std::uint8_t lang) {
  if (is_valid_utf8(path)) return std::nullopt;
  const std::string shown_path = to_text_lossy(path), shown_name = to_text_lossy(first_name_not_text(path));
  const std::string text =
      tr(lang,
         "Chemin refusé : {p}. Le nom « {n} » n'est pas du texte UTF-8 (accents écrits par un ancien système) : "
         "renommez ce dossier ou ce fichier, par exemple sans accents, puis réessayez.",
         "Path refused: {p}. The name “{n}” is not UTF-8 text (accents written by an older system): rename that "
         "folder or file, for example without accents, then try again.");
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
