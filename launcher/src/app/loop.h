// The launcher's window run with the app record: each frame's panels and the
// event loop that waits for input or a repaint request.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app.h"
#include "window.h"

namespace vxl {

// Draws the window's panels for one frame.
void draw_window(LauncherApp& app);

// Opens the window and runs it until it closes. `make_app` is called once
// the window and the GUI toolkit exist, with the wake-up that worker threads
// use to ask for a repaint. Returns the window system's error text when no
// window could be made.
using AppFactory = std::function<std::unique_ptr<LauncherApp>(std::function<void()> wake)>;
std::optional<std::string> run_window(const WindowOptions& options, const AppFactory& make_app);

// Frees every texture the record holds (header pictures and shade, location
// and save caches, preview) while the GL context still exists, and makes any handle
// still held elsewhere forget its GL name instead of freeing it later.
// The location and thumbnail caches start empty again.
void release_window_textures(PicturesPart& pictures, F12Part& f12);

}  // namespace vxl
