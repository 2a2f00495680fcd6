// The preview card: a game location picture as the engine would show it
// through the chosen display filter (or the matching part of its HD
// replacement), with a compare mode that puts the unfiltered original left
// of a draggable divider. The rules are apart from the drawing so tables
// test them; the app renders the pictures before the frame (when their key
// changes) and the painter only lays out and paints them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "art.h"
#include "textures.h"
#include "pictures_part.h"
#include "settings_game.h"

namespace vxl {

// The area's height for a width: round(w / 1.9).
float preview_area_height(float width);
// Points to whole pixels (truncated).
std::uint32_t preview_pixels(float points, float pixels_per_point);
// The picture shown at clock `t` seconds among `n`: a new one every 7
// seconds, the middle one at 0.
std::size_t preview_picture_index(double t, std::size_t n);
// The HD replacement is shown when mods, the HD pack and its backdrops are
// on, the filter is not CRT (the engine's CRT never uses it) and the
// picture has one.
bool preview_hd_shown(const GameSettings& s, bool has_hd);
// Mods, the HD pack and its backdrops all on.
bool preview_hd_wanted(const GameSettings& s);
// The same rule from those switches taken together.
bool preview_hd_shown(bool hd_wanted, DisplayFilter filter, bool has_hd);

// The part of the picture (pw x ph) shown in W x H pixels: scale 4 when
// zoomed, else the whole picture fits; 4:3 makes pixels 1.2 times as high.
struct PreviewCrop {
  float scale = 1.0f;
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PreviewCrop&) const = default;
};
PreviewCrop preview_crop(std::size_t pw, std::size_t ph, std::uint32_t W, std::uint32_t H, bool aspect_43, bool zoom);

// The divider offset for a pointer at `x` over an area from `left`, `width` wide.
float preview_divider(float x, float left, float width);

// The name of a filter as the radio buttons show it.
std::string preview_filter_name(DisplayFilter f, std::uint8_t lang);

struct PreviewBadge {
  std::string text;
  bool right = false;  // anchored at the top right, right-aligned
  bool dark = false;   // (20, 20, 20) with white text; else yellow with black text
  bool operator==(const PreviewBadge&) const = default;
};
std::vector<PreviewBadge> preview_badges(bool compare, bool hd, DisplayFilter f, std::uint8_t lang);

// ---- The card ------------------------------------------------------------------

// What the controls row chooses: the game's filter and 4:3, the card's zoom
// and compare mode.
struct PreviewChoices {
  DisplayFilter filter = DisplayFilter::Nearest;
  bool aspect_43 = false;
  bool zoom = false;
  bool compare = false;
  bool operator==(const PreviewChoices&) const = default;
};

namespace preview_act {
struct Choose { PreviewChoices choices; };
struct MoveDivider { float divider = 0.0f; };
}  // namespace preview_act
using PreviewAction = std::variant<preview_act::Choose, preview_act::MoveDivider>;

struct PreviewCardInputs {
  std::uint8_t lang = 0;
  bool game_running = false;
  PreviewChoices choices;
  bool hd_wanted = false;  // mods, the HD pack and its backdrops on
  float divider = 0.0f;
  double time = 0.0;       // seconds, for the slideshow
  const std::vector<RgbaImage>* pictures = nullptr;
  const std::vector<std::optional<RgbaImage>>* hd_pictures = nullptr;
  std::string_view hd_source;  // which HD pictures were loaded
  std::optional<std::filesystem::path> game_dir;
};

struct PreviewView {
  std::uint8_t lang = 0;
  bool filters_enabled = true;  // the game's own settings are inert while it runs
  PreviewChoices choices;
  bool hd_wanted = false;
  float divider = 0.0f;
  std::optional<std::size_t> index;  // none without pictures
  const RgbaImage* picture = nullptr;
  const RgbaImage* hd_picture = nullptr;
  std::string_view hd_source;
  std::optional<std::filesystem::path> game_dir;
  // Made by the app before the card is painted (prepare_preview): the
  // area's pictures and whether it shows the HD replacement.
  std::optional<TextureRef> preview;   // "preview"
  std::optional<TextureRef> original;  // "preview_orig", compare mode only
  bool hd = false;
};
PreviewView preview_view(const PreviewCardInputs& in);

// The key of the area's pictures for the view's choices and picture at
// `width` x `height` pixels; none without a picture.
std::optional<PreviewKey> preview_key(const PreviewView& v, std::uint32_t width, std::uint32_t height);

// The area's size in pixels for its width in points: the height follows
// preview_area_height, and a scale of 0 or less counts as 1.
std::pair<std::uint32_t, std::uint32_t> preview_area_pixels(float width, float scale_x, float scale_y);

// The controls row and the picture, inside a card frame; paints the
// textures the view carries. Returns the changed choices, or the divider
// where it was dragged.
std::optional<PreviewAction> preview_card(const PreviewView& v);

}  // namespace vxl
