// What the window hands to the renderer each frame, trimmed of work that
// shows nothing.
#pragma once

struct ImDrawData;

namespace vxl {

// Removes from each draw command the triangles that lie wholly outside its
// clip rectangle (every corner beyond the same edge). The toolkit emits
// them for content scrolled out of view; a software renderer would set each
// one up for nothing. Commands keep their order, callbacks and texture; the
// pixels drawn do not change. Returns the number of triangles removed.
int drop_clipped_triangles(ImDrawData* data);

}  // namespace vxl
