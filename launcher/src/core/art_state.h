// The header pictures of the window and the location-picture cache: what the
// window drew from the game folder the last requirements report named.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "art.h"
#include "textures.h"

namespace vxl {

struct ArtState {
  std::optional<TextureRef> logo;
  // The header backdrops that loaded, index i of every list speaking of the
  // same picture.
  std::vector<std::string> backdrop_names;
  std::vector<RgbaImage> backdrop_images;
  std::vector<std::array<float, 4>> backdrop_rects;  // content rectangles
  std::vector<TextureRef> backdrop_textures;
  std::vector<std::optional<RgbaImage>> hd_images;
  std::vector<std::optional<TextureRef>> hd_textures;
  // The key the HD lists were last asked for; the pictures come from the
  // header's decoder, and those posted for an older request or another key
  // are dropped.
  std::string header_hd_key;
  // The key the HD pictures shown were made for (the last one asked for
  // once they are posted).
  std::string hd_images_key;
  std::optional<std::filesystem::path> game_dir;
  // Location number -> texture; an absent handle records a failed load.
  std::map<std::uint32_t, std::optional<TextureRef>> loc_cache;
};

inline ArtState default_art_state() { return ArtState{}; }

}  // namespace vxl
