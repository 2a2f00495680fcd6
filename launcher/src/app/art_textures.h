// The game's pictures as textures of the window: location pictures and F12
// save thumbnails with their caches, the header backdrops and logo, and the
// HD replacements that mods put in their `hd` folders.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "art.h"
#include "textures.h"
#include "mods.h"
#include "mods_replacement.h"

namespace vxl {

struct F12Part;
struct PicturesPart;
struct SetupPart;

// The seven header slideshow pictures, in slideshow order.
inline constexpr std::array<std::string_view, 7> HEADER_BACKDROPS = {"LOC01", "LOC20", "LOC10", "LOC50",
                                                                     "LOC24", "LOC40A", "LOC43"};

// The location picture as texture "loc<n>", read once per game folder: a
// failed load is remembered and not tried again. None without a factory.
std::optional<TextureRef> loc_texture(PicturesPart& pictures, std::uint32_t location);

// The picture stored in an F12-menu save, as texture "partie:<path>", read
// once while its cache entry lives.
std::optional<TextureRef> save_thumbnail(F12Part& f12, const PicturesPart& pictures,
                                         const std::filesystem::path& save);

// "backdrop<i>" for each image in order. A picture the factory refuses gets
// an empty handle, so index i still names the same picture.
std::vector<TextureRef> backdrop_textures(TextureFactory* factory, const std::vector<RgbaImage>& images,
                                          TextureFilter filter);

// "hd<i>" for each present image, an absent handle for an absent one.
std::vector<std::optional<TextureRef>> hd_backdrop_textures(TextureFactory* factory,
                                                            const std::vector<std::optional<RgbaImage>>& images);

// The header is at most a screen wide (a 4K screen's 3840 pixels) and draws
// an HD picture across its whole width; 1680 rows are what a 16:10 picture
// of that width keeps after the cut. HD pictures are kept within this.
inline constexpr std::size_t kHdBackdropMaxWidth = 3840;
inline constexpr std::size_t kHdBackdropMaxHeight = 1680;

// The HD replacement of each picture name (its top 140/200 rows, shrunk to
// fit the bound above), none when `hd` is off, no mod has one or it does
// not decode. Slow for large pictures: the header calls it on a worker.
// `stop`, when given, is asked before each picture; once it answers true
// the remaining entries stay absent.
std::vector<std::optional<RgbaImage>> hd_replacement_pictures(const std::vector<std::string>& names, bool hd,
                                                              const std::vector<ModInfo>& mods,
                                                              const std::vector<std::string>& disabled,
                                                              std::string_view code,
                                                              const std::function<bool()>& stop = {});

// Shows these HD pictures, made for `key`, in the header (one per backdrop,
// same index).
void show_hd_backdrops(PicturesPart& pictures, std::string key, std::vector<std::optional<RgbaImage>> images);

// Called on each requirements report: the HD lists are rebuilt on the next
// frame, and when the report names another game folder than the pictures
// were loaded from, `art` starts afresh with that folder's backdrops, their
// content rectangles and textures, and the title logo.
void load_header_pictures(PicturesPart& pictures, const SetupPart& setup);

}  // namespace vxl
