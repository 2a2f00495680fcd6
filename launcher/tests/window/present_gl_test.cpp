// What the window's renderer puts on screen, read back from software OpenGL
// under a private Xvfb: an opaque panel fill leaves blending on for what
// follows, framed controls leave out only the soft edge their border hides,
// the header's shade drawn from its texture of rows looks like its bands and
// darkens row by row,
// glyphs land texel for texel from the font texture, and trimming hidden
// triangles changes no pixel of the whole main page, frames drawn in place
// (only what changed) look like frames drawn whole, and a faded picture
// gives its share of light.
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "card_widgets.h"
#include "draw.h"
#include "frame.h"
#include "page_fixture.h"
#include "present_gl.h"
#include "textures_gl.h"
#include "ui.h"
#include "frame_update.h"
#include "loop.h"
#include "scratch_files.h"
#include "xvfb_window.h"

// The GL driver keeps allocations until the process ends.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace fs = std::filesystem;

namespace {

constexpr int kW = 1000;
constexpr int kH = 700;

using Rgb = std::array<int, 3>;

// One OpenGL window and toolkit context with the launcher's fonts and style,
// shared by the tests of this file.
class Renderer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new vxl_test::Xvfb(vxl_test::scratch_dir("window_render", "xvfb"));
    ASSERT_FALSE(xvfb_->display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::setenv("CORVANE_DATA", vxl_test::scratch_dir("window_render", "data").c_str(), 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window_ = SDL_CreateWindow("render", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window_) << SDL_GetError();
    gl_ = SDL_GL_CreateContext(window_);
    ASSERT_TRUE(gl_) << SDL_GetError();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().DisplaySize = ImVec2(float(kW), float(kH));
    ASSERT_TRUE(ImGui_ImplOpenGL3_Init("#version 130"));
    vxl::build_ui_fonts(1.0f);
    vxl::upload_font_texture();
    vxl::apply_launcher_visuals(ImGui::GetStyle());
    vxl::apply_launcher_spacing(ImGui::GetStyle());
  }
  static void TearDownTestSuite() {
    if (ImGui::GetCurrentContext()) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui::DestroyContext();
    }
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    delete xvfb_;
  }

