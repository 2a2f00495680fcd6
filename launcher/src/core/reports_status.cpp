// The result line of a report's "Zip" or "Signaler", apart from the report
// files themselves so that their readers link without the language table.
#include <string>
#include <vector>

#include "i18n.h"
#include "reports.h"

namespace vxl {

std::pair<bool, std::string> zip_status_line(std::uint8_t lang, const ZipOutcome& o) {
  const bool form = !o.url.empty();
  if (!o.form_error && o.zip && !o.folder_error) {
    if (form)
      return {true, tr(lang, "Formulaire ouvert dans le navigateur. Glissez-y le zip qui s'affiche dans l'Explorateur.",
                       "Form opened in the browser. Drop into it the zip shown in Explorer.") +
                        " (" + o.zip->filename().string() + ")"};
    return {true, subst(tr(lang, "Zip créé : {s}", "Zip made: {s}"), "{s}", o.zip->filename().string())};
  }
  std::vector<std::string> parts;
  if (o.form_error)
    parts.push_back(subst(tr(lang, "Impossible d'ouvrir le formulaire : {s}.", "Couldn't open the form: {s}."), "{s}",
                          o.url + " (" + *o.form_error + ")"));
  if (!o.zip) {
    parts.push_back(subst(tr(lang, "Zip non créé : {s}", "Zip not made: {s}"), "{s}", o.zip_error));
  } else if (o.folder_error) {
    // The whole path: the player has to find the zip by hand.
    parts.push_back(subst(tr(lang, "Zip créé : {s}", "Zip made: {s}"), "{s}", o.zip->string()));
    parts.push_back(subst(tr(lang, "Impossible d'ouvrir le dossier : {s}.", "Couldn't open the folder: {s}."), "{s}",
                          o.zip->parent_path().string() + " (" + *o.folder_error + ")"));
  } else {
    parts.push_back(subst(tr(lang, "Zip créé : {s}", "Zip made: {s}"), "{s}", o.zip->filename().string()));
  }
  std::string text;
  for (const auto& p : parts) text += (text.empty() ? "" : " ") + p;
  return {false, text};
}

}  // namespace vxl
