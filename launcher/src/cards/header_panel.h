// The window's header: the slideshow of backdrops under its shade, the
// title (the logo, else its text) and subtitle, and the two choosers
// (language, interface scale). The panel keeps no state and changes
// nothing: what it shows, textures included, comes in its view, made by the
// app before the frame, and it returns the choice made, which its caller
// carries out.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "textures.h"
#include "pictures_part.h"

namespace vxl {

// The header's height, in points.
inline constexpr float kHeaderHeight = 220.0f;

namespace header_act {
struct Language { std::uint8_t lang = 0; };
struct Scale { std::uint32_t ui_scale = 0; };  // 0: follows the window
}  // namespace header_act
using HeaderAction = std::variant<header_act::Language, header_act::Scale>;

// One backdrop of the slideshow: its texture (none: not made) and the part
// of it shown, in texture coordinates.
struct HeaderBackdrop {
  const Texture* texture = nullptr;
  std::array<float, 4> rect{0.0f, 0.0f, 1.0f, 1.0f};
};

struct HeaderView {
  float width = 0.0f;
  std::uint8_t lang = 0;          // the interface language, also the chooser's value
  std::uint32_t ui_scale = 0;     // the interface-scale chooser's value
  float clock = 0.0f;             // seconds of header animation
  std::vector<HeaderBackdrop> backdrops;
  const Texture* logo = nullptr;  // none: the title is written
  // The shade as one texture of pixel rows, made for this header's rows;
  // none: painted as bands.
  const HeaderShadeTexture* shade = nullptr;
};

// Draws the header at the cursor, `view.width` wide; returns the choice made.
std::optional<HeaderAction> header_panel(const HeaderView& view);

// The header's shade over [a, b]: one quad over `shade` when it holds a
// texture, else its 32 bands.
void paint_header_shade(const HeaderShadeTexture* shade, ImDrawList* dl, ImVec2 a, ImVec2 b);
void paint_shade_bands(ImDrawList* dl, ImVec2 a, ImVec2 b);

}  // namespace vxl
