#define GL_GLEXT_PROTOTYPES 1
#include "main_present_gl.h"

#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>

#include <vector>

#include "main_draw.h"

namespace vxl {

namespace {

void clear_pixels(const ImVec4& clear, const PixelBox& box, int height, bool whole) {
  glDisable(GL_SCISSOR_TEST);
  if (!whole) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(box.x0, height - box.y1, box.x1 - box.x0, box.y1 - box.y0);
  }
  glClearColor(clear.x, clear.y, clear.z, clear.w);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// The parts of `whole` outside `box`: the rows above and below it, and the
// pieces left and right of it.
std::vector<PixelBox> outside(const PixelBox& whole, const PixelBox& box) {
  if (box.empty()) return {whole};
  std::vector<PixelBox> parts = {{whole.x0, whole.y0, whole.x1, box.y0},
                                 {whole.x0, box.y1, whole.x1, whole.y1},
                                 {whole.x0, box.y0, box.x0, box.y1},
                                 {box.x1, box.y0, whole.x1, box.y1}};
  std::erase_if(parts, [](const PixelBox& p) { return p.empty(); });
  return parts;
}

// Copies a box from the bound read framebuffer to the bound draw one.
void copy_box(const PixelBox& b, int height) {
  glBlitFramebuffer(b.x0, height - b.y1, b.x1, height - b.y0, b.x0, height - b.y1, b.x1, height - b.y0,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace

bool FramePresenter::ensure_target(int width, int height) {
  if (framebuffer_ && width == width_ && height == height_) return true;
  release();
  GLint draw_before = 0, read_before = 0, rb_before = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_before);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_before);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &rb_before);
  GLuint fb = 0, rb = 0;
  glGenFramebuffers(1, &fb);
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindRenderbuffer(GL_RENDERBUFFER, GLuint(rb_before));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_before));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_before));
  framebuffer_ = fb;
  colour_ = rb;
  if (!complete) {
    release();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void FramePresenter::release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_) glDeleteRenderbuffers(1, &colour_);
  framebuffer_ = colour_ = 0;
  width_ = height_ = 0;
  history_.forget();
}

PixelBox FramePresenter::present(ImDrawData* data, ImVec4 clear, bool pictures_changed) {
  const int width = int(data->DisplaySize.x * data->FramebufferScale.x);
  const int height = int(data->DisplaySize.y * data->FramebufferScale.y);
  const PixelBox whole{0, 0, width, height};
  if (width <= 0 || height <= 0) return {};
  if (!ensure_target(width, height)) {
    // No offscreen picture: the whole frame, straight to the back buffer.
    drop_clipped_triangles(data);
    glViewport(0, 0, width, height);
    clear_pixels(clear, whole, height, true);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    return whole;
  }
  const bool same_clear = clear.x == clear_.x && clear.y == clear_.y && clear.z == clear_.z && clear.w == clear_.w;
  clear_ = clear;
  PixelBox redraw = history_.changed_pixels(*data, pictures_changed || !same_clear);
  // A large part costs about as much as the whole.
  if (redraw.area() * 2 > whole.area()) redraw = whole;
  const bool all = redraw == whole;
  if (!all) clip_draw_data(data, redraw);
  drop_clipped_triangles(data);

  // Everything is drawn into the back buffer, as it would be without the
  // kept picture (blending into another format could round differently);
  // the kept picture only gives back the pixels that did not change.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  for (const PixelBox& b : outside(whole, redraw)) copy_box(b, height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  if (!redraw.empty()) {
    clear_pixels(clear, redraw, height, all);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    copy_box(redraw, height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  return redraw;
}

}  // namespace vxl