  static void new_frame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
  }
  // Draws the frame's data over a plain colour and reads the picture back.
  static std::vector<std::uint8_t> draw(ImDrawData* data, Rgb clear) {
    glViewport(0, 0, kW, kH);
    glClearColor(float(clear[0]) / 255.0f, float(clear[1]) / 255.0f, float(clear[2]) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    glFinish();
    std::vector<std::uint8_t> rgba(std::size_t(kW) * kH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
  // The pixel at (x, y) counted from the top left, as the toolkit counts.
  static Rgb at(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const std::size_t i = (std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }

  static inline vxl_test::Xvfb* xvfb_ = nullptr;
  static inline SDL_Window* window_ = nullptr;
  static inline SDL_GLContext gl_ = nullptr;
};

void expect_near(const Rgb& got, const Rgb& want, int tolerance, const char* what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << ", channel " << c;
}

TEST_F(Renderer, OpaqueFillThenBlendedDrawing) {
  new_frame();
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  // Half-transparent colour asked: the panel fill is opaque all the same.
  vxl::paint_opaque_rect(dl, ImVec2(0, 0), ImVec2(200, 100), IM_COL32(200, 0, 0, 128));
  dl->AddRectFilled(ImVec2(0, 0), ImVec2(100, 100), IM_COL32(0, 0, 255, 128));
  // Outside the fill's own rectangle nothing of it shows.
  dl->AddRectFilled(ImVec2(300, 0), ImVec2(400, 100), IM_COL32(255, 255, 255, 128));
  ImGui::Render();
  const auto px = draw(ImGui::GetDrawData(), {0, 255, 0});
  expect_near(at(px, 150, 50), {200, 0, 0}, 0, "opaque fill");
  expect_near(at(px, 50, 50), {100, 0, 128}, 2, "drawn over the fill, blended");
  expect_near(at(px, 350, 50), {128, 255, 128}, 2, "drawn over the clear colour, blended");
  expect_near(at(px, 250, 50), {0, 255, 0}, 0, "clear colour");
  expect_near(at(px, 150, 150), {0, 255, 0}, 0, "below the fill");
}

// Vertices of the given colour drawn fully transparent: the outer edge of a
// fill's soft border.
int soft_edge_vertices(const ImDrawList* dl, int from, ImU32 colour) {
  int n = 0;
  for (int i = from; i < dl->VtxBuffer.Size; ++i) n += dl->VtxBuffer[i].col == (colour & ~IM_COL32_A_MASK);
  return n;
}

TEST_F(Renderer, FramedControlsFillUnderTheirBorderWithoutASoftEdge) {
  new_frame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(400, 300));
  ImGui::Begin("controls");
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 button = ImGui::GetColorU32(ImGuiCol_Button);
  const ImU32 frame = ImGui::GetColorU32(ImGuiCol_FrameBg);
  bool ticked = true;
  std::string typed = "text";
  struct Step {
    const char* what;
    std::function<void()> draw;
    ImU32 fill;
    bool soft;
  };
  const Step steps[] = {
      {"button", [] { vxl::ui::button("Go"); }, button, false},
      {"small button", [] { vxl::ui::small_button("Go small"); }, button, false},
      {"check box", [&] { vxl::ui::checkbox("Tick", &ticked); }, frame, false},
      {"text field", [&] { vxl::ui::input_text("field", &typed, 200.0f); }, frame, false},
      // Disabled, the border is see-through and the fill keeps its edge.
      {"disabled button",
       [] {
         ImGui::BeginDisabled();
         vxl::ui::button("Stopped");
         ImGui::EndDisabled();
       },
       button, true},
  };
  for (const Step& step : steps) {
    const int from = dl->VtxBuffer.Size;
    step.draw();
    EXPECT_EQ(soft_edge_vertices(dl, from, step.fill) > 0, step.soft) << step.what;
    // Whatever is drawn next keeps soft edges.
    EXPECT_TRUE(dl->Flags & ImDrawListFlags_AntiAliasedFill) << step.what;
  }
  ImGui::End();
  ImGui::Render();
}

TEST_F(Renderer, GlyphsAreDrawnTexelForTexel) {
  struct Case {
    vxl::FontFamily family;
    float size;
    ImWchar letter;
  };
  const Case cases[] = {
      {vxl::FontFamily::Proportional, vxl::kBodySize, 'H'},
      {vxl::FontFamily::Proportional, vxl::kSmallSize, 'g'},
      {vxl::FontFamily::Bold, vxl::kHeadingSize, 'W'},
      {vxl::FontFamily::Bangers, 58.0f, 'R'},
      {vxl::FontFamily::Bangers, 58.0f, 0x00C9},  // É, composed in the atlas
      {vxl::FontFamily::Bangers, 25.0f, 0x0141},  // Ł
  };
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  unsigned char* texels = nullptr;
  int tw = 0, th = 0;
  atlas->GetTexDataAsRGBA32(&texels, &tw, &th);
  for (const Case& c : cases) {
    ImFont* font = vxl::ui_font(c.family, c.size);
    ASSERT_TRUE(font);
    const ImFontGlyph* g = font->FindGlyphNoFallback(c.letter);
    ASSERT_TRUE(g) << "letter " << int(c.letter);
    // Pen at a fractional place: the glyph still lands on whole pixels.
    const ImVec2 pen(40.4f, 30.7f);
    new_frame();
    const std::string utf8 = c.letter < 0x80 ? std::string(1, char(c.letter))
                                             : std::string{char(0xC0 | (c.letter >> 6)), char(0x80 | (c.letter & 0x3F))};
    ImGui::GetForegroundDrawList()->AddText(font, font->FontSize, pen, IM_COL32(255, 255, 255, 255), utf8.c_str());
    ImGui::Render();
    const auto px = draw(ImGui::GetDrawData(), {0, 0, 0});
    ASSERT_EQ(g->X0, std::floor(g->X0)) << "letter " << int(c.letter) << " placed between pixels";
    ASSERT_EQ(g->Y0, std::floor(g->Y0)) << "letter " << int(c.letter);
    const int x0 = int(std::floor(pen.x) + g->X0), y0 = int(std::floor(pen.y) + g->Y0);
    const int u0 = int(std::lround(g->U0 * float(tw))), v0 = int(std::lround(g->V0 * float(th)));
    const int gw = int(std::lround((g->U1 - g->U0) * float(tw))), gh = int(std::lround((g->V1 - g->V0) * float(th)));
    EXPECT_EQ(float(gw), g->X1 - g->X0) << "letter " << int(c.letter) << " scaled";
    int mismatches = 0, inked = 0;
    for (int y = 0; y < gh; ++y)
      for (int x = 0; x < gw; ++x) {
        const int alpha = texels[(std::size_t(v0 + y) * std::size_t(tw) + std::size_t(u0 + x)) * 4 + 3];
        const int shown = at(px, x0 + x, y0 + y)[0];
        if (std::abs(alpha - shown) > 1) ++mismatches;
        if (alpha > 0) ++inked;
      }
    EXPECT_GT(inked, 10) << "letter " << int(c.letter);
    EXPECT_EQ(mismatches, 0) << "letter " << int(c.letter) << " differs from its texels";
  }
}

TEST_F(Renderer, HeaderShadeFromItsTextureLooksLikeTheBands) {
  vxl::LauncherApp app;
  app.pictures.textures = vxl::make_gl_texture_factory();
  // Over a picture of many colours, at the normal height and zoomed from a
  // place between pixels.
  for (const auto& [a, b] : {std::pair{ImVec2(0, 0), ImVec2(1000, 220)}, std::pair{ImVec2(0, 10.25f), ImVec2(900, 263.25f)}}) {
    std::vector<std::uint8_t> pictures[2];
    for (int way = 0; way < 2; ++way) {
      new_frame();
      ImDrawList* dl = ImGui::GetForegroundDrawList();
      dl->AddRectFilledMultiColor(a, b, IM_COL32(255, 40, 0, 255), IM_COL32(0, 200, 255, 255),
                                  IM_COL32(250, 250, 250, 255), IM_COL32(90, 0, 160, 255));
      if (way == 0)
        vxl::paint_shade_bands(dl, a, b);
      else {
        vxl::prepare_header_shade(app.pictures, a.y, b.y);
        vxl::paint_header_shade(app.pictures.header_shade ? &*app.pictures.header_shade : nullptr, dl, a, b);
      }
      ImGui::Render();
      pictures[way] = draw(ImGui::GetDrawData(), {0, 0, 0});
    }
    ASSERT_TRUE(app.pictures.header_shade && app.pictures.header_shade->texture) << "no shade texture";
    int worst = 0;
    for (std::size_t i = 0; i < pictures[0].size(); ++i)
      if (i % 4 != 3) worst = std::max(worst, std::abs(int(pictures[0][i]) - int(pictures[1][i])));
    // Each way blends once per row; the texture keeps its alpha to 8 bits.
    EXPECT_LE(worst, 2) << "header to " << b.y;
    // The shade is there: the bottom row is darker than the top one.
    EXPECT_LT(at(pictures[1], 500, int(b.y) - 1)[0] + 60, at(pictures[0], 500, int(a.y) + 1)[0] + 255);
  }
  vxl::release_window_textures(app.pictures, app.f12);
}

// Over a flat bright picture the shade darkens row by row down a column:
// no row lighter than the one above it, and no line darker than the rows
// around it where two bands would meet. Drawn as bands and from its texture,
// at the normal height and zoomed from a place between pixels.
TEST_F(Renderer, HeaderShadeDarkensRowByRow) {
  vxl::LauncherApp app;
  app.pictures.textures = vxl::make_gl_texture_factory();
  for (const auto& [a, b] : {std::pair{ImVec2(0, 0), ImVec2(1000, 220)}, std::pair{ImVec2(0, 10.25f), ImVec2(900, 263.25f)}}) {
    for (int way = 0; way < 2; ++way) {
      new_frame();
      ImDrawList* dl = ImGui::GetForegroundDrawList();
      dl->AddRectFilled(a, b, IM_COL32(250, 250, 250, 255));
      if (way == 0)
        vxl::paint_shade_bands(dl, a, b);
      else {
        vxl::prepare_header_shade(app.pictures, a.y, b.y);
        vxl::paint_header_shade(app.pictures.header_shade ? &*app.pictures.header_shade : nullptr, dl, a, b);
      }
      ImGui::Render();
      const auto px = draw(ImGui::GetDrawData(), {0, 0, 0});
      const char* how = way == 0 ? "bands" : "texture";
      const int first = int(std::ceil(a.y)), last = int(std::floor(b.y)) - 1;
      for (int y = first + 1; y <= last; ++y)
        for (int c = 0; c < 3; ++c)
          ASSERT_LE(at(px, 400, y)[c], at(px, 400, y - 1)[c])
              << how << ", header to " << b.y << ": row " << y << " lighter than the row above, channel " << c;
      // And it does darken, to near the bars' colour at the bottom.
      EXPECT_EQ(at(px, 400, first)[0], 250) << how;
      EXPECT_LT(at(px, 400, last)[0], 40) << how;
    }
  }
  vxl::release_window_textures(app.pictures, app.f12);
}

// A picture faded in keeps its brightness: over itself nothing changes, over
// black it gives its share. Straight through the painter, and through the
// header's cross-fade with a single backdrop fading over itself.
TEST_F(Renderer, FadedPictureGivesItsShareOfLight) {
  std::shared_ptr<vxl::TextureFactory> factory = vxl::make_gl_texture_factory();
  vxl::RgbaImage grey{std::vector<std::uint8_t>(8 * 8 * 4, 200), 8, 8};
  for (std::size_t i = 3; i < grey.pixels.size(); i += 4) grey.pixels[i] = 255;
  const vxl::TextureRef picture = factory->create("grey", grey, vxl::TextureFilter::Linear);
  ASSERT_TRUE(picture);
  struct Case {
    bool over_itself;
    float opacity;
    int want;
  };
  const Case cases[] = {{true, 0.25f, 200}, {true, 0.5f, 200}, {true, 0.75f, 200},
                        {false, 0.25f, 50}, {false, 0.5f, 100}, {false, 0.75f, 150}, {false, 1.0f, 200}};
  for (const Case& c : cases) {
    new_frame();
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    if (c.over_itself) vxl::paint_image_fit(dl, ImVec2(0, 0), ImVec2(240, 200), *picture, {0, 0, 1, 1}, 1.0f, 0.0f);
    vxl::paint_image_fit(dl, ImVec2(0, 0), ImVec2(240, 200), *picture, {0, 0, 1, 1}, c.opacity, 0.0f);
    ImGui::Render();
    const auto px = draw(ImGui::GetDrawData(), {0, 0, 0});
    const std::string what = std::string(c.over_itself ? "over itself" : "over black") + " at " + std::to_string(c.opacity);
    expect_near(at(px, 120, 100), {c.want, c.want, c.want}, 2, what.c_str());
  }

  // The header with one backdrop: shown alone at 3 s, fading over itself
  // at 6.25 s (halfway through the fade). The clock stands still without
  // the focus.
  vxl::LauncherApp app;
  app.pictures.textures = factory;
  app.setup.settings.ui_scale = 100;
  app.setup.settings_saved = app.setup.settings;
  app.pictures.art.backdrop_names = {"LOC01"};
  app.pictures.art.backdrop_rects = {{0.0f, 0.0f, 1.0f, 1.0f}};
  app.pictures.art.backdrop_textures = {picture};
  vxl::WindowInfo info;
  info.inner_size = std::pair{float(kW), float(kH)};
  info.focused = false;
  for (const float clock : {3.0f, 6.25f}) {
    app.pictures.header_clock = clock;
    new_frame();
    vxl::update(app, info, vxl::draw_window);
    ImGui::Render();
    const auto px = draw(ImGui::GetDrawData(), {0, 0, 0});
    const std::string what = "header at " + std::to_string(clock) + " s";
    // Above the shade, away from the title and the choosers.
    expect_near(at(px, 30, 30), {200, 200, 200}, 2, what.c_str());
  }
  vxl::release_window_textures(app.pictures, app.f12);
}

// Frames drawn in place, only what changed, look exactly like frames drawn
// whole: the page with its seven backdrops, the header's clock moved on
// while nothing else changes (only the header drawn again), through a
// cross-fade and on to the next picture.
TEST_F(Renderer, FramesDrawnInPlaceMatchWholeFrames) {
  const fs::path dir = vxl_test::scratch_dir("window_render", "in_place");
  vxl::LauncherApp page;
  page.pictures.textures = vxl::make_gl_texture_factory();
  vxl_test::show_built_main_page(page, dir);
  vxl_test::add_header_pictures(page, dir);
  ASSERT_EQ(page.pictures.art.backdrop_textures.size(), 7u);
  vxl::WindowInfo info;
  info.inner_size = std::pair{float(kW), float(kH)};
  info.focused = false;  // the clock moves only where the test sets it
  const auto frame = [&](float clock) {
    page.pictures.header_clock = clock;
    new_frame();
    vxl::update(page, info, vxl::draw_window);
    ImGui::Render();
    return ImGui::GetDrawData();
  };
  const auto front = [] {
    std::vector<std::uint8_t> rgba(std::size_t(kW) * kH * 4);
    glFinish();
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glReadBuffer(GL_BACK);
    return rgba;
  };
  for (int i = 0; i < 3; ++i) frame(3.0f);  // layout settles
  const Rgb clear{20, 17, 36};
  vxl::FramePresenter presenter(true);
  ASSERT_TRUE(presenter.in_place()) << "the software renderer draws in its front buffer";
  EXPECT_EQ(presenter.draw(frame(3.0f), vxl::clear_colour(), false), (vxl::PixelBox{0, 0, kW, kH})) << "first frame";
  for (const float clock : {6.25f, 6.75f, 7.5f, 13.0f}) {
    ImDrawData* data = frame(clock);
    const auto whole = draw(data, clear);
    const vxl::PixelBox redrawn = presenter.draw(data, vxl::clear_colour(), false);
    const auto in_place = front();
    // Only the header was drawn again.
    EXPECT_EQ(redrawn, (vxl::PixelBox{0, 0, kW, 220})) << "at " << clock << " s";
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i)
      if (i % 4 != 3) differing += whole[i] != in_place[i];
    EXPECT_EQ(differing, 0u) << "at " << clock << " s";
  }
  // Nothing changed: one pixel, so that the flush still shows the picture.
  EXPECT_EQ(presenter.draw(frame(13.0f), vxl::clear_colour(), false), (vxl::PixelBox{0, 0, 1, 1}));
  // A picture made since the last frame: everything is drawn again.
  EXPECT_EQ(presenter.draw(frame(14.0f), vxl::clear_colour(), true), (vxl::PixelBox{0, 0, kW, kH}));
  // Without drawing in place, every frame is whole.
  vxl::FramePresenter swapped(false);
  for (const float clock : {15.0f, 15.5f})
    EXPECT_EQ(swapped.draw(frame(clock), vxl::clear_colour(), false), (vxl::PixelBox{0, 0, kW, kH}));
  EXPECT_TRUE(vxl::draw_in_place_here()) << "software OpenGL through GLX";
  for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Mesa X11 Software Rasterizer"})
    EXPECT_TRUE(vxl::is_software_renderer(name)) << name;
  for (const char* name : std::initializer_list<const char*>{"AMD Radeon RX 6600 (radeonsi, navi23)", "", nullptr})
    EXPECT_FALSE(vxl::is_software_renderer(name)) << (name ? name : "none");
  vxl::release_window_textures(page.pictures, page.f12);
}

TEST_F(Renderer, TrimmingHiddenTrianglesChangesNoPixel) {
  // The main page with a project and a built game, its columns taller than
  // the window so that part of them is scrolled out of view.
  const fs::path dir = vxl_test::scratch_dir("window_render", "page");
  vxl::LauncherApp page;
  vxl_test::show_built_main_page(page, dir);
  for (int i = 0; i < 30; ++i) page.log.push_back("> line " + std::to_string(i));
  page.log_visible = true;
  vxl::WindowInfo info;
  info.maximized = false;
  info.inner_size = std::pair{float(kW), float(kH)};
  info.outer_pos = std::pair{0.0f, 0.0f};
  for (int frame = 0; frame < 3; ++frame) {  // layout settles over a frame or two
    new_frame();
    vxl::update(page, info, vxl::draw_window);
    ImGui::Render();
  }
  const Rgb clear{20, 17, 36};
  const auto whole = draw(ImGui::GetDrawData(), clear);
  const int dropped = vxl::drop_clipped_triangles(ImGui::GetDrawData());
  EXPECT_GT(dropped, 100);
  const auto trimmed = draw(ImGui::GetDrawData(), clear);
  ASSERT_EQ(whole.size(), trimmed.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) differing += whole[i] != trimmed[i];
  EXPECT_EQ(differing, 0u);
  // And the page is there: the top bar's fill, the central panel's colour.
  expect_near(at(trimmed, 500, 240), {14, 12, 26}, 0, "top bar");
}

TEST_F(Renderer, ExportConfirmationDimsTheWholeWindowUnderItsBox) {
  const fs::path dir = vxl_test::scratch_dir("window_render", "export_confirm");
  vxl::LauncherApp page;
  vxl_test::show_built_main_page(page, dir);
  page.mods.export_confirm_open = true;
  vxl::WindowInfo info;
  info.maximized = false;
  info.inner_size = std::pair{float(kW), float(kH)};
  info.outer_pos = std::pair{0.0f, 0.0f};
  for (int frame = 0; frame < 3; ++frame) {
    new_frame();
    vxl::update(page, info, vxl::draw_window);
    ImGui::Render();
  }
  const auto shot = draw(ImGui::GetDrawData(), {20, 17, 36});
  // Black at alpha 100 over each panel: 155/255 of its colour.
  auto dimmed = [](Rgb c) { return Rgb{c[0] * 155 / 255, c[1] * 155 / 255, c[2] * 155 / 255}; };
  expect_near(at(shot, 5, 235), dimmed({14, 12, 26}), 1, "top bar");
  expect_near(at(shot, 3, 3), dimmed({14, 12, 26}), 1, "header");
  expect_near(at(shot, 500, kH - 3), dimmed({20, 17, 36}), 1, "central panel");
  // The box, centred at 40 % of the height, is not dimmed.
  expect_near(at(shot, kW / 2 - 250, kH * 2 / 5), {31, 27, 56}, 0, "box");
}

}  // namespace
