/*
 * Works out which framebuffer pixels a frame can change, by comparing its draw lists byte for byte
 * with copies kept from the frame before. DrawHistory::changed_pixels does the comparison, then
 * copies the new lists through remember for the next call. scissor_box turns a command's clip
 * rectangle into the pixel box the OpenGL back end would scissor, and clip_draw_data narrows every
 * command to a chosen box. PixelBox supplies union (joined) and intersection (cut).
 */
#include "draw_damage.h"

#include <algorithm>
#include <cstring>

namespace vxl {

namespace {

// Commands count as equal only when clip rectangle, texture, both offsets, element count and
// callback with its data all match. Fields not listed here are not compared.
bool same_command(const ImDrawCmd& a, const ImDrawCmd& b) {
  return a.ClipRect.x == b.ClipRect.x && a.ClipRect.y == b.ClipRect.y && a.ClipRect.z == b.ClipRect.z &&
         a.ClipRect.w == b.ClipRect.w && a.TextureId == b.TextureId && a.VtxOffset == b.VtxOffset &&
         a.IdxOffset == b.IdxOffset && a.ElemCount == b.ElemCount && a.UserCallback == b.UserCallback &&
         a.UserCallbackData == b.UserCallbackData;
}

template <typename T>
bool same_bytes(const T* a, std::size_t n, const std::vector<T>& b) {
  // Two empty buffers match without calling memcmp.
  return n == b.size() && (n == 0 || std::memcmp(a, b.data(), n * sizeof(T)) == 0);
}

template <typename T>
bool same_list(const ImVector<T>& a, const std::vector<T>& b) {
  return same_bytes(a.Data, std::size_t(a.Size), b);
}

bool same_commands(const ImVector<ImDrawCmd>& a, const std::vector<ImDrawCmd>& b) {
  if (std::size_t(a.Size) != b.size()) return false;
  for (int i = 0; i < a.Size; ++i)
    if (!same_command(a[i], b[std::size_t(i)])) return false;
  return true;
}

// A callback may change the render state for everything drawn after it; a
// list whose last callback puts the renderer's own state back leaves the
// lists after it as they were.
template <typename Commands>
bool leaves_state_alone(const Commands& commands) {
  const ImDrawCmd* last = nullptr;
  for (const ImDrawCmd& c : commands)
    if (c.UserCallback) last = &c;
  // A list with no callback counts as harmless.
  return !last || last->UserCallback == ImDrawCallback_ResetRenderState;
}

template <typename Commands>
PixelBox drawn_pixels(const Commands& commands, int w, int h) {
  PixelBox box;
  for (const ImDrawCmd& c : commands)
    if (!c.UserCallback && c.ElemCount > 0) box = box.joined(scissor_box(c.ClipRect, w, h));
  return box;
}

}  // namespace

// An empty box leaves the other unchanged. The result is the bounding box: {0,0,10,10} joined with
// {5,5,20,8} gives {0,0,20,10}.
PixelBox PixelBox::joined(const PixelBox& o) const {
  if (empty()) return o;
  if (o.empty()) return *this;
  return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelBox PixelBox::cut(const PixelBox& o) const {
  const PixelBox r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  // Disjoint boxes give the default empty box rather than inverted coordinates.
  return r.empty() ? PixelBox{} : r;
}

PixelBox scissor_box(const ImVec4& clip, int fb_width, int fb_height) {
  // The back end skips a command with an empty clip rectangle, else calls
  // glScissor((int)x, (int)(fb_height - w), (int)(z - x), (int)(w - y)).
  if (clip.z <= clip.x || clip.w <= clip.y) return {};
  // The steps flip GL's bottom-up rows back to top-down. With clip (10.5, 20, 110.5, 70) and
  // height 100: x 10, gl_y 30, width 100, height 50, giving the box {10, 20, 110, 70}.
  const int x = int(clip.x);
  const int gl_y = int(float(fb_height) - clip.w);
  const int width = int(clip.z - clip.x);
  const int height = int(clip.w - clip.y);
  const PixelBox box{x, fb_height - gl_y - height, x + width, fb_height - gl_y};
  return box.cut({0, 0, fb_width, fb_height});
}

PixelBox DrawHistory::changed_pixels(const ImDrawData& data, bool pictures_changed) {
  const int w = int(data.DisplaySize.x * data.FramebufferScale.x);
  const int h = int(data.DisplaySize.y * data.FramebufferScale.y);
  const PixelBox whole{0, 0, w, h};
  // scissor_box ignores display offset and scale. Clip rectangles can be compared as framebuffer
  // pixels only when there is neither.
  const bool plain = data.DisplayPos.x == 0.0f && data.DisplayPos.y == 0.0f && data.FramebufferScale.x == 1.0f &&
                     data.FramebufferScale.y == 1.0f;
  const bool comparable = known_ && plain && !pictures_changed && w == width_ && h == height_ &&
                          std::size_t(data.CmdListsCount) == lists_.size();
  PixelBox changed;
  if (!comparable) {
    changed = whole;
  } else {
    // The loop stops early once the whole framebuffer is already marked.
    for (int i = 0; i < data.CmdListsCount && changed != whole; ++i) {
      const ImDrawList& now = *data.CmdLists[i];
      const List& before = lists_[std::size_t(i)];
      if (same_commands(now.CmdBuffer, before.commands) && same_list(now.VtxBuffer, before.vertices) &&
          same_list(now.IdxBuffer, before.indices))
        continue;
      if (!leaves_state_alone(now.CmdBuffer) || !leaves_state_alone(before.commands)) {
        changed = whole;
        break;
      }
      // The list's old boxes are joined as well as its new ones, since pixels it drew before must
      // be drawn over.
      changed = changed.joined(drawn_pixels(now.CmdBuffer, w, h)).joined(drawn_pixels(before.commands, w, h));
    }
  }
  if (plain) {
    remember(data);
    width_ = w;
    height_ = h;
  } else {
    // With nothing remembered, the next frame counts as wholly changed.
    known_ = false;
  }
  return changed;
}

void DrawHistory::remember(const ImDrawData& data) {
  lists_.resize(std::size_t(data.CmdListsCount));
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& l = *data.CmdLists[i];
    List& kept = lists_[std::size_t(i)];
    kept.vertices.assign(l.VtxBuffer.begin(), l.VtxBuffer.end());
    kept.indices.assign(l.IdxBuffer.begin(), l.IdxBuffer.end());
    kept.commands.assign(l.CmdBuffer.begin(), l.CmdBuffer.end());
  }
  known_ = true;
}

void clip_draw_data(ImDrawData* data, const PixelBox& box) {
  const int w = int(data->DisplaySize.x * data->FramebufferScale.x);
  const int h = int(data->DisplaySize.y * data->FramebufferScale.y);
  for (int i = 0; i < data->CmdListsCount; ++i) {
    for (ImDrawCmd& c : data->CmdLists[i]->CmdBuffer) {
      if (c.UserCallback) continue;
      // Callbacks are left untouched. Other commands keep only the part of their scissor box
      // inside `box`.
      const PixelBox kept = scissor_box(c.ClipRect, w, h).cut(box);
      // Whole numbers: the back end's scissor box is then exactly `kept`;
      // an empty rectangle is skipped.
      c.ClipRect = kept.empty() ? ImVec4(0, 0, 0, 0)
                                : ImVec4(float(kept.x0), float(kept.y0), float(kept.x1), float(kept.y1));
    }
  }
}

}  // namespace vxl
