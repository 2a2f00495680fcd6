#include "main_window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <malloc.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "art_png.h"
#include "i18n.h"
#include "main_fonts_accents.h"
#include "main_frame.h"
#include "main_present_gl.h"
#include "main_textures_gl.h"
#include "main_ui.h"
#include "main_update.h"

extern "C" {
extern const unsigned char vxl_embed_icon_png[], vxl_embed_icon_png_end[];
extern const unsigned char vxl_embed_font_sans[], vxl_embed_font_sans_end[];
extern const unsigned char vxl_embed_font_sans_bold[], vxl_embed_font_sans_bold_end[];
extern const unsigned char vxl_embed_font_display[], vxl_embed_font_display_end[];
extern const unsigned char vxl_embed_font_mono[], vxl_embed_font_mono_end[];
}

namespace vxl {

std::span<const std::uint8_t> embedded_icon_png() {
  return {vxl_embed_icon_png, std::size_t(vxl_embed_icon_png_end - vxl_embed_icon_png)};
}
std::span<const std::uint8_t> embedded_font_sans() {
  return {vxl_embed_font_sans, std::size_t(vxl_embed_font_sans_end - vxl_embed_font_sans)};
}
std::span<const std::uint8_t> embedded_font_sans_bold() {
  return {vxl_embed_font_sans_bold, std::size_t(vxl_embed_font_sans_bold_end - vxl_embed_font_sans_bold)};
}
std::span<const std::uint8_t> embedded_font_display() {
  return {vxl_embed_font_display, std::size_t(vxl_embed_font_display_end - vxl_embed_font_display)};
}

std::span<const std::uint8_t> embedded_font_mono() {
  return {vxl_embed_font_mono, std::size_t(vxl_embed_font_mono_end - vxl_embed_font_mono)};
}

std::pair<int, int> initial_window_size(std::uint32_t w, std::uint32_t h) {
  if (w < std::uint32_t(kMinWidth) || h < std::uint32_t(kMinHeight)) return {1000, 840};
  return {int(std::min<std::uint32_t>(w, 7680)), int(std::min<std::uint32_t>(h, 4320))};
}

std::optional<RgbaImage> decode_png_bytes(std::span<const std::uint8_t> data) { return decode_png_rgba(data); }

WindowOptions window_options(const LauncherSettings& s) {
  WindowOptions o;
  o.title = std::string(kWindowTitle);
  std::tie(o.width, o.height) = initial_window_size(s.window_width, s.window_height);
  o.maximized = s.maximized;
  if (auto icon = decode_png_bytes(embedded_icon_png())) o.icon = std::move(*icon);
  return o;
}

// ---- Fonts and zoom -------------------------------------------------------

namespace {

// The GUI toolkit's zoom and the fonts built for it. ImGui keeps its own
// context globally; these belong with it and live as long as the window.
float g_zoom = 1.0f;

struct LoadedFont {
  FontFamily family;
  float size;
  ImFont* font;
};
std::vector<LoadedFont> g_fonts;

constexpr std::array<float, 2> kBoldSizes = {kBodySize, kHeadingSize};
constexpr std::array<float, 5> kBangersSizes = {18.0f, 19.0f, 25.0f, 48.0f, 58.0f};

// Basic Latin, Latin-1, Latin Extended-A (Polish), general punctuation
// (… — • “ ”), arrows and ≈, the replacement character.
const ImWchar kRanges[] = {0x0020, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2248, 0x2248,
                           0x2713, 0x2717, 0xFFFD, 0xFFFD, 0};

ImFont* add_font(ImFontAtlas* atlas, std::span<const std::uint8_t> data, float size, bool merge,
                 const ImWchar* ranges = kRanges) {
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;  // the data is embedded in the program
  cfg.MergeMode = merge;
  // Glyphs rendered at their pixel size and placed on whole pixels: the font
  // texture is then drawn texel for texel (see upload_font_texture).
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = true;
  return atlas->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()), int(data.size()), size, &cfg, ranges);
}

}  // namespace

