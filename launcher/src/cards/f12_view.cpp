// What the F12-menu saves card shows for its inputs. No drawing here.
#include <algorithm>

#include "i18n.h"
#include "f12_card.h"

namespace vxl {

namespace {

// Only this many rows show until the player asks for all.
constexpr std::size_t kShortList = 6;

// The row's path string is its id, which the card pushes as the ImGui id of its identical-looking
// rows. The location reads as the word followed by the number, e.g. "Location 12".
F12RowView row_view(const F12CardInputs& in, const F12SaveRow& row, const std::optional<TextureRef>& thumbnail) {
  F12RowView v;
  v.id = row.path.string();
  v.date = row.date;
  v.location = tr(in.lang, "Lieu", "Location") + " " + std::to_string(row.location);
  v.thumbnail = thumbnail;
  // Only the row awaiting confirmation swaps its buttons for Cancel and the move to the bin.
  // Buttons are listed right to left, so Cancel sits at the far right. Every other row offers
  // Delete, which only asks first, and Play only when the game can be started.
  if (in.pending_delete && *in.pending_delete == row.path) {
    v.buttons.push_back({{tr(in.lang, "Annuler", "Cancel")}, f12_act::Cancel{}});
    v.buttons.push_back(
        {{tr(in.lang, "Mettre à la corbeille", "Move to the bin"), ButtonLook::Confirm}, f12_act::Delete{row.path}});
  } else {
    v.buttons.push_back({{tr(in.lang, "Supprimer", "Delete")}, f12_act::AskDelete{row.path}});
    if (in.can_play)
      v.buttons.push_back({{tr(in.lang, "Jouer", "Play"), ButtonLook::Play,
                            tr(in.lang, "Lance le jeu directement sur cette partie.",
                               "Starts the game straight on this save.")},
                           f12_act::Play{row.path}});
  }
  return v;
}

}  // namespace

F12CardView f12_view(const F12CardInputs& in) {
  F12CardView v;
  v.title = tr(in.lang, "Parties du menu F12", "F12 menu saves");
  v.hint = tr(in.lang,
              "En jeu : F12, onglet Jeu, « Sauvegarder la partie ». Autant de parties que vous voulez, chacune avec "
              "l'image du moment.",
              "In game: F12, Jeu tab, “Sauvegarder la partie”. As many saves as you like, each with a picture of the "
              "moment.");
  // The empty-state line follows the rows handed in, not the rows kept below.
  if (in.rows.empty()) v.empty = tr(in.lang, "Aucune partie pour l'instant.", "No save yet.");
  // Rows and thumbnails are paired by index. When the two spans differ in length, rows beyond the
  // shorter one are not shown.
  const std::size_t n = std::min(in.rows.size(), in.thumbnails.size());
  for (std::size_t i = 0; i < n; ++i) v.rows.push_back(row_view(in, in.rows[i], in.thumbnails[i]));

  // The toggle appears only with more than six saves. For example, with 9 saves and 6 listed it
  // reads "Show all (9)"; once all 9 are listed it reads "Show less" and asks for the short list
  // again.
  if (in.total > kShortList) {
    if (in.listed < in.total)
      v.bottom.push_back(
          {{tr(in.lang, "Tout afficher", "Show all") + " (" + std::to_string(in.total) + ")"}, f12_act::ShowAll{true}});
    else
      v.bottom.push_back({{tr(in.lang, "Afficher moins", "Show less")}, f12_act::ShowAll{false}});
  }
  // These two buttons come after the toggle in every case, since the bottom buttons run left to
  // right.
  v.bottom.push_back({{tr(in.lang, "Ouvrir le dossier", "Open folder")}, f12_act::OpenFolder{}});
  v.bottom.push_back({{tr(in.lang, "Actualiser", "Refresh")}, f12_act::Refresh{}});
  v.status = shown_line(in.status, in.lang);
  return v;
}

}  // namespace vxl
