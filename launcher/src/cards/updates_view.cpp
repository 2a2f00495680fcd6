// The updates card as lines of text and buttons, apart from the drawing.
#include "i18n.h"
#include "updates_card.h"

namespace vxl {

namespace {

using Kind = UpdatesLine::Kind;

// Builds a text line with the remaining fields at their defaults: no hover, enabled, no action and
// no url. Links and buttons set those fields after it.
UpdatesLine line(Kind kind, std::string text, bool strong = false) {
  UpdatesLine l;
  l.kind = kind;
  l.text = std::move(text);
  l.strong = strong;
  return l;
}

// A button line. An empty hover makes draw_line show no hover text, and strong draws the label in
// the bold font.
UpdatesLine button(std::string text, UpdateAction action, bool enabled, bool strong = false, std::string hover = {}) {
  UpdatesLine l = line(Kind::Button, std::move(text), strong);
  l.action = action;
  l.enabled = enabled;
  l.hover = std::move(hover);
  return l;
}

// An update is offered only on main. Example: a checkout on branch "dev" that is 3 commits behind
// gets the weak "to merge with Git" line below, with no Update button.
bool update_pending_on_main(const UpdateInfo& info) { return info.branch == "main" && info.behind > 0; }

// Without Git there is no check box and no Update button. A managed install gets a single note and
// stops there; any other install gets the manual-download note and the releases link.
void not_git_lines(const UpdatesCardInputs& in, const UpdateInfo& info, UpdatesView& v) {
  const std::uint8_t lang = in.lang;
  if (!info.version.empty()) v.lines.push_back(line(Kind::Weak, "Version " + info.version));
  if (in.managed_install) {
    v.lines.push_back(
        line(Kind::Weak, tr(lang, "Installé par Corvane, qui le tient à jour.",
                            "Installed by Corvane, which keeps it up to date.")));
    return;
  }
  v.lines.push_back(line(
      Kind::Weak,
      tr(lang,
         "Projet installé sans Git (archive ZIP) : pas de mise à jour automatique. Téléchargez la nouvelle version, "
         "ou installez le projet avec git clone (guide, section 3).",
         "Project installed without Git (ZIP archive): no automatic update. Download the new version, or install "
         "the project with git clone (guide, section 3).")));
  // A Link line carries its url, which draw_line turns into OpenLink when the line is clicked.
  UpdatesLine link = line(Kind::Link, tr(lang, "Versions publiées (GitHub)", "Published versions (GitHub)"));
  link.url = std::string(kReleasesUrl);
  v.lines.push_back(std::move(link));
}

// Lines come in a fixed order: branch and hash, fetch error, pending update, launcher state, game
// state, up-to-date note, last update error. The start-up check box is set last.
void git_lines(const UpdatesCardInputs& in, const UpdateInfo& info, UpdatesView& v) {
  const std::uint8_t lang = in.lang;
  v.lines.push_back(line(Kind::Weak, tr(lang, "Branche", "Branch") + " " + info.branch + " · " + info.short_hash));
  // A fetch error does not stop the remaining lines. It only keeps the "Everything is up to date"
  // line from being added further down.
  if (info.fetch_error)
    v.lines.push_back(line(Kind::Warning, tr(lang, "Dépôt injoignable :", "Repository unreachable:") + " " +
                                              *info.fetch_error));

  if (update_pending_on_main(info)) {
    v.lines.push_back(line(Kind::Highlight,
                           subst(tr(lang, "Mise à jour disponible : {n} changement(s) sur main.",
                                    "Update available: {n} change(s) on main."),
                                 "{n}", std::to_string(info.behind)),
                           true));
    if (info.launcher_changed)
      v.lines.push_back(line(Kind::Plain, "• " + tr(lang, "le launcher (à recompiler ensuite, en un clic)",
                                                    "the launcher (to rebuild afterwards, in one click)")));
    if (info.engine_changed)
      v.lines.push_back(line(Kind::Plain, "• " + tr(lang, "le moteur du jeu (à recompiler ensuite)",
                                                    "the game engine (to rebuild afterwards)")));
    // When neither the launcher nor the engine changed, the pending commits touch only other
    // files, so the line says nothing needs rebuilding.
    if (!info.launcher_changed && !info.engine_changed)
      v.lines.push_back(line(Kind::Plain, "• " + tr(lang, "documentation et outils : rien à recompiler",
                                                    "documentation and tools: nothing to rebuild")));
    // Local edits replace the Update button with this warning, so the card never offers an update
    // it says is impossible.
    if (info.local_edits)
      v.lines.push_back(line(Kind::Warning,
                             tr(lang,
                                "Des fichiers du projet ont été modifiés à la main : mise à jour automatique "
                                "impossible (voir git status).",
                                "Some project files were changed by hand: automatic update impossible (see git "
                                "status).")));
    else
      v.lines.push_back(button(tr(lang, "Mettre à jour", "Update"), UpdateAction::Update, !in.busy, true));
  } else if (info.behind > 0) {
    v.lines.push_back(line(Kind::Weak, tr(lang, "Branche de travail : main a des nouveautés, à fusionner avec Git.",
                                          "Work branch: main has new changes, to merge with Git.")));
  }

  // A launcher rebuilt since start-up takes precedence over launcher_outdated. The restart button
  // then shows instead, and it stays enabled even while busy.
  if (in.launcher_rebuilt) {
    v.lines.push_back(line(Kind::Present, tr(lang, "Nouveau launcher compilé.", "New launcher built.")));
    v.lines.push_back(button(tr(lang, "Redémarrer le launcher", "Restart the launcher"),
                             UpdateAction::RestartLauncher, true, true));
  } else if (info.launcher_outdated) {
    v.lines.push_back(line(Kind::Highlight, tr(lang, "Le launcher a été mis à jour : recompilez-le.",
                                               "The launcher was updated: rebuild it.")));
    // Only the project's own release build gets a rebuild button. Any other running program is
    // shown the build command to type in the launcher folder.
    if (in.built_launcher)
      v.lines.push_back(button(tr(lang, "Recompiler le launcher", "Rebuild the launcher"),
                               UpdateAction::RebuildLauncher, !in.busy, false,
                               tr(lang, "Une à deux minutes, puis le launcher redémarre.",
                                  "One or two minutes, then the launcher restarts.")));
    else
      v.lines.push_back(line(Kind::Small, tr(lang, "Dans le dossier launcher : ", "In the launcher folder: ") +
                                              launcher_release_build_command()));
  }

  if (info.game_outdated) {
    v.lines.push_back(line(Kind::Highlight, tr(lang, "Le moteur du jeu a changé depuis la dernière compilation.",
                                               "The game engine changed since the last build.")));
    // Enabled by can_build rather than by busy, unlike the other job buttons.
    v.lines.push_back(button(tr(lang, "Recompiler le jeu", "Rebuild the game"), UpdateAction::RebuildGame,
                             in.can_build));
  }

  // These are the same three conditions that drew the highlighted lines above. Example: 2 commits
  // behind on main with no other flags counts as outdated, so no "up to date" line.
  const bool outdated = update_pending_on_main(info) || info.launcher_outdated || info.game_outdated;
  if (!in.launcher_rebuilt && !outdated && !info.fetch_error)
    v.lines.push_back(line(Kind::Present, tr(lang, "Tout est à jour.", "Everything is up to date.")));

  // The error is worded in the card's language via words(lang).
  if (in.update_error) v.lines.push_back(line(Kind::Warning, in.update_error->words(lang)));
  v.check_box = tr(lang, "Vérifier au démarrage", "Check at startup");
  v.check_updates = in.check_updates;
}

}  // namespace

// Builds the card from the inputs alone. The check button is enabled only once a check result
// exists and it says Git. While a check runs, spinner makes the card draw a spinner in place of
// the button.
UpdatesView updates_view(const UpdatesCardInputs& in) {
  UpdatesView v;
  v.title = tr(in.lang, "Mises à jour", "Updates");
  v.spinner = in.check_running;
  v.check_label = tr(in.lang, "Vérifier", "Check");
  v.check_hover = tr(in.lang, "Interroge le dépôt du projet (branche main).", "Asks the project's repository (main branch).");
  v.check_enabled = in.info && in.info->is_git;

  // Before the first check result, the body is a single ellipsis line and there is no check box.
  if (!in.info) {
    v.lines.push_back(line(Kind::Weak, "…"));
    return v;
  }
  if (!in.info->is_git)
    not_git_lines(in, *in.info, v);
  else
    git_lines(in, *in.info, v);
  return v;
}

}  // namespace vxl