void build_ui_fonts(float zoom) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  atlas->Clear();
  g_fonts.clear();
  // The first font added is the default one.
  for (float size : {kBodySize, kSmallSize, kHeadingSize})
    g_fonts.push_back({FontFamily::Proportional, size, add_font(atlas, embedded_font_sans(), size * zoom, false)});
  for (float size : kBoldSizes)
    g_fonts.push_back({FontFamily::Bold, size, add_font(atlas, embedded_font_sans_bold(), size * zoom, false)});
  g_fonts.push_back({FontFamily::Mono, kSmallSize, add_font(atlas, embedded_font_mono(), kSmallSize * zoom, false)});
  // The display face's missing accented letters are composed from its own
  // letters rather than taken from the fallback face. Kept for good: the
  // atlas holds on to the ranges.
  static const DisplayAccentPlan accents = plan_display_accents(embedded_font_display(), kRanges);
  std::vector<ComposedGlyphs> composed;
  for (float size : kBangersSizes) {
    ImFont* f = add_font(atlas, embedded_font_display(), size * zoom, false);
    // Letters the display face lacks.
    add_font(atlas, embedded_font_sans_bold(), size * zoom, true, accents.fallback_ranges.data());
    composed.push_back(add_composed_glyphs(atlas, f, embedded_font_display(), accents.letters));
    g_fonts.push_back({FontFamily::Bangers, size, f});
  }
  atlas->Build();
  for (const ComposedGlyphs& c : composed) paint_composed_glyphs(atlas, c);
}

namespace {

ImGuiStyle g_base_style;

// Between frames: fonts rebuilt at the zoomed pixel sizes, every style size
// scaled from the unzoomed base.
void apply_zoom(float zoom) {
  g_zoom = zoom;
  build_ui_fonts(zoom);
  ImGuiStyle scaled = g_base_style;
  scaled.ScaleAllSizes(zoom);
  ImGui::GetStyle() = scaled;
  upload_font_texture();
}

}  // namespace

