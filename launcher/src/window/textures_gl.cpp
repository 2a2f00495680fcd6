#include "textures_gl.h"

#include <SDL_opengl.h>

#include <cstdint>
#include <thread>


namespace vxl {
namespace {

// Shared by the factory and every texture it made: once the context is
// closed, a texture dropped later has nothing left to free.
struct GlContextState {
  bool open = true;
  std::thread::id gui_thread = std::this_thread::get_id();
  std::uint64_t changes = 0;  // textures made and freed so far
};

class GlTextureFactory final : public TextureFactory {
 public:
  TextureRef create(const std::string& name, const RgbaImage& image, TextureFilter filter) override {
    if (!state_->open || image.width == 0 || image.height == 0) return nullptr;
    if (image.pixels.size() != image.width * image.height * 4) return nullptr;
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (max_size <= 0 || image.width > std::size_t(max_size) || image.height > std::size_t(max_size)) return nullptr;
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return nullptr;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, id);
    const GLint gl_filter = filter == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    // The minifying filter defaults to a mipmap one, which would leave a
    // texture without mipmaps incomplete (drawn black): always set it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.pixels.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    ++state_->changes;
    auto* tex = new Texture{reinterpret_cast<void*>(std::intptr_t(id)), image.width, image.height, name};
    return TextureRef(tex, [state = state_](const Texture* t) {
      // GL calls belong to the thread of the context; elsewhere, or after
      // the context closed, the name is left to the driver.
      if (state->open && std::this_thread::get_id() == state->gui_thread) {
        const GLuint gl_id = GLuint(reinterpret_cast<std::intptr_t>(t->id));
        glDeleteTextures(1, &gl_id);
        ++state->changes;  // the name may come back for another picture
      }
      delete t;
    });
  }

  void close() { state_->open = false; }
  std::uint64_t changes() const { return state_->changes; }

 private:
  std::shared_ptr<GlContextState> state_ = std::make_shared<GlContextState>();
};

}  // namespace

std::shared_ptr<TextureFactory> make_gl_texture_factory() { return std::make_shared<GlTextureFactory>(); }

std::uint64_t texture_changes(const TextureFactory* factory) {
  if (const auto* gl = dynamic_cast<const GlTextureFactory*>(factory)) return gl->changes();
  return 0;
}

void close_gl_textures(TextureFactory* factory) {
  if (auto* gl = dynamic_cast<GlTextureFactory*>(factory)) gl->close();
}

}  // namespace vxl
