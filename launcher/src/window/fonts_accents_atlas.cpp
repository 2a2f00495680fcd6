// The composed accented letters in ImGui's font atlas: each base letter is
// rendered the way the atlas renders the face (same rasteriser, same
// oversampling), composed with its mark, registered as a custom glyph before
// the atlas is built and painted into its texture after.
#include <cmath>
#include <map>

#include "fonts_accents.h"

// The atlas's own TrueType reader, compiled here privately: the base letters
// must come out texel for texel as the atlas draws them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include "imstb_truetype.h"
#pragma GCC diagnostic pop

namespace vxl {

namespace {

class Face {
 public:
  explicit Face(std::span<const std::uint8_t> ttf, int index = 0) {
    if (ttf.empty()) return;
    const int offset = stbtt_GetFontOffsetForIndex(ttf.data(), index);
    ok_ = offset >= 0 && stbtt_InitFont(&info_, ttf.data(), offset) != 0;
  }
  bool ok() const { return ok_; }
  const stbtt_fontinfo& info() const { return info_; }
  bool has(char32_t c) const { return ok_ && stbtt_FindGlyphIndex(&info_, int(c)) != 0; }

  // The atlas's scale for a font size (a negative size is in em units).
  float scale(float size) const {
    return size > 0 ? stbtt_ScaleForPixelHeight(&info_, size)
                    : stbtt_ScaleForMappingEmToPixels(&info_, -size);
  }
  float advance(char32_t c, float scale) const {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&info_, int(c), &adv, &lsb);
    return float(adv) * scale;
  }

  // The glyph as the atlas renders it: `xs` times oversampled across, then
  // box-filtered. `left` and `top` receive its box's corner in texels and
  // pixels from the pen position on the baseline.
  AlphaCanvas render(char32_t c, float scale, int xs, int* left = nullptr, int* top = nullptr) const {
    const int g = stbtt_FindGlyphIndex(&info_, int(c));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBoxSubpixel(&info_, g, scale * float(xs), scale, 0, 0, &x0, &y0, &x1, &y1);
    if (left) *left = x0;
    if (top) *top = y0;
    if (x1 <= x0 || y1 <= y0) return AlphaCanvas(0, 0, xs);
    AlphaCanvas out(x1 - x0 + xs - 1, y1 - y0, xs);
    float sub_x = 0, sub_y = 0;
    stbtt_MakeGlyphBitmapSubpixelPrefilter(&info_, out.alpha.data(), out.width, out.height, out.width,
                                           scale * float(xs), scale, 0, 0, xs, 1, &sub_x, &sub_y, g);
    return out;
  }

  // The pen weight and capital height in font units, measured on a large
  // rendering: the ink across the middle of a stem, the height of H's ink.
  FaceMetrics units() const {
    constexpr float kProbeSize = 256.0f;
    const float s = scale(kProbeSize);
    FaceMetrics m{};
    for (char32_t c : {U'I', U'l', U'H'}) {
      if (!has(c)) continue;
      const AlphaCanvas probe = render(c, s, 1);
      const Box ink = ink_box(probe);
      if (ink.empty()) continue;
      m.stroke = row_ink(probe, (ink.y0 + ink.y1) / 2) / s;
      break;
    }
    for (char32_t c : {U'H', U'I', U'E'}) {
      if (!has(c)) continue;
      const Box ink = ink_box(render(c, s, 1));
      if (ink.empty()) continue;
      m.cap_height = (ink.y1 - ink.y0) / s;
      break;
    }
    if (m.cap_height <= 0) m.cap_height = 0.7f / s * kProbeSize;
    if (m.stroke <= 0) m.stroke = 0.12f * m.cap_height;
    return m;
  }

 private:
  stbtt_fontinfo info_{};
  bool ok_ = false;
};

const ImFontConfig* own_config(const ImFontAtlas* atlas, const ImFont* font) {
  for (const ImFontConfig& cfg : atlas->ConfigData)
    if (cfg.DstFont == font && !cfg.MergeMode) return &cfg;
  return nullptr;
}

}  // namespace

DisplayAccentPlan plan_display_accents(std::span<const std::uint8_t> ttf, const ImWchar* ranges) {
  const Face face(ttf);
  DisplayAccentPlan plan;
  if (face.ok()) plan.letters = letters_to_compose([&](char32_t c) { return face.has(c); }, ranges);
  plan.fallback_ranges = ranges_without(ranges, plan.letters);
  return plan;
}

