// Which pixels a frame can change from the one before: the scissor boxes
// of the lists that changed, or the whole frame when that cannot be told;
// and commands limited to a box touch exactly the pixels the renderer's
// scissor would have let them touch there.
#include "draw_damage.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <vector>

namespace {

using vxl::PixelBox;

// The frame is 200 by 100 pixels by default, and kWhole below is all of it; the expected boxes are
// written in these pixels.
constexpr int kW = 200;
constexpr int kH = 100;

// A frame of lists, each a single command over one triangle.
struct Frame {
  // done() points data.CmdLists into this vector, so a list added after done() needs another
  // done() before the data is read.
  std::vector<std::unique_ptr<ImDrawList>> lists;
  std::vector<ImDrawList*> pointers;
  ImDrawData data;

  // Builds one list holding a single triangle spanning x to x + 10 across and rows 0 to 10. When
  // callback_after is given, a second command follows whose IdxOffset of 3 sits just past the
  // triangle's indices and which has no elements of its own.
  ImDrawList& add(ImVec4 clip, float x, ImDrawCallback callback_after = nullptr) {
    auto list = std::make_unique<ImDrawList>(nullptr);
    ImDrawCmd cmd;
    cmd.ClipRect = clip;
    for (const ImVec2& p : {ImVec2(x, 0), ImVec2(x + 10, 0), ImVec2(x, 10)}) {
      // Each index is the vertex's position before it is pushed, so the triangle's indices are 0,
      // 1 and 2.
      list->IdxBuffer.push_back(ImDrawIdx(list->VtxBuffer.Size));
      list->VtxBuffer.push_back(ImDrawVert{p, {}, 0xffffffffu});
    }
    cmd.ElemCount = 3;
    list->CmdBuffer.push_back(cmd);
    if (callback_after) {
      ImDrawCmd call;
      call.UserCallback = callback_after;
      call.IdxOffset = 3;
      list->CmdBuffer.push_back(call);
    }
    lists.push_back(std::move(list));
    return *lists.back();
  }
  ImDrawData& done(ImVec2 size = ImVec2(kW, kH)) {
    pointers.clear();
    for (auto& l : lists) pointers.push_back(l.get());
    // With DisplayPos at zero and a scale of one, clip rectangles are already framebuffer pixels.
    data.Valid = true;
    data.CmdLists = pointers.data();
    data.CmdListsCount = int(pointers.size());
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = size;
    data.FramebufferScale = ImVec2(1, 1);
    return data;
  }
};

// Any callback other than ImDrawCallback_ResetRenderState may leave state to the lists drawn after
// it.
void no_blending(const ImDrawList*, const ImDrawCmd*) {}

// The header covers rows 0 to 40 and the page rows 40 to 100, so their scissor boxes share no
// pixel.
const ImVec4 kHeader(0, 0, 200, 40);
const ImVec4 kPage(0, 40, 200, 100);
const PixelBox kWhole{0, 0, kW, kH};

TEST(ScissorBox, AsTheOpenGlBackEndCutsTheClipRectangle) {
  struct Case {
    const char* what;
    ImVec4 clip;
    PixelBox want;
  };
  const Case cases[] = {
      {"whole numbers", ImVec4(10, 20, 110, 50), {10, 20, 110, 50}},
      // x 10, width int(90.2); rows from the bottom int(100 - 50.5) = 49,
      // height int(30.25): rows 21..50 from the top.
      {"fractions", ImVec4(10.5f, 20.25f, 100.7f, 50.5f), {10, 21, 100, 51}},
      {"past the framebuffer", ImVec4(-20, -5, 260, 130), {0, 0, kW, kH}},
      {"empty", ImVec4(50, 50, 50, 80), {}},
      {"turned over", ImVec4(60, 50, 50, 80), {}},
  };
  // The empty and turned-over cases both expect the default, empty PixelBox; the box past the
  // framebuffer is cut to 0..200 by 0..100.
  for (const Case& c : cases) EXPECT_EQ(vxl::scissor_box(c.clip, kW, kH), c.want) << c.what;
}

TEST(DrawHistory, OnlyTheListsThatChangedAreDrawnAgain) {
  vxl::DrawHistory history;
  // The header list ends with a ResetRenderState callback, so a change to it can be bounded by its
  // own box.
  const auto frame = [&](float header_x, ImVec4 header_clip = kHeader) {
    Frame f;
    f.add(header_clip, header_x, ImDrawCallback_ResetRenderState);
    f.add(kPage, 5);
    return f;
  };
  Frame first = frame(0);
  // The first call has no earlier frame to compare with.
  EXPECT_EQ(history.changed_pixels(first.done(), false), kWhole) << "nothing remembered";
  Frame same = frame(0);
  EXPECT_TRUE(history.changed_pixels(same.done(), false).empty()) << "the same frame again";
  Frame moved = frame(3);
  // Only the header triangle moved, by 3 pixels, so only its clip box (0, 0, 200, 40) is redrawn
  // and the page list is left alone.
  EXPECT_EQ(history.changed_pixels(moved.done(), false), (PixelBox{0, 0, 200, 40})) << "the header moved";
  // Where the list drew before counts too.
  Frame smaller = frame(3, ImVec4(0, 0, 100, 20));
  // The new clip (0, 0, 100, 20) lies inside the old 200 by 40 box, so the union is still the old
  // box.
  EXPECT_EQ(history.changed_pixels(smaller.done(), false), (PixelBox{0, 0, 200, 40})) << "the header shrank";
  Frame again = frame(3, ImVec4(0, 0, 100, 20));
  // The lists are identical to the previous frame, but passing true forces the whole frame.
  EXPECT_EQ(history.changed_pixels(again.done(), true), kWhole) << "pictures changed";
  Frame resized = frame(3, ImVec4(0, 0, 100, 20));
  // A new display size of 210 by 100 makes the whole new frame changed, not the old 200 by 100.
  EXPECT_EQ(history.changed_pixels(resized.done(ImVec2(210, 100)), false), (PixelBox{0, 0, 210, 100})) << "resized";
}

TEST(DrawHistory, WholeFrameWhenTheChangeCannotBeBounded) {
  struct Case {
    const char* what;
    bool add_list;                // a tooltip appears
    ImDrawCallback callback;      // last callback of the changed list
    ImVec2 display_pos;           // the frame's display offset
  };
  const Case cases[] = {
      {"a list more", true, ImDrawCallback_ResetRenderState, ImVec2(0, 0)},
      {"a render state left to the lists after", false, no_blending, ImVec2(0, 0)},
      {"a display offset", false, ImDrawCallback_ResetRenderState, ImVec2(0, 5)},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh history, so the first call only records the frame and the second
    // compares the header moved from x 0 to 4.
    vxl::DrawHistory history;
    Frame before;
    before.add(kHeader, 0, c.callback);
    before.add(kPage, 5);
    ImDrawData& d0 = before.done();
    // Both frames carry the same offset, so the offset is not a difference between them; being
    // nonzero is enough.
    d0.DisplayPos = c.display_pos;
    history.changed_pixels(d0, false);
    Frame after;
    after.add(kHeader, 4, c.callback);
    after.add(kPage, 5);
    if (c.add_list) after.add(ImVec4(10, 50, 40, 60), 20);
    ImDrawData& d1 = after.done();
    d1.DisplayPos = c.display_pos;
    EXPECT_EQ(history.changed_pixels(d1, false), kWhole) << c.what;
  }
}

TEST(ClipDrawData, CommandsKeepTheirOwnPixelsInsideTheBox) {
  const PixelBox box{0, 0, 200, 40};
  struct Case {
    const char* what;
    ImVec4 clip;
  };
  const Case cases[] = {
      {"fractional, across the box's edge", ImVec4(10.5f, 20.25f, 100.7f, 50.5f)},
      {"inside", ImVec4(3.3f, 4.6f, 50.2f, 30.9f)},
      {"outside", ImVec4(10, 60, 100, 90)},
      {"the whole frame", ImVec4(0, 0, 200, 100)},
  };
  for (const Case& c : cases) {
    Frame f;
    // The callback after the triangle checks that clipping leaves callback commands as they were.
    f.add(c.clip, 0, ImDrawCallback_ResetRenderState);
    ImDrawData& d = f.done();
    vxl::clip_draw_data(&d, box);
    const ImDrawCmd& cmd = d.CmdLists[0]->CmdBuffer[0];
    // Inside the box the rewritten ClipRect must scissor exactly what the original did; a clip
    // wholly outside the box must come out empty.
    EXPECT_EQ(vxl::scissor_box(cmd.ClipRect, kW, kH), vxl::scissor_box(c.clip, kW, kH).cut(box)) << c.what;
    EXPECT_EQ(d.CmdLists[0]->CmdBuffer[1].UserCallback, ImDrawCallback_ResetRenderState) << c.what;
  }
}

}  // namespace
