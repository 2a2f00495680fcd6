// Pictures on the screen: every game picture the window shows becomes a named
// texture of the GUI toolkit through this interface, so the cache rules are
// tested with a fake that only counts uploads and releases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "art.h"

namespace vxl {

enum class TextureFilter : std::uint8_t { Linear, Nearest };

// One uploaded picture. `id` is what the GUI toolkit draws with (a GL name
// cast through intptr_t for the real window).
struct Texture {
  void* id = nullptr;
  std::size_t width = 0;
  std::size_t height = 0;
  std::string name;
};

// Shared handle: the texture is released when its last copy goes.
using TextureRef = std::shared_ptr<const Texture>;

// Makes textures on the GUI thread. Clamp to edge, no mipmaps; linear or
// nearest filtering as asked.
class TextureFactory {
 public:
  virtual ~TextureFactory() = default;
  // None when the picture cannot become a texture (empty, too large).
  virtual TextureRef create(const std::string& name, const RgbaImage& image, TextureFilter filter) = 0;
};

}  // namespace vxl
