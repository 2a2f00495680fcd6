// The window's loop and its panels: the frame of the app record drawn into
// the window that the window layer opens (desktop_window.h), until it closes.
#include "loop.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <variant>
#include <vector>

#include "desktop_window.h"
#include "file_write.h"
#include "i18n.h"
#include "frame.h"
#include "present_gl.h"
#include "textures_gl.h"
#include "ui.h"
#include "frame_update.h"

namespace vxl {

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
    frame_header(app, width);
  ImGui::End();

  const ImVec2 bar_pos(origin.x, origin.y + header_h);
  if (begin_panel("##top_bar", bar_pos, ImVec2(width, bar_h), ImVec2(px(14.0f), px(8.0f)), IM_COL32(14, 12, 26, 255),
                  ImGuiWindowFlags_NoScrollbar)) {
    frame_top_bar(app);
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
      ui::invisible_button("##log_resize", ImVec2(width, px(5.0f)));
      if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
      if (ImGui::IsItemActive() && ImGui::GetIO().MouseDelta.y != 0.0f) {
        log_h -= ImGui::GetIO().MouseDelta.y;
        mem->SetFloat(log_id, log_h);
      }
      ImGui::SetCursorScreenPos(keep);
      frame_log(app);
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

// The frame's controls, replaced whole so a reader never sees half a frame.
// Not flushed to disk: the trace is read only while the window runs, once a
// frame. A trace that cannot be written is no error of the window's: the
// test reading it sees no new frame.
void write_trace(const std::string& file, const ui::Trace& trace, std::uint64_t frame) {
  const std::string text = "frame\t" + std::to_string(frame) + "\n" + trace.text();
  (void)vxr::write_whole(file, text, vxr::Flush::No);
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
  auto opened = open_desktop_window(o);
  if (auto* error = std::get_if<std::string>(&opened)) return std::move(*error);
  DesktopWindow desktop = std::get<DesktopWindow>(opened);
  SDL_Window* window = desktop.window;
  const Uint32 wake_event = desktop.wake_event;
  std::unique_ptr<LauncherApp> app = make_app(desktop_wake_up(desktop));
  app->pictures.textures = make_gl_texture_factory();
  ui::Trace trace;
  std::uint64_t frame_number = 0;
  if (o.trace_file) ui::set_trace(&trace);
  keep_base_style();
  apply_zoom(app->ctx.zoom);
  float applied_zoom = app->ctx.zoom;

  // With a software renderer only what changed is drawn again (the header
  // while it animates).
  FramePresenter presenter(draw_in_place_here());
  std::uint64_t texture_count = texture_changes(app->pictures.textures.get());
  bool font_uploaded = true;

  using clock = std::chrono::steady_clock;
  // When the next frame is due; at the end of time when no repaint is asked
  // for, and the loop waits for an event.
  constexpr clock::time_point kNoRepaint = clock::time_point::max();
  clock::time_point deadline = clock::now();  // the first frame
  int settle_frames = 0;
  bool quit = false;
  while (!quit) {
    // Sleep until an event comes or the earliest repaint asked for is due.
    SDL_Event e;
    bool got = false;
    if (settle_frames > 0) {
      --settle_frames;
      got = SDL_PollEvent(&e) != 0;
    } else if (deadline != kNoRepaint) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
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
    const std::uint64_t changes = texture_changes(app->pictures.textures.get());
    presenter.draw(ImGui::GetDrawData(), clear_colour(), changes != texture_count || font_uploaded);
    texture_count = changes;
    font_uploaded = false;
    presenter.show(window);

    // A changed zoom shows on the next frame.
    if (app->ctx.zoom != applied_zoom) app->ctx.request_repaint();
    deadline = app->ctx.repaint_after
                   ? clock::now() + std::chrono::duration_cast<clock::duration>(
                                        std::chrono::duration<double>(*app->ctx.repaint_after))
                   : kNoRepaint;
  }

  // The record (and any texture it holds) goes before the renderer.
  release_window_textures(app->pictures, app->f12);
  drop_app(std::move(app));
  close_desktop_window(desktop);
  return std::nullopt;
}

void release_window_textures(PicturesPart& pictures, F12Part& f12) {
  auto game_dir = pictures.art.game_dir;
  pictures.art = default_art_state();
  pictures.art.game_dir = std::move(game_dir);
  f12.thumbnails.clear();
  pictures.preview.preview.reset();
  pictures.preview.original.reset();
  pictures.preview.superseded.clear();
  pictures.preview.key.reset();
  pictures.header_shade.reset();
  close_gl_textures(pictures.textures.get());
}

}  // namespace vxl
