// How a frame reaches the window's back buffer in OpenGL. The window keeps
// a copy of its last picture in an offscreen framebuffer: when only part of
// the frame changed (the header's slideshow, 25 times a second, while
// nothing else moves), the unchanged pixels are copied back from it and only
// that part is drawn again. A software renderer then shades a fraction of
// the pixels it would otherwise, and the picture is the same.
#pragma once

#include <imgui.h>

#include "main_draw_damage.h"

namespace vxl {

class FramePresenter {
 public:
  FramePresenter() = default;
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;
  ~FramePresenter() { release(); }

  // Draws the frame's data over `clear` and leaves the picture in the
  // default framebuffer's back buffer, the frame's triangles hidden by their
  // clip rectangle trimmed. `pictures_changed`: a texture was made, changed
  // or freed since the last frame, so its name may now show other pixels.
  // Returns the pixels drawn again (the whole frame when nothing could be
  // kept).
  PixelBox present(ImDrawData* data, ImVec4 clear, bool pictures_changed);

  // Frees the GL objects; the context must still be current.
  void release();

 private:
  bool ensure_target(int width, int height);
  unsigned framebuffer_ = 0, colour_ = 0;
  int width_ = 0, height_ = 0;
  ImVec4 clear_{-1, -1, -1, -1};
  DrawHistory history_;
};

}  // namespace vxl
