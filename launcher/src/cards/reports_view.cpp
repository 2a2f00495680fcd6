// The bug reports card as texts and buttons, apart from the drawing.
#include <algorithm>

#include "i18n.h"
#include "reports_card.h"
#include "reports.h"

namespace vxl {

namespace {

// The limit counts characters as cut_chars counts them, not bytes, so a comment of accented
// letters is cut at the same visible length as a plain one.
constexpr std::size_t kCommentChars = 60;

// Buttons are pushed right to left, so the first one pushed sits at the row's right edge. The
// row's id and picture are left empty here, and reports_view fills them in.
ReportRowView row_view(std::uint8_t lang, const ReportRow& row, const std::optional<std::filesystem::path>& pending,
                       bool can_replay) {
  ReportRowView v;
  v.kind = row.kind;
  v.date_line = row.date;
  // For example, date "03/05/2024" with location 12 in English reads "03/05/2024 · location 12";
  // without a location the date stands alone.
  if (row.location) v.date_line += " · " + tr(lang, "lieu", "location") + " " + std::to_string(*row.location);
  if (!row.comment.empty()) v.comment_line = report_comment_text(row.comment);

  // When this row's folder is the one waiting for deletion, only Cancel and the confirming move to
  // the bin show. The early return keeps the usual buttons off that row, so deletion takes two
  // clicks.
  if (pending && *pending == row.folder) {
    v.buttons.push_back({{tr(lang, "Annuler", "Cancel")}, report_act::Cancel{}});
    v.buttons.push_back(
        {{tr(lang, "Mettre à la corbeille", "Move to the bin"), ButtonLook::Confirm}, report_act::Delete{row.folder}});
    return v;
  }
  // From the right edge leftwards the order is Delete, Open, Report, Zip, then Replay when there
  // is one.
  v.buttons.push_back({{tr(lang, "Supprimer", "Delete")}, report_act::AskDelete{row.folder}});
  v.buttons.push_back({{tr(lang, "Ouvrir", "Open")}, report_act::Open{row.folder}});
  v.buttons.push_back(
      {{tr(lang, "Signaler", "Report"), ButtonLook::Plain,
        tr(lang,
          "Ouvre le formulaire de bug du projet sur GitHub, pré-rempli avec ce rapport, et montre son zip : "
          "glissez-le dans le formulaire, relisez, publiez. Il faut un compte GitHub (gratuit).",
          "Opens the project's bug form on GitHub, prefilled with this report, and shows its zip: drop it into the "
          "form, review, post. A (free) GitHub account is needed.")},
       report_act::Report{row.folder, row.url}});
  v.buttons.push_back({{"Zip", ButtonLook::Plain,
                        tr(lang, "Crée un zip du rapport, prêt à joindre à un message.",
                           "Makes a zip of the report, ready to attach to a message.")},
                       report_act::Zip{row.folder}});
  // Replay needs both a save stored in the report and the caller's permission to launch.
  if (row.save && can_replay)
    v.buttons.push_back({{tr(lang, "Rejouer", "Replay"), ButtonLook::Play,
                          tr(lang, "Lance le jeu sur la partie enregistrée par le rapport, au moment du bug.",
                             "Starts the game on the save stored by the report, at the moment of the bug.")},
                         report_act::Replay{*row.save}});
  return v;
}

}  // namespace

std::string report_comment_text(std::string_view comment) {
  const std::string cut = cut_chars(comment, kCommentChars);
  // If the cut has the same byte length as the comment, nothing was dropped and no ellipsis is
  // added.
  if (cut.size() == comment.size()) return "« " + cut + " »";
  return "« " + cut + "… »";
}

ReportsCardView reports_view(const ReportsCardInputs& in) {
  const std::uint8_t lang = in.lang;
  ReportsCardView v;
  v.title = tr(lang, "Rapports de bug", "Bug reports");
  v.hint = tr(lang,
              "En jeu : F12, puis « Signaler un bug ». Rien n'est envoyé tout seul : « Signaler » ouvre le "
              "formulaire de bug du projet sur GitHub, déjà rempli, et prépare le zip à y glisser. Vous relisez et "
              "publiez avec votre compte GitHub.",
              "In game: F12, then “Report a bug”. Nothing is sent by itself: “Report” opens the project's bug form "
              "on GitHub, already filled in, and prepares the zip to drop into it. You review it and post it with "
              "your GitHub account.");
  v.crash_report = in.crash_report;
  v.crash_label = tr(lang, "Rapport automatique si le jeu plante", "Automatic report if the game crashes");
  v.crash_hover = tr(lang,
                     "Le jeu écrit un rapport tout seul s'il plante (pas si c'est le pilote de la carte graphique "
                     "qui plante).",
                     "The game writes a report by itself if it crashes (not if the graphics driver crashes).");
  // A row needs its picture slot: the two lists are read side by side.
  const std::size_t shown = std::min(in.rows.size(), in.pictures.size());
  // With no rows, or no picture slots, the card shows only the "no report" line.
  if (shown == 0) v.empty = tr(lang, "Aucun rapport.", "No report.");
  for (std::size_t i = 0; i < shown; ++i) {
    v.rows.push_back(row_view(lang, in.rows[i], in.pending_delete, in.can_replay));
    // The folder path is the row's ImGui id, so rows with identical labels and buttons stay
    // distinct.
    v.rows.back().id = in.rows[i].folder.string();
    v.rows.back().picture = in.pictures[i];
  }
  // This line shows only when reports lie beyond the listed ones; for 3 in French it reads "+ 3
  // autres".
  if (in.more > 0) v.more = tr_count(lang, in.more, {"+ {n} autre", "+ {n} autres", "+ {n} more", "+ {n} more"});
  v.open_folder = tr(lang, "Ouvrir le dossier des rapports", "Open the reports folder");
  v.refresh = tr(lang, "Actualiser", "Refresh");
  v.status = shown_line(in.status, in.lang);
  return v;
}

}  // namespace vxl
