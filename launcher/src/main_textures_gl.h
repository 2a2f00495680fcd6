// The window's textures in OpenGL.
#pragma once

#include <cstdint>
#include <memory>

#include "main_textures.h"

namespace vxl {

struct LauncherApp;

// Textures made and freed on the GUI thread, in the GL context current
// there: RGBA8, clamp to edge, no mipmaps, the filter asked for both ways.
// A picture wider or higher than the driver's largest texture gets none.
std::shared_ptr<TextureFactory> make_gl_texture_factory();

// How many textures the factory made and freed so far: a frame whose count
// differs from the last one's may show other pixels under a texture name
// the driver handed out again. 0 for another kind of factory.
std::uint64_t texture_changes(const TextureFactory* factory);

// Frees every texture the record holds (header pictures and shade, location
// and save caches, preview) while the GL context still exists, and makes any handle
// still held elsewhere forget its GL name instead of freeing it later.
// The location and thumbnail caches start empty again.
void release_window_textures(LauncherApp& app);

}  // namespace vxl
