// What the saves card shows for its inputs: texts, rows, buttons and the
// action each button sets. No drawing here.
#include <algorithm>

#include "i18n.h"
#include "saves_card.h"

namespace vxl {

// For example, in English with location 12 and date "03/05/2024 18:20" this gives "Location 12 ·
// 03/05/2024 18:20". With an empty date the separator still ends the text: "Location 12 · ".
std::string location_line(std::uint8_t lang, std::uint32_t location, std::string_view date) {
  std::string s = tr(lang, "Lieu", "Location");
  s += ' ';
  s += std::to_string(location);
  s += " · ";
  s += date;
  return s;
}

namespace {

// For example, "Backups" with 3 gives "Backups (3)".
std::string counted(std::string text, std::size_t n) {
  text += " (";
  text += std::to_string(n);
  text += ')';
  return text;
}

SavesButton play_button(std::uint8_t lang, std::string hover, std::uint32_t slot) {
  return {{tr(lang, "Jouer", "Play"), ButtonLook::Play, std::move(hover)}, saves_act::Play{slot}};
}

SavesButton cancel_button(std::uint8_t lang) {
  return {{tr(lang, "Annuler", "Cancel")}, saves_act::Cancel{}};
}

// This assumes in.autosave holds a value, because it is dereferenced; saves_view calls it only in
// that case. The fixed id "autosave" cannot clash with the "slot" ids of numbered rows.
SaveRowView automatic_row(const SavesCardInputs& in) {
  SaveRowView row;
  row.id = "autosave";
  row.automatic = true;
  row.title = tr(in.lang, "Sauvegarde automatique", "Automatic save");
  row.detail = location_line(in.lang, in.autosave->location, in.autosave->date);
  row.picture = in.autosave_picture;
  // The automatic save never gets a delete button; Play appears only when launching is allowed.
  if (in.play_allowed)
    row.buttons.push_back(play_button(in.lang,
                                      tr(in.lang,
                                         "Reprend là où le jeu a sauvegardé tout seul, au dernier changement de lieu.",
                                         "Resumes where the game saved by itself, at the last change of location."),
                                      kAutosaveSlot));
  return row;
}

SaveRowView numbered_row(const SavesCardInputs& in, const SaveRow& save, const std::optional<TextureRef>& picture) {
  SaveRowView row;
  // An id such as "slot3" keeps each numbered row's widgets apart, because every row carries the
  // same button labels.
  row.id = "slot" + std::to_string(save.slot);
  row.title = tr(in.lang, "Partie", "Save") + " " + std::to_string(save.slot);
  // The mark goes on the row whose slot equals current_slot, so a save in slot 0 gets it when
  // current_slot keeps its default of 0.
  if (save.slot == in.current_slot) row.mark = tr(in.lang, "dernière jouée", "last played");
  row.detail = location_line(in.lang, save.location, save.date.value_or(""));
  row.picture = picture;
  // Comparing the optional with a slot is false when nothing is pending. While this row awaits
  // confirmation, Cancel (rightmost) and Confirm replace Delete and Play.
  if (in.pending_delete == save.slot) {
    row.buttons.push_back(cancel_button(in.lang));
    row.buttons.push_back(
        {{tr(in.lang, "Confirmer", "Confirm"), ButtonLook::Confirm}, saves_act::Delete{save.slot}});
  } else {
    // Delete sits at the right edge, with Play to its left when launching is allowed.
    row.buttons.push_back({{tr(in.lang, "Supprimer", "Delete")}, saves_act::AskDelete{save.slot}});
    if (in.play_allowed)
      row.buttons.push_back(play_button(
          in.lang, tr(in.lang, "Lance le jeu directement sur cette sauvegarde.", "Starts the game straight on this save."),
          save.slot));
  }
  return row;
}

OtherSaveRowView other_row(const SavesCardInputs& in, const OtherSaveRow& save) {
  OtherSaveRowView row;
  row.id = save.path.string();
  row.version = save.version;
  // The version number is read as a GameVersion to name its language in the flag's hover text.
  row.language = std::string(game_language_name(static_cast<GameVersion>(save.version)));
  row.label = save.label;
  row.detail = location_line(in.lang, save.location, save.date.value_or(""));
  // Play is pushed first, so when launching is allowed it takes the right edge. Otherwise Copy
  // here stands there alone.
  if (in.play_allowed)
    row.buttons.push_back({{tr(in.lang, "Jouer", "Play"), ButtonLook::Plain,
                            tr(in.lang, "Lance le jeu sur cette sauvegarde sans la copier dans vos parties.",
                               "Starts the game on this save without copying it to your saves.")},
                           saves_act::PlayOther{save.path}});
  row.buttons.push_back({{tr(in.lang, "Copier ici", "Copy here"), ButtonLook::Plain,
                          tr(in.lang,
                             "Ajoute une copie à vos parties de cette version, sous un nouveau numéro : rien n'est "
                             "écrasé.",
                             "Adds a copy to this version's saves, under a new number: nothing is overwritten.")},
                         saves_act::CopyHere{save.path}});
  return row;
}

BackupRowView backup_row(const SavesCardInputs& in, const BackupEntry& backup) {
  BackupRowView row;
  row.id = backup.path.string();
  row.name = backup.name;
  // Only the backup whose path matches the pending restore asks for confirmation. Every other
  // backup keeps its single Restore button.
  if (in.pending_restore && *in.pending_restore == backup.path) {
    row.buttons.push_back(cancel_button(in.lang));
    row.buttons.push_back({{tr(in.lang, "Remplacer mes sauvegardes", "Replace my saves"), ButtonLook::Confirm},
                           saves_act::Restore{backup.path}});
  } else {
    row.buttons.push_back({{tr(in.lang, "Restaurer", "Restore")}, saves_act::AskRestore{backup.path}});
  }
  return row;
}

}  // namespace

SavesCardView saves_view(const SavesCardInputs& in) {
  SavesCardView v;
  const std::uint8_t lang = in.lang;
  v.title = tr(lang, "Sauvegardes", "Saved games");
  // A folder not read says nothing of its saves.
  if (in.folder_busy)
    v.busy = tr(
        lang,
        "Dossier des sauvegardes utilisé par un autre launcher… La liste se met à jour dès qu'il est libre.",
        "Saves folder in use by another launcher… The list updates as soon as it is free.");
  else if (in.rows.empty() && !in.autosave)
    v.empty = tr(lang, "Aucune sauvegarde pour l'instant.", "No saved game yet.");
  // While the game runs, rows are still built and shown, only disabled.
  v.body_disabled = in.game_running;

  if (in.autosave) v.rows.push_back(automatic_row(in));
  // A numbered save without a picture slot is left out, because the two spans are read side by
  // side.
  const std::size_t n = std::min(in.rows.size(), in.row_pictures.size());
  for (std::size_t i = 0; i < n; ++i) v.rows.push_back(numbered_row(in, in.rows[i], in.row_pictures[i]));

  // The automatic save alone is nothing to back up.
  SavesButton backup{{tr(lang, "Copie de sécurité", "Back up")}, saves_act::Backup{}};
  // Backup is greyed out when only the automatic save exists, even though that row is shown.
  backup.face.enabled = !in.rows.empty();
  v.folder_buttons.push_back(std::move(backup));
  v.folder_buttons.push_back({{tr(lang, "Ouvrir le dossier", "Open folder")}, saves_act::OpenFolder{}});

  v.autosave_label =
      tr(lang, "Sauvegarde automatique à chaque changement de lieu", "Automatic save at each change of location");
  v.autosave_hover = tr(lang,
                        "Le jeu sauvegarde tout seul en quittant chaque lieu, à part de vos parties (il ne les "
                        "remplace jamais). Aussi dans F12, onglet Jeu.",
                        "The game saves by itself when leaving each location, apart from your saves (it never "
                        "replaces them). Also in F12, Game tab.");
  v.autosave = in.autosave_option;

  // With no saves from other versions, the title stays empty and the card draws no section for
  // them; backups work the same way.
  if (!in.other_rows.empty()) {
    v.others_title = counted(tr(lang, "Sauvegardes des autres versions", "Saves from other versions"),
                             in.other_rows.size());
    v.others_note = tr(lang,
                       "Chaque version du jeu a ses propres sauvegardes, pour ne pas écraser celles d'une autre. Une "
                       "sauvegarde d'une autre version se charge quand même : le jeu peut d'abord afficher le titre du "
                       "chapitre.",
                       "Each version of the game has its own saves, so as not to overwrite another's. A save from "
                       "another version still loads: the game may first show the chapter title.");
    for (const auto& row : in.other_rows) v.others.push_back(other_row(in, row));
  }
  if (!in.backups.empty()) {
    v.backups_title = counted(tr(lang, "Copies de sécurité", "Backups"), in.backups.size());
    for (const auto& b : in.backups) v.backups.push_back(backup_row(in, b));
  }

  v.status = shown_line(in.status, in.lang);
  // The closing note appears only while the game runs, under the result line.
  if (in.game_running) v.closing = tr(lang, "Fermez le jeu pour gérer les sauvegardes.", "Close the game to manage saves.");
  return v;
}

}  // namespace vxl
