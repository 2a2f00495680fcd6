// Accented letters for the display face. The face draws every letter as a
// comic capital but lacks most accented ones; a glyph taken from another
// face looks foreign beside it ("PRêT"). Each missing letter is composed
// instead: the face's own base letter with the mark drawn over or under it
// in the face's stroke weight, added to the font atlas as a glyph of its own.
//
// The pure pieces (which letters, their parts, the shapes of the marks and
// the rasteriser) are apart from the atlas glue so tables test them.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vxl {

// ---- Letters and their parts ----------------------------------------------

enum class Mark : std::uint8_t {
  Acute,
  Grave,
  Circumflex,
  Caron,
  Diaeresis,
  Ring,
  Tilde,
  DotAbove,
  DoubleAcute,
  Breve,
  Macron,
  Cedilla,
  CommaBelow,  // the cedilla of Latvian and Romanian letters (ģ ķ ļ ņ ŗ)
  Ogonek,
  Stroke,      // the slash of ł
  CaronRight,  // the apostrophe-like caron beside the stem (ľ)
  StemBar,     // the bar through the stem of Đ (and Ð)
  HighBar,     // the bar across the top of Ħ
  MidBar,      // the bar across the stem of Ŧ
  MiddleDot,   // the dot of Ŀ
};

struct LetterParts {
  char32_t base;
  Mark mark;
};

// The base letter and mark of an accented letter of Latin-1 and Latin
// Extended-A; none for other letters (Æ, Œ, ß, ı, …) and for non-letters.
std::optional<LetterParts> decompose_letter(char32_t letter);

// Whether a mark hangs under the base letter, and whether it sits over it
// (the others cross it or stand beside it).
bool mark_below(Mark mark);
bool mark_above(Mark mark);

using HasGlyph = std::function<bool(char32_t)>;

// The base to draw in a face: i and j take their dotless form under a mark
// above when the face has one.
char32_t base_in_face(const LetterParts& parts, const HasGlyph& face_has);

// The letters of `ranges` (ImGui's pairs, zero-ended) that a face lacks and
// can be composed from a base letter it has, in increasing order.
std::vector<char32_t> letters_to_compose(const HasGlyph& face_has, const ImWchar* ranges);

// `ranges` with `removed` (increasing) taken out, in the same form.
std::vector<ImWchar> ranges_without(const ImWchar* ranges, std::span<const char32_t> removed);

// ---- Coverage pictures and strokes -----------------------------------------

// An 8-bit coverage picture. The atlas renders the display face with
// horizontal oversampling, so a texel is 1/`x_scale` pixel wide and one
// pixel high; shapes are given in pixels.
struct AlphaCanvas {
  int width = 0;   // in texels
  int height = 0;  // in texels (= pixels)
  int x_scale = 1;
  std::vector<std::uint8_t> alpha;

  AlphaCanvas() = default;
  AlphaCanvas(int w, int h, int xs) : width(w), height(h), x_scale(xs), alpha(std::size_t(w) * h, 0) {}
  std::uint8_t at(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : alpha[std::size_t(y) * width + x];
  }
};

struct Pt {
  float x = 0, y = 0;  // pixels, y downwards
};

// A round-capped pen stroke through `points`, its width going from `w0` at
// the first point to `w1` at the last. One point makes a dot.
struct Stroke {
  std::vector<Pt> points;
  float w0 = 1, w1 = 1;
};

// Paints the strokes into the canvas, anti-aliased (each texel's covered
// share, sampled), keeping whatever ink is already there.
void rasterise(AlphaCanvas& canvas, std::span<const Stroke> strokes);

// The box the strokes' ink covers, in pixels: {x0, y0, x1, y1}.
struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};
Box strokes_box(std::span<const Stroke> strokes);

// The box of a canvas's ink (texels with at least `threshold` coverage), in
// pixels; empty when there is none.
Box ink_box(const AlphaCanvas& canvas, std::uint8_t threshold = 96);

// Ink coverage summed along the texel row through `y` pixels, in pixels: the
// width of the strokes it crosses.
float row_ink(const AlphaCanvas& canvas, float y);

// The centre, in pixels, of the first run of ink from the left along the row
// through `y`; none when the row is empty.
std::optional<float> first_stem_centre(const AlphaCanvas& canvas, float y);

// ---- Composing a letter ----------------------------------------------------

// What the marks take from the face at one size, in pixels.
struct FaceMetrics {
  float stroke = 1;       // the weight of the face's pen
  float cap_height = 10;  // the height of its capitals' ink
};

// Where a mark goes on a base letter and how large, in pixels of the base's
// canvas.
struct MarkFrame {
  Box ink;           // the base letter's ink
  float centre = 0;  // x the mark is centred on
  float stem = 0;    // x of the base's first stem
  float stroke = 1;  // the pen of the mark
  float gap = 1;     // between the base's ink and a mark
  float height = 3;  // of a mark above
  float depth = 3;   // of a mark below
  float foot = 0;    // x of the right end of the base's foot (ogonek)
};
MarkFrame mark_frame(const AlphaCanvas& base, const FaceMetrics& face);

// The pen strokes of a mark.
std::vector<Stroke> mark_strokes(Mark mark, const MarkFrame& frame);

// A composed letter: the base's texels copied at (base_x, base_y) of the
// canvas, the mark drawn over them, one empty texel all round.
struct ComposedLetter {
  AlphaCanvas canvas;
  int base_x = 0, base_y = 0;
};
ComposedLetter compose_letter(const AlphaCanvas& base, Mark mark, const FaceMetrics& face);

// ---- The font atlas --------------------------------------------------------

// Which letters the embedded display face gets composed, and the ranges the
// fallback face merged into it keeps (without those letters).
struct DisplayAccentPlan {
  std::vector<char32_t> letters;
  std::vector<ImWchar> fallback_ranges;
};
DisplayAccentPlan plan_display_accents(std::span<const std::uint8_t> ttf, const ImWchar* ranges);

// The composed letters of one display font, from their registration before
// the atlas is built until they are painted into it after.
struct ComposedGlyphs {
  ImFont* font = nullptr;
  struct Entry {
    char32_t letter;
    char32_t base;
    int rect;  // the atlas's custom rectangle
    ComposedLetter glyph;
  };
  std::vector<Entry> entries;
};

// Composes `letters` for `font` (added from `ttf` alone, before any merged
// face) and registers a glyph rectangle for each. Before the atlas is built.
ComposedGlyphs add_composed_glyphs(ImFontAtlas* atlas, ImFont* font, std::span<const std::uint8_t> ttf,
                                   std::span<const char32_t> letters);

// Paints the composed letters into the built atlas's texture and places each
// glyph on its base letter (same pen position, same advance).
void paint_composed_glyphs(ImFontAtlas* atlas, const ComposedGlyphs& glyphs);

}  // namespace vxl
