// The OpenGL texture factory in a real context (software OpenGL under a
// private Xvfb): the texture's options, the size limit and the release.
#include "loop.h"
#include "textures_gl.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "app.h"
#include "scratch_files.h"
#include "xvfb_window.h"

// The GL driver keeps allocations until the process ends.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {
using namespace vxl;

GLuint gl_name(const TextureRef& t) { return GLuint(reinterpret_cast<std::intptr_t>(t->id)); }

GLint tex_param(const TextureRef& t, GLenum which) {
  GLint v = -1;
  glBindTexture(GL_TEXTURE_2D, gl_name(t));
  glGetTexParameteriv(GL_TEXTURE_2D, which, &v);
  glBindTexture(GL_TEXTURE_2D, 0);
  return v;
}

RgbaImage image(std::size_t w, std::size_t h) { return {std::vector<std::uint8_t>(w * h * 4, 200), w, h}; }

TEST(GlTextures, OptionsSizeLimitAndRelease) {
  vxl_test::Xvfb x(vxl_test::scratch_dir("textures_gl", "xvfb"));
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* win = SDL_CreateWindow("t", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_TRUE(win) << SDL_GetError();
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  ASSERT_TRUE(ctx) << SDL_GetError();
  {
    auto factory = make_gl_texture_factory();
    const TextureRef linear = factory->create("loc3", image(320, 140), TextureFilter::Linear);
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->name, "loc3");
    EXPECT_EQ(linear->width, 320u);
    EXPECT_EQ(linear->height, 140u);
    // Without mipmaps the minifying filter must not be a mipmap one.
    EXPECT_EQ(tex_param(linear, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(tex_param(linear, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(tex_param(linear, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(tex_param(linear, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    GLint w = 0;
    glBindTexture(GL_TEXTURE_2D, gl_name(linear));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(w, 320);

    TextureRef nearest = factory->create("preview", image(9, 9), TextureFilter::Nearest);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(tex_param(nearest, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(tex_param(nearest, GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    ASSERT_GT(max_size, 0);
    EXPECT_FALSE(factory->create("wide", image(std::size_t(max_size) + 1, 1), TextureFilter::Linear));
    EXPECT_FALSE(factory->create("empty", RgbaImage{}, TextureFilter::Linear));
    EXPECT_FALSE(factory->create("short", RgbaImage{std::vector<std::uint8_t>(3), 1, 1}, TextureFilter::Linear));

    // The last handle frees the GL name.
    const GLuint name = gl_name(nearest);
    EXPECT_TRUE(glIsTexture(name));
    nearest.reset();
    EXPECT_FALSE(glIsTexture(name));

    // Released with the window: the record's textures go while the context
    // lives, and a handle kept elsewhere no longer touches GL afterwards.
    LauncherApp app;
    app.pictures.textures = factory;
    app.pictures.art.game_dir = "/games/vexwold";
    app.pictures.art.loc_cache[3] = linear;
    app.f12.thumbnails["partie-1.sav"] = factory->create("partie:1", image(4, 4), TextureFilter::Linear);
    const GLuint thumb = gl_name(*app.f12.thumbnails["partie-1.sav"]);
    release_window_textures(app.pictures, app.f12);
    EXPECT_FALSE(glIsTexture(thumb));
    EXPECT_TRUE(app.pictures.art.loc_cache.empty());
    EXPECT_TRUE(app.f12.thumbnails.empty());
    EXPECT_EQ(app.pictures.art.game_dir, std::filesystem::path("/games/vexwold"));
    EXPECT_FALSE(factory->create("late", image(2, 2), TextureFilter::Linear));
    EXPECT_TRUE(glIsTexture(gl_name(linear)));  // still held here: left to the context's end
  }
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(win);
  SDL_Quit();
}

}  // namespace