void upload_font_texture() {
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  // Every glyph is drawn at its own size on whole pixels, so sampling the
  // nearest texel shows it exactly, and costs a software renderer far less
  // than blending four.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<std::intptr_t>(ImGui::GetIO().Fonts->TexID)));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

float ui_zoom() { return g_zoom; }

ImFont* ui_font(FontFamily family, float size) {
  ImFont* best = nullptr;
  float best_d = 0.0f;
  for (const auto& f : g_fonts) {
    if (f.family != family) continue;
    const float d = std::fabs(f.size - size);
    if (!best || d < best_d) {
      best = f.font;
      best_d = d;
    }
  }
  return best ? best : ImGui::GetFont();
}

// ---- Drawing --------------------------------------------------------------

ImVec4 clear_colour() {
  // Nothing of the window is left uncovered by its panels: the clear shows
  // the central panel's background.
  return ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
}

void paint_opaque_rect(ImDrawList* dl, ImVec2 a, ImVec2 b, std::uint32_t colour) {
  dl->PushClipRect(a, b, false);
  // Commands run by the renderer in the list's order; the reset puts back
  // its own state, blending included.
  dl->AddCallback([](const ImDrawList*, const ImDrawCmd*) { glDisable(GL_BLEND); }, nullptr);
  dl->AddRectFilled(a, b, colour | IM_COL32_A_MASK);
  dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  dl->PopClipRect();
}

void keep_frame_memory() {
  // Blocks below 16 MiB come from the heap, and up to 64 MiB of free heap
  // stays with the process.
  mallopt(M_MMAP_THRESHOLD, 16 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

namespace {

constexpr ImGuiWindowFlags kPanel = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

// A panel window at a fixed place with its padding and fill (opaque, so
// painted without blending).
bool begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImVec2 padding, std::optional<ImU32> fill,
                 ImGuiWindowFlags extra = 0) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  const bool shown = ImGui::Begin(id, nullptr, kPanel | extra | ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar();
  if (shown && fill) paint_opaque_rect(ImGui::GetWindowDrawList(), pos, ImVec2(pos.x + size.x, pos.y + size.y), *fill);
  return shown;
}

}  // namespace

void draw_window(LauncherApp& app) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 origin = vp->WorkPos;
  const float width = vp->WorkSize.x;
  const float height = vp->WorkSize.y;
  // Heights that only the panels know are kept from the frame before (read
  // by value: a reference into the toolkit's storage moves when it grows).
  ImGuiStorage* mem = ImGui::GetStateStorage();
  const ImGuiID bar_id = ImGui::GetID("top_bar_height");
  const ImGuiID log_id = ImGui::GetID("log_height");
  float bar_h = mem->GetFloat(bar_id, px(60.0f));
  float log_h = mem->GetFloat(log_id, px(kLogDefaultHeight));

  const float header_h = px(kHeaderHeight);
  if (begin_panel("##header", origin, ImVec2(width, header_h), ImVec2(0, 0), std::nullopt,
                  ImGuiWindowFlags_NoScrollbar))
    header_panel(app, width);
  ImGui::End();

  const ImVec2 bar_pos(origin.x, origin.y + header_h);
  if (begin_panel("##top_bar", bar_pos, ImVec2(width, bar_h), ImVec2(px(14.0f), px(8.0f)), IM_COL32(14, 12, 26, 255),
                  ImGuiWindowFlags_NoScrollbar)) {
    top_bar(app);
    const float wanted = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + px(8.0f);
    if (std::fabs(wanted - bar_h) > 0.5f) {
      bar_h = wanted;
      mem->SetFloat(bar_id, bar_h);
      app.ctx.request_repaint();
    }
  }
  ImGui::End();

  const float top = bar_pos.y + bar_h;
  float bottom = origin.y + height;
  if (app.log_visible) {
    // The log panel is resizable by its top edge; the page keeps some room.
    log_h = std::clamp(log_h, px(60.0f), std::max(px(60.0f), bottom - top - px(80.0f)));
    const ImVec2 log_pos(origin.x, bottom - log_h);
    if (begin_panel("##log", log_pos, ImVec2(width, log_h), ImVec2(px(10.0f), px(10.0f)), IM_COL32(14, 12, 26, 255),
                    ImGuiWindowFlags_NoScrollbar)) {
      const ImVec2 keep = ImGui::GetCursorScreenPos();
      ImGui::SetCursorScreenPos(log_pos);
      ImGui::InvisibleButton("##log_resize", ImVec2(width, px(5.0f)));
      if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
      if (ImGui::IsItemActive() && ImGui::GetIO().MouseDelta.y != 0.0f) {
        log_h -= ImGui::GetIO().MouseDelta.y;
        mem->SetFloat(log_id, log_h);
      }
      ImGui::SetCursorScreenPos(keep);
      log_panel(app);
    }
    ImGui::End();
    bottom = log_pos.y;
  }

  if (begin_panel("##central", ImVec2(origin.x, top), ImVec2(width, std::max(0.0f, bottom - top)),
                  ImVec2(px(16.0f), px(10.0f)), std::nullopt))
    central_panel(app);
  ImGui::End();
}

// ---- The loop -------------------------------------------------------------

namespace {

// The frame's controls, written whole under a temporary name and renamed,
// so a reader never sees half a frame.
void write_trace(const std::string& file, const ui::Trace& trace, std::uint64_t frame) {
  const std::string tmp = file + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
    const std::string text = "frame\t" + std::to_string(frame) + "\n" + trace.text();
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) == 0 && ok) std::rename(tmp.c_str(), file.c_str());
  }
}

WindowInfo window_info(SDL_Window* w, float zoom) {
  WindowInfo info;
  const Uint32 flags = SDL_GetWindowFlags(w);
  info.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  info.minimized = (flags & SDL_WINDOW_MINIMIZED) != 0;
  info.fullscreen = (flags & SDL_WINDOW_FULLSCREEN) != 0;
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  if (width > 0 && height > 0) info.inner_size = std::pair{float(width) / zoom, float(height) / zoom};
  int x = 0, y = 0, top = 0, left = 0;
  SDL_GetWindowPosition(w, &x, &y);
  if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) != 0) top = left = 0;
  info.outer_pos = std::pair{float(x - left) / zoom, float(y - top) / zoom};
  info.pixels_per_point = zoom;
  info.focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
  return info;
}

}  // namespace

