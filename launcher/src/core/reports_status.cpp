// The result line of a report's "Zip" or "Signaler", apart from the report
// files themselves so that their readers link without the language table.
#include "reports.h"

#include "i18n_reason.h"

namespace vxl {

namespace {

Said joined(const std::vector<Said>& parts) {
  Said said;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) said.value(" ");
    said.then(parts[i]);
  }
  return said;
}

}  // namespace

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
  std::vector<Said> failures;
  if (o.form_error) failures.push_back(form_not_opened(o.url, *o.form_error));
  if (!o.zip) {
    failures.push_back(Said("Zip non créé : ", "Zip not made: ").then(o.zip_error));
    return {false, joined(failures)};
  }
  Said made;
  if (o.folder_error) {
    // The whole path: the player has to find the zip by hand.
    made.text("Zip créé : {s}", "Zip made: {s}", "{s}", o.zip->string());
    failures.push_back(folder_not_opened(o.zip->parent_path().string(), *o.folder_error));
  } else {
    made.text("Zip créé : {s}", "Zip made: {s}", "{s}", o.zip->filename().string());
  }
  return {true, std::move(made), joined(failures)};
}

}  // namespace vxl
