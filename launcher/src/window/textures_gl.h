// The window's textures in OpenGL.
#pragma once

#include <cstdint>
#include <memory>

#include "textures.h"

namespace vxl {

// Textures made and freed on the GUI thread, in the GL context current
// there: RGBA8, clamp to edge, no mipmaps, the filter asked for both ways.
// A picture wider or higher than the driver's largest texture gets none.
std::shared_ptr<TextureFactory> make_gl_texture_factory();

// How many textures the factory made and freed so far: a frame whose count
// differs from the last one's may show other pixels under a texture name
// the driver handed out again. 0 for another kind of factory.
std::uint64_t texture_changes(const TextureFactory* factory);

// Makes every handle of a GL factory forget its GL name instead of freeing
// it later (the context is about to end). Nothing for another kind of factory.
void close_gl_textures(TextureFactory* factory);


}  // namespace vxl
