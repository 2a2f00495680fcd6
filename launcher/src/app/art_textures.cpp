/*
 * Turns the game's pictures into window textures and keeps them in caches, so each picture is
 * decoded at most once while its cache entry lives. loc_texture and save_thumbnail look in their
 * cache first, then decode through the art helpers and ask the part's TextureFactory; a failed
 * decode is stored as an absent entry and not retried. load_header_pictures replaces the whole art
 * state, location cache included, when the report's game folder changes, and rebuilds the
 * backdrops and logo. hd_replacement_pictures only decodes, with no factory, and show_hd_backdrops
 * turns its images into textures.
 */
#include "art_textures.h"

#include <algorithm>
#include <system_error>

#include "art_png.h"
#include "f12_part.h"
#include "pictures_part.h"
#include "saves_f12.h"
#include "setup_part.h"

namespace vxl {
namespace fs = std::filesystem;

std::optional<TextureRef> loc_texture(PicturesPart& pictures, std::uint32_t location) {
  auto& cache = pictures.art.loc_cache;
  // A hit returns at once, and that includes an absent entry left by an earlier failed load.
  if (auto it = cache.find(location); it != cache.end()) return it->second;
  // Without a factory nothing can be shown; nothing is read or remembered.
  if (!pictures.textures) return std::nullopt;
  std::optional<TextureRef> tex;
  // Without a game folder the absent entry is cached as well; a new folder brings a fresh `art`
  // and so an empty cache.
  if (pictures.art.game_dir) {
    if (auto img = load_loc_picture(*pictures.art.game_dir, location)) {
      if (auto t = pictures.textures->create("loc" + std::to_string(location), *img, TextureFilter::Linear))
        tex = t;
    }
  }
  cache.emplace(location, tex);
  return tex;
}

std::optional<TextureRef> save_thumbnail(F12Part& f12, const PicturesPart& pictures, const fs::path& save) {
  // The path string is both the cache key and part of the texture name; the F12 Delete action
  // erases this same key.
  const std::string key = save.string();
  if (auto it = f12.thumbnails.find(key); it != f12.thumbnails.end()) return it->second;
  // Nothing is cached here, so the picture is tried again once a factory exists.
  if (!pictures.textures) return std::nullopt;
  std::optional<TextureRef> tex;
  if (auto img = save_thumbnail_rgba(save)) {
    if (auto t = pictures.textures->create("partie:" + key, *img, TextureFilter::Linear)) tex = t;
  }
  f12.thumbnails.emplace(key, tex);
  return tex;
}

std::vector<TextureRef> backdrop_textures(TextureFactory* factory, const std::vector<RgbaImage>& images,
                                          TextureFilter filter) {
  // Sized to the images even without a factory, so index i lines up with the backdrop names and
  // rectangles.
  std::vector<TextureRef> out(images.size());
  if (!factory) return out;
  for (std::size_t i = 0; i < images.size(); ++i)
    out[i] = factory->create("backdrop" + std::to_string(i), images[i], filter);
  return out;
}

std::vector<std::optional<TextureRef>> hd_backdrop_textures(TextureFactory* factory,
                                                            const std::vector<std::optional<RgbaImage>>& images) {
  std::vector<std::optional<TextureRef>> out(images.size());
  if (!factory) return out;
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (!images[i]) continue;
    if (auto t = factory->create("hd" + std::to_string(i), *images[i], TextureFilter::Linear)) out[i] = t;
  }
  return out;
}

std::vector<std::optional<RgbaImage>> hd_replacement_pictures(const std::vector<std::string>& names, bool hd,
                                                              const std::vector<ModInfo>& mods,
                                                              const std::vector<std::string>& disabled,
                                                              std::string_view code,
                                                              const std::function<bool()>& stop) {
  std::vector<std::optional<RgbaImage>> out(names.size());
  // All entries absent, but still one per name, so indices match the backdrops.
  if (!hd) return out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (stop && stop()) break;
    const auto path = find_hd_replacement(mods, disabled, code, names[i]);
    if (!path) continue;
    auto img = decode_png_file(*path);
    if (!img) continue;
    // The game shows 140 of its 200 rows; the HD picture keeps the same share.
    // A picture left without rows is no picture.
    img->height = img->height * 140 / 200;
    if (img->height == 0) continue;
    // Truncating the pixel buffer drops the rows below the cut, at 4 bytes per pixel.
    img->pixels.resize(img->width * img->height * 4);
    out[i] = shrink_to_fit(std::move(*img), kHdBackdropMaxWidth, kHdBackdropMaxHeight);
  }
  return out;
}

void show_hd_backdrops(PicturesPart& pictures, std::string key,
                       std::vector<std::optional<RgbaImage>> images) {
  pictures.art.hd_images_key = std::move(key);
  pictures.art.hd_images = std::move(images);
  // Textures are made from the stored images, one slot per image, so an absent image leaves an
  // absent texture at the same index.
  pictures.art.hd_textures = hd_backdrop_textures(pictures.textures.get(), pictures.art.hd_images);
}

void load_header_pictures(PicturesPart& pictures, const SetupPart& setup) {
  // A new report may come with other mods or versions: the header rebuilds
  // its HD pictures on its next frame.
  pictures.art.header_hd_key.clear();
  const auto& dir = setup.report.game_dir;
  // Same folder (or both absent): the loaded backdrops and caches are kept.
  if (dir == pictures.art.game_dir) return;
  // Starts from empty lists and caches, so the new folder's pictures are all read afresh.
  pictures.art = default_art_state();
  pictures.art.game_dir = dir;
  if (!dir) return;
  ArtState& art = pictures.art;
  // A backdrop that fails to load is skipped; names, rectangles, images and textures stay parallel
  // to each other, not to HEADER_BACKDROPS.
  for (const auto name : HEADER_BACKDROPS) {
    auto b = load_pcx_rgba(*dir, std::string(name));
    if (!b) continue;
    art.backdrop_names.push_back(std::move(b->name));
    art.backdrop_rects.push_back(content_rect(b->image));
    art.backdrop_images.push_back(std::move(b->image));
  }
  art.backdrop_textures =
      backdrop_textures(pictures.textures.get(), art.backdrop_images, TextureFilter::Linear);
  // The logo is only decoded when a factory can make its texture.
  if (!pictures.textures) return;
  if (auto logo = decode_title_flc(*dir)) {
    if (auto t = pictures.textures->create("logo", *logo, TextureFilter::Linear)) art.logo = t;
  }
}

}  // namespace vxl
