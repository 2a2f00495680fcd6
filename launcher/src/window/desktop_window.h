// The desktop window the launcher runs in: SDL's window with its OpenGL
// context, and the GUI toolkit started over them with the interface fonts.
// The loop that runs the app record in it is the app layer's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "window.h"

struct SDL_Window;

namespace vxl {

struct DesktopWindow {
  SDL_Window* window = nullptr;
  void* gl = nullptr;            // the OpenGL context
  std::uint32_t wake_event = 0;  // the event that ends the loop's wait
};

// Opens the window of `options` with an OpenGL 3.0 core context, its
// minimum size and icon, and starts the toolkit on it (nothing of its memory
// kept on disk, the press guard, the SDL and OpenGL back ends, the fonts at
// zoom 1). The window system's error text when no window could be made;
// nothing is left open then.
std::variant<DesktopWindow, std::string> open_desktop_window(const WindowOptions& options);

// A worker thread's repaint request: an event that ends the loop's wait.
std::function<void()> desktop_wake_up(const DesktopWindow& window);

// Stops the toolkit, forgets the fonts and closes the window and the
// window system. Every texture is freed before, while the context exists.
void close_desktop_window(DesktopWindow& window);

}  // namespace vxl
