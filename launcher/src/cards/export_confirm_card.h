// The picture-export confirmation: a card of its own, drawn by the page over
// the whole window while the player has not answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "card_actions.h"

namespace vxl {

// The window's texts.
struct ExportConfirmView {
  std::string heading, intro, pictures, sprites, folder_note, start, cancel;
};
ExportConfirmView export_confirm_view(std::uint8_t lang, const std::string& game_code);

// Draws the export confirmation over the whole window for one frame: a
// dimmed layer that takes every click outside the box (a cancel), and the
// box (460 points of text) with its buttons.
std::optional<ExportConfirmAction> export_confirm_card(const ExportConfirmView& v);

}  // namespace vxl
