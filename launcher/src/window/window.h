// The launcher's window: its options, the embedded fonts and icon, the fonts
// and the zoom. The loop that runs the app record in it is loop.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "art.h"
#include "settings.h"

struct ImDrawList;
struct ImFont;
struct ImVec2;
struct ImVec4;

namespace vxl {

inline constexpr std::string_view kWindowTitle = "VexwoldRecomp  —  launcher v0.3.1";
inline constexpr int kMinWidth = 760;
inline constexpr int kMinHeight = 600;

// The inner size the window opens at from the saved size.
std::pair<int, int> initial_window_size(std::uint32_t saved_width, std::uint32_t saved_height);

struct WindowOptions {
  std::string title;
  int width = 1000;
  int height = 840;
  int min_width = kMinWidth;
  int min_height = kMinHeight;
  bool maximized = false;
  RgbaImage icon;  // empty when the embedded picture does not decode
  // Where each frame's controls are written (the test build only).
  std::optional<std::string> trace_file;
};
WindowOptions window_options(const LauncherSettings& s);

// An 8-bit RGBA picture from PNG bytes; none when they do not decode.
std::optional<RgbaImage> decode_png_bytes(std::span<const std::uint8_t> png);

// The embedded data.
std::span<const std::uint8_t> embedded_icon_png();
std::span<const std::uint8_t> embedded_font_sans();
std::span<const std::uint8_t> embedded_font_sans_bold();
std::span<const std::uint8_t> embedded_font_display();
std::span<const std::uint8_t> embedded_font_mono();

// Font families: the proportional face, its bold face, the display face
// registered as "bangers" (with the bold face as fallback for the letters it
// lacks), and the monospace face (small size only).
enum class FontFamily : std::uint8_t { Proportional, Bold, Bangers, Mono };
// The loaded font of the family nearest to `size` (in points, before zoom).
ImFont* ui_font(FontFamily family, float size);
// The text sizes of the interface, in points.
inline constexpr float kBodySize = 15.0f;
inline constexpr float kSmallSize = 12.0f;
inline constexpr float kHeadingSize = 19.0f;

// Sets the zoom: fonts rebuilt at the zoomed pixel sizes, every style size
// scaled from the base that keep_base_style took (the renderer's font
// texture uploaded again).
void apply_zoom(float zoom);
// Takes the toolkit's style as the unzoomed base, once it exists.
void keep_base_style();
// Forgets the loaded fonts when the toolkit's context ends.
void forget_ui_fonts();

// Builds the font atlas for a zoom (the renderer's font texture is the
// caller's to recreate).
void build_ui_fonts(float zoom);

// Hands the built font atlas to the renderer, sampled texel for texel.
void upload_font_texture();

// The interface zoom now applied, and a layout size given in points turned
// into pixels.
float ui_zoom();
inline float px(float points) { return points * ui_zoom(); }

// The colour each frame starts from: the central panel's background.
ImVec4 clear_colour();

// Keeps freed memory in the process between frames. Software OpenGL (on a
// machine without a graphics driver) builds each frame's scene in memory it
// frees afterwards; with the C library's default thresholds that memory goes
// back to the system every frame and returns as fresh pages on the next one,
// which costs more than drawing the frame.
void keep_frame_memory();

// Fills a rectangle with an opaque colour, drawn without blending: the same
// pixels as a blended fill, at about half the cost to a software renderer.
// Clipped to the rectangle alone, whatever the list's clip rectangle.
void paint_opaque_rect(ImDrawList* dl, ImVec2 a, ImVec2 b, std::uint32_t colour);

}  // namespace vxl
