// The pictures part of the window's record: the header's pictures and
// clock, the preview card's textures, and the factory that makes textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "art_worker.h"
#include "art_state.h"
#include "textures.h"
#include "settings_game.h"

namespace vxl {

// Everything the "preview" texture was rendered from. Besides the settings
// and the size it names the picture itself (the game folder, and which HD
// pictures were loaded when one is shown), so a new game folder or a new
// HD pack at the same picture index renders again.
struct PreviewKey {
  std::size_t index = 0;
  DisplayFilter filter = DisplayFilter::Nearest;
  std::uint32_t width = 0;  // pixels
  std::uint32_t height = 0;
  bool aspect_43 = false;
  bool hd = false;
  bool zoom = false;
  bool compare = false;
  std::optional<std::filesystem::path> game_dir;
  std::string hd_source;  // empty unless `hd`

  bool operator==(const PreviewKey&) const = default;
};

// The preview card's textures, divider and render key, kept for the life of
// the window.
struct PreviewState {
  std::optional<TextureRef> preview;   // "preview"
  std::optional<TextureRef> original;  // "preview_orig", compare mode only
  float divider = 0.0f;                // -0.5 .. 0.5, 0 the middle
  std::optional<PreviewKey> key;       // none until the first render
  std::size_t renders = 0;
  // Textures replaced by a choice after the frame that draws them was laid
  // out, kept until that frame is on the screen.
  std::vector<TextureRef> superseded;
};

// The header's shade made into a texture of pixel rows, for the header rows
// it was made for; an absent handle records a failed make.
struct HeaderShadeTexture {
  std::optional<TextureRef> texture;
  float top = 0.0f, bottom = 0.0f;
  int first_row = 0, rows = 0;  // the pixel rows the texture covers
};

struct PicturesPart {
  ArtState art;
  PreviewState preview;
  std::optional<HeaderShadeTexture> header_shade;
  float header_clock = 0.0f;  // seconds of header animation
  // Decodes the header's HD pictures for the newest request only.
  LatestOnlyWorker hd_decoder;
  // Makes the textures of the pictures; none: pictures are not shown.
  std::shared_ptr<TextureFactory> textures;
};

}  // namespace vxl
