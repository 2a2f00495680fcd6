// The result line of a report's "Zip" or "Signaler", apart from the report
// files themselves so that their readers link without the language table.
#include "reports.h"

namespace vxl {

ResultLine zip_status_line(const ZipOutcome& o) {
  const bool form = !o.url.empty();
  if (!o.form_error && o.zip && !o.folder_error) {
    if (form)
      return {true,
              Said("Formulaire ouvert dans le navigateur. Glissez-y le zip qui s'affiche dans l'Explorateur.",
                   "Form opened in the browser. Drop into it the zip shown in Explorer.")
                  .value(" (" + o.zip->filename().string() + ")")};
    return {true, Said().text("Zip créé : {s}", "Zip made: {s}", "{s}", o.zip->filename().string())};
  }
  std::vector<Said> parts;
  if (o.form_error)
    parts.push_back(Said().text("Impossible d'ouvrir le formulaire : {s}.", "Couldn't open the form: {s}.",
                                "{s}", o.url + " (" + *o.form_error + ")"));
  if (!o.zip) {
    parts.push_back(Said().text("Zip non créé : {s}", "Zip not made: {s}", "{s}", o.zip_error));
  } else if (o.folder_error) {
    // The whole path: the player has to find the zip by hand.
    parts.push_back(Said().text("Zip créé : {s}", "Zip made: {s}", "{s}", o.zip->string()));
    parts.push_back(Said().text("Impossible d'ouvrir le dossier : {s}.", "Couldn't open the folder: {s}.",
                                "{s}", o.zip->parent_path().string() + " (" + *o.folder_error + ")"));
  } else {
    parts.push_back(Said().text("Zip créé : {s}", "Zip made: {s}", "{s}", o.zip->filename().string()));
  }
  Said said;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) said.value(" ");
    said.then(parts[i]);
  }
  return {false, std::move(said)};
}

}  // namespace vxl