ComposedGlyphs add_composed_glyphs(ImFontAtlas* atlas, ImFont* font, std::span<const std::uint8_t> ttf,
                                   std::span<const char32_t> letters) {
  ComposedGlyphs out;
  out.font = font;
  const ImFontConfig* cfg = own_config(atlas, font);
  const Face face(ttf, cfg ? cfg->FontNo : 0);
  // The base letters are copied as the atlas renders them, which needs the
  // same rendering: one row per pixel, whole-number oversampling across.
  if (!cfg || !face.ok() || cfg->OversampleV != 1 || cfg->OversampleH < 1) return out;
  const auto has = [&](char32_t c) { return face.has(c); };
  const float scale = face.scale(cfg->SizePixels);
  const int xs = cfg->OversampleH;
  const FaceMetrics units = face.units();
  const FaceMetrics metrics{units.stroke * scale, units.cap_height * scale};
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face.info(), &ascent, &descent, &gap);
  struct Rendered {
    AlphaCanvas canvas;
    int left = 0, top = 0;
  };
  std::map<char32_t, Rendered> bases;
  for (char32_t letter : letters) {
    const auto parts = decompose_letter(letter);
    if (!parts) continue;
    const char32_t base = base_in_face(*parts, has);
    if (!face.has(base)) continue;
    // A base serves several letters (e: é è ê ë ē ĕ ė ę ě): rendered once.
    auto [it, fresh] = bases.try_emplace(base);
    if (fresh) it->second.canvas = face.render(base, scale, xs, &it->second.left, &it->second.top);
    const auto& [base_canvas, left, top] = it->second;
    if (base_canvas.width <= 0) continue;
    ComposedLetter glyph = compose_letter(base_canvas, parts->mark, metrics);
    // Where the atlas will put it, near enough; the exact place is taken
    // from the base glyph once the atlas is built.
    const ImVec2 offset(float(left - glyph.base_x) / float(xs),
                        float(top - glyph.base_y) + std::round(float(ascent) * scale));
    const int rect = atlas->AddCustomRectFontGlyph(font, ImWchar(letter), glyph.canvas.width,
                                                   glyph.canvas.height, face.advance(base, scale), offset);
    out.entries.push_back({letter, base, rect, std::move(glyph)});
  }
  return out;
}

void paint_composed_glyphs(ImFontAtlas* atlas, const ComposedGlyphs& glyphs) {
  unsigned char* alpha8 = atlas->TexPixelsAlpha8;
  unsigned int* rgba32 = atlas->TexPixelsRGBA32;
  if (!glyphs.font || (!alpha8 && !rgba32)) return;
  ImFont* font = glyphs.font;
  for (const auto& e : glyphs.entries) {
    const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(e.rect);
    const AlphaCanvas& c = e.glyph.canvas;
    if (!r->IsPacked() || r->Width != c.width || r->Height != c.height) continue;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const std::size_t at = std::size_t(r->Y + y) * std::size_t(atlas->TexWidth) + (r->X + x);
        const std::uint8_t a = c.alpha[std::size_t(y) * c.width + x];
        if (alpha8) alpha8[at] = a;
        if (rgba32) rgba32[at] = IM_COL32(255, 255, 255, a);
      }
    // Same pen position and advance as the base letter; the base's texels
    // sit at (base_x, base_y) of the composed picture.
    const ImFontGlyph* base = font->FindGlyphNoFallback(ImWchar(e.base));
    auto* g = const_cast<ImFontGlyph*>(font->FindGlyphNoFallback(ImWchar(e.letter)));
    if (!base || !g || g == base) continue;
    const float xs = float(c.x_scale);
    g->X0 = base->X0 - float(e.glyph.base_x) / xs;
    g->Y0 = base->Y0 - float(e.glyph.base_y);
    g->X1 = g->X0 + float(c.width) / xs;
    g->Y1 = g->Y0 + float(c.height);
    g->AdvanceX = base->AdvanceX;
    if (int(e.letter) < font->IndexAdvanceX.Size) font->IndexAdvanceX[int(e.letter)] = base->AdvanceX;
  }
}

}  // namespace vxl
