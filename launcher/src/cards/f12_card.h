// The F12-menu saves card: the saves the player made from the engine's F12
// menu, each with the picture of the moment, with starting the game on one,
// moving one to the bin after a confirmation, listing them all, opening
// their folder and reading them again. The card keeps no state: it returns
// the F12SaveAction clicked, which its caller carries out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "card_rows.h"
#include "card_actions.h"
#include "rows.h"
#include "textures.h"

namespace vxl {

// What the left column lends the card for one frame.
struct F12CardInputs {
  std::uint8_t lang = 0;
  std::span<const F12SaveRow> rows;  // the first six, or all when asked
  std::span<const std::optional<TextureRef>> thumbnails;  // one per row
  std::optional<std::filesystem::path> pending_delete;
  bool can_play = false;
  std::size_t total = 0;   // saves of the current version
  std::size_t listed = 0;  // rows handed in
  StatusLine status;
};

using F12Button = CardButton<F12SaveAction>;

struct F12RowView {
  std::string id;
  std::string date;
  std::string location;  // "Lieu 12"
  std::optional<TextureRef> thumbnail;
  std::vector<F12Button> buttons;  // right to left
};

struct F12CardView {
  std::string title;
  std::string hint;
  std::optional<std::string> empty;  // "Aucune partie pour l'instant."
  std::vector<F12RowView> rows;
  std::vector<F12Button> bottom;  // left to right
  ShownLine status;               // worded in the view's language
};

F12CardView f12_view(const F12CardInputs& in);

// Draws the card body in the current layout; returns what was clicked.
std::optional<F12SaveAction> f12_card(const F12CardView& v);

}  // namespace vxl
