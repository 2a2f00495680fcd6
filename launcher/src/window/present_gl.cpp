/*
 * Decides whether frames are drawn in place in the front buffer, and draws and presents them. The
 * constructor tries the front buffer and keeps in-place drawing only if the context accepts it.
 * draw() asks the DrawHistory which pixels changed, trims the draw data to that box, clears it and
 * renders it. show() then flushes or swaps. The window's context must be current for each call,
 * and draw() precedes show() in each frame.
 */
#include "present_gl.h"

#include <GL/glx.h>
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>

#include <string_view>

#include "draw.h"

namespace vxl {

namespace {

void clear_pixels(const ImVec4& clear, const PixelBox& box, int height, bool whole) {
  glDisable(GL_SCISSOR_TEST);
  if (!whole) {
    glEnable(GL_SCISSOR_TEST);
    // GL's scissor origin is the bottom-left corner, the box's the top-left: with height 600 and
    // y0=100, y1=150, the scissor starts at y=450 and is 50 high.
    glScissor(box.x0, height - box.y1, box.x1 - box.x0, box.y1 - box.y0);
  }
  glClearColor(clear.x, clear.y, clear.z, clear.w);
  glClear(GL_COLOR_BUFFER_BIT);
  // The scissor test is left off whatever the case.
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace

bool is_software_renderer(const char* renderer_name) {
  if (!renderer_name) return false;
  const std::string_view name(renderer_name);
  return name.starts_with("llvmpipe") || name.starts_with("softpipe") || name.find("Software Rasterizer") != name.npos;
}

bool draw_in_place_here() {
  return glXGetCurrentContext() != nullptr &&
         is_software_renderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

FramePresenter::FramePresenter(bool in_place) {
  if (!in_place) return;
  // Earlier errors are drained so the check below sees only glDrawBuffer's.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint before = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &before);
  glDrawBuffer(GL_FRONT);
  GLint now = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &now);
  // The buffer read back confirms the switch actually took.
  in_place_ = glGetError() == GL_NO_ERROR && (now == GL_FRONT || now == GL_FRONT_LEFT);
  glDrawBuffer(GLenum(before));
}

PixelBox FramePresenter::draw(ImDrawData* data, ImVec4 clear, bool pictures_changed) {
  const int width = int(data->DisplaySize.x * data->FramebufferScale.x);
  const int height = int(data->DisplaySize.y * data->FramebufferScale.y);
  const PixelBox whole{0, 0, width, height};
  // A window of no size, minimised say, draws nothing.
  if (width <= 0 || height <= 0) return {};
  PixelBox redraw = whole;
  if (in_place_) {
    const bool same_clear = clear.x == clear_.x && clear.y == clear_.y && clear.z == clear_.z && clear.w == clear_.w;
    clear_ = clear;
    // A new clear colour changes pixels the draw data alone would not show, like a changed
    // texture.
    redraw = history_.changed_pixels(*data, pictures_changed || !same_clear);
    // The flush copies the buffer to the window only when something was
    // drawn in it since the last one: one pixel drawn again, as it was,
    // has every frame shown whole (over a part of the window just
    // uncovered, say).
    if (redraw.empty()) redraw = {0, 0, 1, 1};
  }
  const bool all = redraw == whole;
  if (!all) clip_draw_data(data, redraw);
  drop_clipped_triangles(data);
  GLint buffer_before = 0;
  if (in_place_) {
    glGetIntegerv(GL_DRAW_BUFFER, &buffer_before);
    glDrawBuffer(GL_FRONT);
  }
  glViewport(0, 0, width, height);
  if (!redraw.empty()) {
    clear_pixels(clear, redraw, height, all);
    ImGui_ImplOpenGL3_RenderDrawData(data);
  }
  // The previous draw buffer is put back for whoever draws next.
  if (in_place_) glDrawBuffer(GLenum(buffer_before));
  return redraw;
}

void FramePresenter::show(SDL_Window* window) {
  if (in_place_)
    glFlush();
  else
    SDL_GL_SwapWindow(window);
}

}  // namespace vxl
