// Trimming the frame before it goes to the renderer: triangles that their
// clip rectangle hides entirely go; everything that draws a pixel stays, in
// order, with the commands' offsets kept consistent.
#include "draw.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

namespace {

// Corners are in pixels, matching the command's clip rectangle.
struct Tri {
  ImVec2 a, b, c;
};

// One list whose commands each hold the given triangles (a command with no
// triangles and `callback` set is a callback command).
struct ListSpec {
  // Each entry is one command's triangles, and callbacks runs in parallel to it; an entry missing
  // from callbacks means no callback.
  std::vector<std::vector<Tri>> commands;
  std::vector<bool> callbacks;
  // That many padding vertices come first, and every command's VtxOffset skips them, so indices
  // are relative to it.
  unsigned int vtx_offset = 0;
};

ListSpec one_command(std::vector<Tri> tris) {
  ListSpec spec;
  spec.commands.push_back(std::move(tris));
  return spec;
}

void no_op(const ImDrawList*, const ImDrawCmd*) {}

void fill(ImDrawList& list, const ListSpec& spec) {
  // Padding sits at (-500, -500), outside any clip rectangle, so reading an index without adding
  // VtxOffset would see a hidden triangle.
  for (unsigned int i = 0; i < spec.vtx_offset; ++i) list.VtxBuffer.push_back(ImDrawVert{ImVec2(-500, -500), {}, 0});
  for (std::size_t c = 0; c < spec.commands.size(); ++c) {
    ImDrawCmd cmd;
    cmd.ClipRect = ImVec4(0, 0, 100, 100);
    // Each command's indices start where the previous command's end, back to back.
    cmd.IdxOffset = unsigned(list.IdxBuffer.Size);
    cmd.VtxOffset = spec.vtx_offset;
    if (c < spec.callbacks.size() && spec.callbacks[c]) cmd.UserCallback = no_op;
    for (const Tri& t : spec.commands[c]) {
      for (const ImVec2& p : {t.a, t.b, t.c}) {
        list.IdxBuffer.push_back(ImDrawIdx(list.VtxBuffer.Size - int(spec.vtx_offset)));
        list.VtxBuffer.push_back(ImDrawVert{p, {}, 0xffffffffu});
      }
      cmd.ElemCount += 3;
    }
    list.CmdBuffer.push_back(cmd);
  }
}

// k runs over the command's indices, so k = 3 is the first corner of its second triangle.
ImVec2 corner(const ImDrawList& list, const ImDrawCmd& cmd, unsigned int k) {
  return list.VtxBuffer[int(cmd.VtxOffset + list.IdxBuffer[int(cmd.IdxOffset + k)])].pos;
}

TEST(DropClippedTriangles, OneTriangleAgainstTheClipRectangle) {
  struct Case {
    const char* what;
    Tri tri;
    bool kept;
  };
  const Case cases[] = {
      {"inside", {{10, 10}, {20, 10}, {10, 20}}, true},
      {"across the left edge", {{-30, 10}, {5, 10}, {-30, 40}}, true},
      {"across a corner", {{-10, 50}, {50, -10}, {-10, -10}}, true},
      {"larger than the rectangle", {{-500, -500}, {900, -500}, {-500, 900}}, true},
      {"left of it", {{-30, 10}, {-2, 10}, {-30, 40}}, false},
      {"above it", {{10, -30}, {60, -2}, {10, -2}}, false},
      {"right of it", {{102, 10}, {150, 10}, {140, 90}}, false},
      {"below it", {{10, 101}, {60, 140}, {10, 140}}, false},
      {"far below, as scrolled-out content is", {{10, 5000}, {60, 5000}, {10, 5050}}, false},
      // The renderer's scissor box is whole pixels around the rectangle.
      {"touching the right edge within a pixel", {{100.5f, 10}, {150, 10}, {140, 90}}, true},
      {"touching the top edge within a pixel", {{10, -0.5f}, {60, -30}, {10, -30}}, true},
  };
  for (const Case& c : cases) {
    ImDrawList list(nullptr);
    fill(list, one_command({c.tri}));
    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalIdxCount = list.IdxBuffer.Size;
    data.TotalVtxCount = list.VtxBuffer.Size;
    // The return value is the number of triangles dropped: 1 here when hidden, 0 when kept.
    EXPECT_EQ(vxl::drop_clipped_triangles(&data), c.kept ? 0 : 1) << c.what;
    EXPECT_EQ(list.CmdBuffer[0].ElemCount, c.kept ? 3u : 0u) << c.what;
    EXPECT_EQ(list.IdxBuffer.Size, c.kept ? 3 : 0) << c.what;
    // TotalIdxCount has to follow the shortened index buffer for the renderer's totals to stay
    // consistent.
    EXPECT_EQ(data.TotalIdxCount, list.IdxBuffer.Size) << c.what;
    EXPECT_EQ(data.TotalVtxCount, list.VtxBuffer.Size) << c.what;
  }
}

TEST(DropClippedTriangles, CommandsKeepOrderOffsetsAndCallbacks) {
  const Tri seen1{{10, 10}, {20, 10}, {10, 20}};
  const Tri seen2{{50, 50}, {90, 50}, {50, 90}};
  const Tri seen3{{1, 1}, {2, 1}, {1, 2}};
  const Tri hidden{{10, 300}, {20, 300}, {10, 320}};
  for (unsigned int vtx_offset : {0u, 7u}) {
    ImDrawList list(nullptr);
    ListSpec spec;
    // The hidden triangles are at rows 300 to 320, below the 0..100 clip. Command 2 holds only
    // hidden triangles and stays as an empty command, and command 1 is a callback with no
    // triangles.
    spec.commands = {{hidden, seen1, hidden, seen2}, {}, {hidden, hidden}, {seen3}};
    spec.callbacks = {false, true, false, false};
    spec.vtx_offset = vtx_offset;
    fill(list, spec);
    // A second list, untouched but for its own hidden triangle.
    ImDrawList other(nullptr);
    fill(other, one_command({seen2, hidden}));
    ImDrawList* lists[] = {&list, &other};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 2;
    // TotalVtxCount is left unset here; only the index total is checked.
    data.TotalIdxCount = list.IdxBuffer.Size + other.IdxBuffer.Size;

    // 5 is two hidden triangles each in commands 0 and 2, plus one in the other list.
    EXPECT_EQ(vxl::drop_clipped_triangles(&data), 5);
    ASSERT_EQ(list.CmdBuffer.Size, 4);
    const ImDrawCmd* cmd = list.CmdBuffer.Data;
    EXPECT_EQ(cmd[0].IdxOffset, 0u);
    EXPECT_EQ(cmd[0].ElemCount, 6u);
    EXPECT_EQ(cmd[1].UserCallback, &no_op);
    EXPECT_EQ(cmd[1].ElemCount, 0u);
    EXPECT_EQ(cmd[2].ElemCount, 0u);
    // Before trimming this offset was 18 (six triangles ahead of it); the two kept triangles of
    // command 0 leave 6.
    EXPECT_EQ(cmd[3].IdxOffset, 6u);
    EXPECT_EQ(cmd[3].ElemCount, 3u);
    // 9 indices: two triangles kept in command 0 and one in command 3.
    EXPECT_EQ(list.IdxBuffer.Size, 9);
    // The kept triangles are the visible ones, in their order.
    EXPECT_EQ(corner(list, cmd[0], 0).x, seen1.a.x);
    EXPECT_EQ(corner(list, cmd[0], 2).y, seen1.c.y);
    EXPECT_EQ(corner(list, cmd[0], 3).x, seen2.a.x);
    EXPECT_EQ(corner(list, cmd[0], 5).y, seen2.c.y);
    EXPECT_EQ(corner(list, cmd[3], 1).x, seen3.b.x);
    EXPECT_EQ(other.IdxBuffer.Size, 3);
    // 9 indices from the first list plus the 3 of seen2 in the other.
    EXPECT_EQ(data.TotalIdxCount, 12);
  }
}

TEST(DropClippedTriangles, NothingToDo) {
  // Null data and a default, empty ImDrawData both drop nothing and return 0.
  EXPECT_EQ(vxl::drop_clipped_triangles(nullptr), 0);
  ImDrawData empty;
  EXPECT_EQ(vxl::drop_clipped_triangles(&empty), 0);
}

}  // namespace
