// Opening and closing the desktop window and the toolkit on it.
#include "desktop_window.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include "press_gate.h"

namespace vxl {

// Sets up in order: SDL's video, timer and event systems, a double-buffered OpenGL 3.0 core
// context on a new window, then the toolkit on both. Each failure returns SDL's error text after
// undoing only what was already made.
std::variant<DesktopWindow, std::string> open_desktop_window(const WindowOptions& o) {
  // A desktop window needs a display server; without one SDL would fall
  // back to drawing on the console or nowhere. The player's own choice of
  // driver still wins.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  keep_frame_memory();
  // Nothing has been created yet, so a failed start returns without cleanup.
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
    // No context exists yet; only the window system is shut down.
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
  // An interval of 1 ties each buffer swap to the display's refresh.
  SDL_GL_SetSwapInterval(1);
  SDL_SetWindowMinimumSize(window, o.min_width, o.min_height);
  // The icon is RGBA, 4 bytes per pixel, so the row pitch is width × 4: a 64-pixel-wide icon has
  // 256-byte rows. SDL's call takes a non-const pointer, hence the const_cast.
  if (!o.icon.pixels.empty()) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(o.icon.pixels.data()),
                                                           int(o.icon.width), int(o.icon.height), 32,
                                                           int(o.icon.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
  }

  // The toolkit starts only once the context is current, because its OpenGL back end needs that
  // context.
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the toolkit's memory is kept on disk
  io.LogFilename = nullptr;
  ui::install_press_guard();
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  // GLSL 1.30 is the shading language of OpenGL 3.0, the version requested above.
  ImGui_ImplOpenGL3_Init("#version 130");
  build_ui_fonts(1.0f);

  // The wake event is one event type reserved from SDL; desktop_wake_up pushes it.
  return DesktopWindow{window, gl, SDL_RegisterEvents(1)};
}

std::function<void()> desktop_wake_up(const DesktopWindow& w) {
  // The closure captures only the event number, so it does not refer to the DesktopWindow itself.
  return [wake_event = w.wake_event] {
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  };
}

// Teardown runs in the reverse order of opening: the toolkit's back ends and context, then the GL
// context, the window and SDL. The record is then reset to null handles.
void close_desktop_window(DesktopWindow& w) {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  forget_ui_fonts();
  SDL_GL_DeleteContext(w.gl);
  SDL_DestroyWindow(w.window);
  SDL_Quit();
  w = DesktopWindow{};
}

}  // namespace vxl
