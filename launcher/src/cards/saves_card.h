// The saves card: the engine's own saves of the recognised version (the
// automatic save and the numbered ones, each with its location picture),
// the other versions' saves, the backups, the automatic-save switch and the
// result line of the last operation. The card keeps no state and changes
// nothing: it returns the SavesAction clicked (the switch's too), which its
// caller carries out. Its rows are the widget kit's (card_rows.h).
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

#include "card_rows.h"
#include "card_actions.h"
#include "card_widgets.h"
#include "rows.h"
#include "textures.h"
#include "saves.h"

namespace vxl {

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
  StatusLine status;
  // Another launcher held a saves folder at the last listing: the lists
  // shown are the last read.
  bool folder_busy = false;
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
  std::optional<std::string> busy;   // the folder in use by another launcher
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
  ShownLine status;                    // worded in the view's language
  std::optional<std::string> closing;  // while the game runs
};

// "Lieu 12 · <date>" in the interface language; the date may be empty.
std::string location_line(std::uint8_t lang, std::uint32_t location, std::string_view date);

SavesCardView saves_view(const SavesCardInputs& in);

// Draws the card body in the current layout; returns what was clicked.
std::optional<SavesAction> saves_card(const SavesCardView& v);

}  // namespace vxl
