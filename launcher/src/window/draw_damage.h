// Which pixels a frame can change from the one before. While only the
// header's slideshow moves, every other panel hands the renderer exactly the
// same commands as the frame before; only the lists that differ need their
// pixels drawn again.
#pragma once

#include <imgui.h>

#include <vector>

namespace vxl {

// Framebuffer pixels [x0, x1) x [y0, y1), rows counted from the top.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long long area() const { return empty() ? 0 : (long long)(x1 - x0) * (y1 - y0); }
  PixelBox joined(const PixelBox& o) const;
  PixelBox cut(const PixelBox& o) const;
  bool operator==(const PixelBox&) const = default;
};

// The pixels the renderer lets a draw command touch: its clip rectangle
// made into a scissor box as the toolkit's OpenGL back end makes it, within
// the framebuffer.
PixelBox scissor_box(const ImVec4& clip, int fb_width, int fb_height);

// The commands of the frame drawn last, kept to compare the next one with.
class DrawHistory {
 public:
  // The pixels where `data` can differ from the frame remembered last: the
  // scissor boxes of every list that changed, before and after. The whole
  // framebuffer when that cannot be told: nothing remembered, another
  // size, a display offset or scale, lists added or removed, a changed
  // list that leaves a render state of its own to the lists after it, or
  // `pictures_changed` (a texture may hold other pixels under an old
  // name). Empty when nothing changed. Then remembers `data`.
  PixelBox changed_pixels(const ImDrawData& data, bool pictures_changed);
  void forget() { known_ = false; }

 private:
  struct List {
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices;
    std::vector<ImDrawCmd> commands;
  };
  void remember(const ImDrawData& data);
  std::vector<List> lists_;
  int width_ = 0, height_ = 0;
  bool known_ = false;
};

// Limits every draw command of `data` to `box` (framebuffer pixels of a
// frame without display offset or scale), so the renderer touches exactly
// the pixels of the box it would have touched drawing the whole frame.
void clip_draw_data(ImDrawData* data, const PixelBox& box);

}  // namespace vxl
