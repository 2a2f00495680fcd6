// How a frame reaches the window in OpenGL. With a software renderer, every
// pixel shaded costs the processor: there the window keeps its picture in
// the front buffer and draws again only the part of the frame that changed
// (the header's slideshow, 25 times a second, while nothing else moves).
// Mesa's software renderer keeps that buffer in the program's own memory
// and copies it whole to the window at each flush, so the picture on screen
// is the same as when every frame is drawn whole. Other renderers draw each
// frame whole into the back buffer and swap, as before.
#pragma once

#include <imgui.h>

#include "draw_damage.h"

struct SDL_Window;

namespace vxl {

// The GL renderer's name is one of the software rasterisers'.
bool is_software_renderer(const char* renderer_name);

// Whether the window should draw in place: its current context is GLX's (on
// X11, where Mesa's software renderer keeps the front buffer in the
// program's memory; an EGL surface on Wayland has no such buffer) and its
// renderer is a software one.
bool draw_in_place_here();

class FramePresenter {
 public:
  // `in_place`: draw in the front buffer, only what changed (asked for
  // software renderers; falls back to whole frames if the context refuses
  // to draw there). Needs the window's context current.
  explicit FramePresenter(bool in_place);

  // Draws the frame's data over `clear`, its triangles hidden by their clip
  // rectangle trimmed. `pictures_changed`: a texture was made, changed or
  // freed since the last frame, so its name may now show other pixels.
  // Returns the pixels drawn again.
  PixelBox draw(ImDrawData* data, ImVec4 clear, bool pictures_changed);

  // Puts the frame on the window: a flush in place, else a swap.
  void show(SDL_Window* window);

  bool in_place() const { return in_place_; }

 private:
  bool in_place_ = false;
  ImVec4 clear_{-1, -1, -1, -1};
  DrawHistory history_;
};

}  // namespace vxl