std::optional<std::string> run_window(const WindowOptions& o, const AppFactory& make_app) {
  // A desktop window needs a display server; without one SDL would fall
  // back to drawing on the console or nowhere. The player's own choice of
  // driver still wins.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  keep_frame_memory();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) return std::string(SDL_GetError());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  SDL_Window* window =
      SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, o.width, o.height, flags);
  if (!window) {
    std::string err = SDL_GetError();
    SDL_Quit();
    return err;
  }
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  if (!gl) {
    std::string err = SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return err;
  }
  SDL_GL_MakeCurrent(window, gl);
  SDL_GL_SetSwapInterval(1);
  SDL_SetWindowMinimumSize(window, o.min_width, o.min_height);
  if (!o.icon.pixels.empty()) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(o.icon.pixels.data()),
                                                           int(o.icon.width), int(o.icon.height), 32,
                                                           int(o.icon.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the toolkit's memory is kept on disk
  io.LogFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 130");
  build_ui_fonts(1.0f);

  // A worker's repaint request: an event that ends the loop's wait.
  const Uint32 wake_event = SDL_RegisterEvents(1);
  auto wake = [wake_event] {
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  };
  std::unique_ptr<LauncherApp> app = make_app(wake);
  app->textures = make_gl_texture_factory();
  ui::Trace trace;
  std::uint64_t frame_number = 0;
  if (o.trace_file) ui::set_trace(&trace);
  g_base_style = ImGui::GetStyle();
  apply_zoom(app->ctx.zoom);
  float applied_zoom = app->ctx.zoom;

  // With a software renderer only what changed is drawn again (the header
  // while it animates).
  FramePresenter presenter(draw_in_place_here());
  std::uint64_t texture_count = texture_changes(app->textures.get());
  bool font_uploaded = true;

  using clock = std::chrono::steady_clock;
  std::optional<clock::time_point> deadline = clock::now();  // the first frame
  int settle_frames = 0;
  bool quit = false;
  while (!quit) {
    // Sleep until an event comes or the earliest repaint asked for is due.
    SDL_Event e;
    bool got = false;
    if (settle_frames > 0) {
      --settle_frames;
      got = SDL_PollEvent(&e) != 0;
    } else if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - clock::now()).count();
      got = left > 0 ? SDL_WaitEventTimeout(&e, int(std::min<long long>(left, 1 << 30))) != 0
                     : SDL_PollEvent(&e) != 0;
    } else {
      got = SDL_WaitEvent(&e) != 0;
    }
    bool had_input = false;
    while (got) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      if (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
          e.type == SDL_MOUSEWHEEL || e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT)
        had_input = true;
      if (e.type == SDL_QUIT) quit = true;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
          e.window.windowID == SDL_GetWindowID(window))
        quit = true;
      // Hover and pop-ups settle over a couple of frames after input.
      if (e.type != wake_event) settle_frames = 2;
      got = SDL_PollEvent(&e) != 0;
    }
    if (quit) break;

    if (app->ctx.zoom != applied_zoom) {
      apply_zoom(app->ctx.zoom);
      applied_zoom = app->ctx.zoom;
      font_uploaded = true;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    app->ctx.repaint_after.reset();
    WindowInfo info = window_info(window, applied_zoom);
    info.had_input = had_input;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.w > 0 && mode.h > 0)
      app->ctx.screen = std::pair{std::uint32_t(mode.w), std::uint32_t(mode.h)};
    trace.clear();
    update(*app, info, draw_window);
    ImGui::Render();
    if (o.trace_file) write_trace(*o.trace_file, trace, ++frame_number);
    const std::uint64_t changes = texture_changes(app->textures.get());
    presenter.draw(ImGui::GetDrawData(), clear_colour(), changes != texture_count || font_uploaded);
    texture_count = changes;
    font_uploaded = false;
    presenter.show(window);

    // A changed zoom shows on the next frame.
    if (app->ctx.zoom != applied_zoom) app->ctx.request_repaint();
    deadline.reset();
    if (app->ctx.repaint_after)
      deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                    std::chrono::duration<double>(*app->ctx.repaint_after));
  }

  // The record (and any texture it holds) goes before the renderer.
  release_window_textures(*app);
  drop_app(std::move(app));
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  g_fonts.clear();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return std::nullopt;
}

}  // namespace vxl
