#include "window.h"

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
#include "fonts_accents.h"
#include "ui.h"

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

}  // namespace

void keep_base_style() { g_base_style = ImGui::GetStyle(); }

void forget_ui_fonts() { g_fonts.clear(); }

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

}  // namespace vxl
