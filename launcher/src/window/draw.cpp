#include "draw.h"

#include <imgui.h>

namespace vxl {

namespace {

// A pixel counts when its centre is inside the clip rectangle; a corner on
// the edge itself still draws nothing past it. The renderer's scissor box is
// made of whole pixels around the rectangle, hence the pixel of margin.
bool hidden(const ImVec2& a, const ImVec2& b, const ImVec2& c, const ImVec4& clip) {
  constexpr float m = 1.0f;
  return (a.x <= clip.x - m && b.x <= clip.x - m && c.x <= clip.x - m) ||
         (a.y <= clip.y - m && b.y <= clip.y - m && c.y <= clip.y - m) ||
         (a.x >= clip.z + m && b.x >= clip.z + m && c.x >= clip.z + m) ||
         (a.y >= clip.w + m && b.y >= clip.w + m && c.y >= clip.w + m);
}

}  // namespace

int drop_clipped_triangles(ImDrawData* data) {
  if (!data) return 0;
  int dropped = 0;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    ImDrawList* list = data->CmdLists[l];
    ImDrawIdx* idx = list->IdxBuffer.Data;
    const ImDrawVert* vtx = list->VtxBuffer.Data;
    const unsigned int vtx_count = unsigned(list->VtxBuffer.Size);
    unsigned int write = 0;
    // Commands own consecutive stretches of the index buffer in order, so
    // the kept indices move down in place.
    for (ImDrawCmd& cmd : list->CmdBuffer) {
      const unsigned int start = write;
      if (cmd.UserCallback) {
        cmd.IdxOffset = start;
        continue;
      }
      const unsigned int end = cmd.IdxOffset + cmd.ElemCount;
      for (unsigned int i = cmd.IdxOffset; i + 2 < end; i += 3) {
        const unsigned int ia = cmd.VtxOffset + idx[i], ib = cmd.VtxOffset + idx[i + 1], ic = cmd.VtxOffset + idx[i + 2];
        if (ia < vtx_count && ib < vtx_count && ic < vtx_count &&
            hidden(vtx[ia].pos, vtx[ib].pos, vtx[ic].pos, cmd.ClipRect)) {
          ++dropped;
          continue;
        }
        idx[write] = idx[i];
        idx[write + 1] = idx[i + 1];
        idx[write + 2] = idx[i + 2];
        write += 3;
      }
      cmd.IdxOffset = start;
      cmd.ElemCount = write - start;
    }
    data->TotalIdxCount -= list->IdxBuffer.Size - int(write);
    list->IdxBuffer.resize(int(write));
  }
  return dropped;
}

}  // namespace vxl
