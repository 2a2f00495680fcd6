// The saves card: the engine's own saves of the recognised version (the
// automatic save and the numbered ones, each with its location picture),
// the other versions' saves, the backups, the automatic-save switch and the
// result line of the last operation. The card keeps no state and changes
// nothing: it returns the SavesAction clicked (the switch's too), which its
// caller carries out.
//
// Also here: the row pieces the F12-menu saves and reports cards share (a
// picture, a column of texts, buttons laid out from the right edge).
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "main_actions.h"
#include "main_card_widgets.h"
#include "main_rows.h"
#include "main_textures.h"
#include "saves.h"

namespace vxl {

// ---- Row pieces shared by the saves cards -------------------------------

struct ButtonFace {
  std::string label;
  ButtonLook look = ButtonLook::Plain;
  std::string hover;  // empty: no hover text
  bool enabled = true;
  ButtonFace(std::string label_ = {}, ButtonLook look_ = ButtonLook::Plain, std::string hover_ = {})
      : label(std::move(label_)), look(look_), hover(std::move(hover_)) {}
};

template <class Action>
struct CardButton {
  ButtonFace face;
  Action action;
};

template <class Action>
std::vector<const ButtonFace*> faces_of(const std::vector<CardButton<Action>>& buttons) {
  std::vector<const ButtonFace*> out;
  out.reserve(buttons.size());
  for (const auto& b : buttons) out.push_back(&b.face);
  return out;
}

// How a row shares its width: the texts take what the leading picture and
// the buttons leave; when that is under `min_text`, the buttons go on a line
// of their own under the texts, still at the right edge.
struct CardRowLayout {
  bool buttons_below = false;
  float text_width = 0;
};
CardRowLayout card_row_layout(float avail, float lead_w, float spacing, float buttons_w, float min_text);

// One button drawn in its look; true when clicked.
bool card_button(const ButtonFace& face);
// Its width as card_button draws it.
float card_button_width(const ButtonFace& face);

// A horizontal row: the leading area of `lead` size (painted by
// `paint_lead`), the texts (drawn by `texts`, which wraps them at the screen
// column it is given), then `buttons` right to left from the row's end (the
// first at the right edge), centred on the row's height; below the texts
// when those would keep less than `min_text` points, on as many lines as
// they need. Returns the index of the clicked button.
std::optional<std::size_t> card_row(ImVec2 lead, const std::function<void(ImDrawList*, ImVec2, ImVec2)>& paint_lead,
                                    const std::function<void(float right)>& texts,
                                    const std::vector<const ButtonFace*>& buttons, float min_text = 120.0f);

// card_row over a row's own buttons: the clicked button's action.
template <class Action>
std::optional<Action> card_row_action(ImVec2 lead, const std::function<void(ImDrawList*, ImVec2, ImVec2)>& paint_lead,
                                      const std::function<void(float right)>& texts,
                                      const std::vector<CardButton<Action>>& buttons, float min_text = 120.0f) {
  if (const auto i = card_row(lead, paint_lead, texts, faces_of(buttons), min_text)) return buttons[*i].action;
  return std::nullopt;
}

// A row picture: the texture over the whole area (cropped around its centre)
// or the dark placeholder, framed by a 1.5-point line of `frame`.
void paint_row_picture(ImDrawList* dl, ImVec2 min, ImVec2 max, const std::optional<TextureRef>& picture,
                       ImU32 frame);

// Buttons left to right that go on to the next line when the next one does
// not fit. Returns the index of the clicked button.
std::optional<std::size_t> wrapping_buttons(const std::vector<const ButtonFace*>& buttons);
// The same over buttons that carry their actions: the clicked one's.
template <class Action>
std::optional<Action> wrapping_button_action(const std::vector<CardButton<Action>>& buttons) {
  if (const auto i = wrapping_buttons(faces_of(buttons))) return buttons[*i].action;
  return std::nullopt;
}

// The screen column where the current card's content ends: the window's
// content edge, or the wrap column that the card frame set inside it.
float card_content_right();

// A collapsing section, closed at first, under a fixed identity `id` (its
// open state survives a change of its title), as wide as the card's content.
bool card_section(std::string_view text, std::string_view id);

// Text wrapped at the screen column `right`; in the bold face for a row's title.
void text_until(float right, ImU32 colour, std::string_view s);
void strong_until(float right, ImU32 colour, std::string_view s);

// A card's result line, wrapped at the screen column `right`: green when
// ok, red otherwise. It comes into view in the scrolled page on the frame
// it appears or changes, so the player sees what a click did.
void result_line(float right, const StatusLine& line);

// A check box whose text wraps at the screen column `right` (a long label in
// a narrow column stays readable); a click on the text toggles it too. True
// when the value changed.
bool wrapped_checkbox(std::string_view text, bool* value, std::string_view id, float right);

// ---- The saves card -------------------------------------------------------

// The automatic save as the card shows it.
struct AutosaveRow {
  std::uint32_t location = 0;
  std::string date;  // local time without seconds; empty when unknown
};

// What the left column lends the card for one frame.
struct SavesCardInputs {
  std::uint8_t lang = 0;
  std::span<const SaveRow> rows;                          // numbered saves, slot ascending
  std::span<const std::optional<TextureRef>> row_pictures;  // one per row
  std::optional<AutosaveRow> autosave;
  std::optional<TextureRef> autosave_picture;
  bool game_running = false;
  // Folder known, engine built and able to load a save, launcher idle (the
  // game running is not part of it: the body is disabled instead).
  bool play_allowed = false;
  std::uint32_t current_slot = 0;  // the last played save
  std::optional<std::uint32_t> pending_delete;
  std::optional<std::filesystem::path> pending_restore;
  bool autosave_option = false;  // the game settings' value
  std::span<const OtherSaveRow> other_rows;
  std::span<const BackupEntry> backups;
  std::optional<std::pair<bool, std::string>> status;
};

using SavesButton = CardButton<SavesAction>;

struct SaveRowView {
  std::string id;  // the row's identity among rows of the same labels
  bool automatic = false;  // gold title and frame
  std::string title;
  std::optional<std::string> mark;  // "dernière jouée"
  std::string detail;               // "Lieu 12 · 03/05/2024 18:20"
  std::optional<TextureRef> picture;
  std::vector<SavesButton> buttons;  // right to left
};

struct OtherSaveRowView {
  std::string id;
  std::uint8_t version = 0;
  std::string language;  // the flag's hover text
  std::string label;
  std::string detail;
  std::vector<SavesButton> buttons;  // right to left
};

struct BackupRowView {
  std::string id;
  std::string name;
  std::vector<SavesButton> buttons;  // right to left
};

// Everything the card shows, in drawing order.
struct SavesCardView {
  std::string title;
  std::optional<std::string> empty;  // "Aucune sauvegarde pour l'instant."
  bool body_disabled = false;
  std::vector<SaveRowView> rows;  // the automatic save first, when there is one
  std::vector<SavesButton> folder_buttons;  // "Copie de sécurité", "Ouvrir le dossier"
  std::string autosave_label;
  std::string autosave_hover;
  bool autosave = false;  // the switch's state
  std::optional<std::string> others_title;  // "Sauvegardes des autres versions (n)"
  std::string others_note;
  std::vector<OtherSaveRowView> others;
  std::optional<std::string> backups_title;  // "Copies de sécurité (n)"
  std::vector<BackupRowView> backups;
  std::optional<std::pair<bool, std::string>> status;
  std::optional<std::string> closing;  // while the game runs
};

// "Lieu 12 · <date>" in the interface language; the date may be empty.
std::string location_line(std::uint8_t lang, std::uint32_t location, std::string_view date);

SavesCardView saves_view(const SavesCardInputs& in);

// Draws the card body in the current layout; returns what was clicked.
std::optional<SavesAction> saves_card(const SavesCardView& v);

}  // namespace vxl
