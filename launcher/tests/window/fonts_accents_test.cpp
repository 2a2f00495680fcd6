// Composed accented letters of the display face: their parts, which letters
// the face gets composed, the stroke rasteriser, where each mark lands, and
// the glyphs in a font atlas built headless.
#include "fonts_accents.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "window.h"

namespace vxl {
namespace {

const ImWchar kLatin[] = {0x0020, 0x017F, 0};

std::string hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
  return buf;
}

// ---- Letters and their parts ----------------------------------------------

TEST(AccentParts, DecomposesAccentedLettersAndNothingElse) {
  struct Case {
    char32_t letter;
    std::optional<LetterParts> parts;
  };
  const Case cases[] = {
      {U'é', LetterParts{'e', Mark::Acute}},
      {U'È', LetterParts{'E', Mark::Grave}},
      {U'ê', LetterParts{'e', Mark::Circumflex}},
      {U'ç', LetterParts{'c', Mark::Cedilla}},
      {U'Ç', LetterParts{'C', Mark::Cedilla}},
      {U'ï', LetterParts{'i', Mark::Diaeresis}},
      {U'ÿ', LetterParts{'y', Mark::Diaeresis}},
      {U'Ÿ', LetterParts{'Y', Mark::Diaeresis}},
      {U'ñ', LetterParts{'n', Mark::Tilde}},
      {U'ą', LetterParts{'a', Mark::Ogonek}},
      {U'Ę', LetterParts{'E', Mark::Ogonek}},
      {U'ł', LetterParts{'l', Mark::Stroke}},
      {U'Ł', LetterParts{'L', Mark::Stroke}},
      {U'ż', LetterParts{'z', Mark::DotAbove}},
      {U'ź', LetterParts{'z', Mark::Acute}},
      {U'Ő', LetterParts{'O', Mark::DoubleAcute}},
      {U'ů', LetterParts{'u', Mark::Ring}},
      {U'ğ', LetterParts{'g', Mark::Breve}},
      {U'ā', LetterParts{'a', Mark::Macron}},
      {U'ž', LetterParts{'z', Mark::Caron}},
      {U'ľ', LetterParts{'l', Mark::CaronRight}},
      {U'ņ', LetterParts{'n', Mark::CommaBelow}},
      {U'đ', LetterParts{'d', Mark::StemBar}},
      {U'Ħ', LetterParts{'H', Mark::HighBar}},
      {U'ŧ', LetterParts{'t', Mark::MidBar}},
      {U'Ŀ', LetterParts{'L', Mark::MiddleDot}},
      {U'İ', LetterParts{'I', Mark::DotAbove}},
      {U'Ž', LetterParts{'Z', Mark::Caron}},
      // First and last of the table, and letters that are no base + mark.
      {0xC0, LetterParts{'A', Mark::Grave}},
      {0x17E, LetterParts{'z', Mark::Caron}},
      {U'Æ', std::nullopt},
      {U'æ', std::nullopt},
      {U'Œ', std::nullopt},
      {U'œ', std::nullopt},
      {U'ß', std::nullopt},
      {U'ı', std::nullopt},
      {U'Ø', std::nullopt},
      {U'×', std::nullopt},
      {U'÷', std::nullopt},
      {U'ſ', std::nullopt},
      {U'Ĳ', std::nullopt},
      {U'e', std::nullopt},
      {0xBF, std::nullopt},
      {0x17F, std::nullopt},
      {0x180, std::nullopt},
      {0, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = decompose_letter(c.letter);
    ASSERT_EQ(got.has_value(), c.parts.has_value()) << hex(c.letter);
    if (!got) continue;
    EXPECT_EQ(got->base, c.parts->base) << hex(c.letter);
    EXPECT_EQ(got->mark, c.parts->mark) << hex(c.letter);
  }
}

TEST(AccentParts, EveryLetterPairHasTheSameMarkInBothCases) {
  // Each capital and small letter of a pair (Latin-1: 0x20 apart; Latin
  // Extended-A: neighbours) decompose alike, bases differing only in case.
  auto check = [](char32_t upper, char32_t lower) {
    const auto u = decompose_letter(upper), l = decompose_letter(lower);
    ASSERT_EQ(u.has_value(), l.has_value()) << hex(upper) << " " << hex(lower);
    if (!u) return;
    EXPECT_EQ(u->mark, l->mark) << hex(upper);
    EXPECT_EQ(char32_t(std::tolower(int(u->base))), l->base) << hex(upper);
    EXPECT_TRUE(std::isupper(int(u->base))) << hex(upper);
  };
  for (char32_t c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) check(c, c + 0x20);
  for (char32_t c = 0x100; c <= 0x12F; c += 2) check(c, c + 1);  // İ ı are no pair
  for (char32_t c = 0x132; c <= 0x137; c += 2) check(c, c + 1);
  for (char32_t c = 0x139; c <= 0x148; c += 2) check(c, c + 1);
  for (char32_t c = 0x14A; c <= 0x177; c += 2) check(c, c + 1);
  for (char32_t c = 0x179; c <= 0x17E; c += 2) check(c, c + 1);
}

TEST(AccentParts, DotlessBasesUnderMarksAboveWhenTheFaceHasThem) {
  const HasGlyph with_dotless = [](char32_t c) { return c < 0x80 || c == 0x131 || c == 0x237; };
  const HasGlyph without = [](char32_t c) { return c < 0x80; };
  EXPECT_EQ(base_in_face(*decompose_letter(U'í'), with_dotless), char32_t(0x131));
  EXPECT_EQ(base_in_face(*decompose_letter(U'ï'), with_dotless), char32_t(0x131));
  EXPECT_EQ(base_in_face(*decompose_letter(U'ĵ'), with_dotless), char32_t(0x237));
  EXPECT_EQ(base_in_face(*decompose_letter(U'į'), with_dotless), U'i');  // ogonek: the dot stays
  EXPECT_EQ(base_in_face(*decompose_letter(U'Í'), with_dotless), U'I');
  EXPECT_EQ(base_in_face(*decompose_letter(U'í'), without), U'i');
}

TEST(AccentCoverage, ComposesWhatTheFaceLacksFromBasesItHas) {
  // A face with a few letters: é of its own, no o at all.
  const std::set<char32_t> face = {'a', 'e', 'i', 'l', 'z', 'E', 0xE9};
  const auto letters = letters_to_compose([&](char32_t c) { return face.count(c) > 0; }, kLatin);
  const std::set<char32_t> got(letters.begin(), letters.end());
  EXPECT_TRUE(std::is_sorted(letters.begin(), letters.end()));
  for (char32_t c : {U'à', U'â', U'ą', U'è', U'ê', U'ę', U'È', U'Ę', U'í', U'ł', U'ż', U'ž'})
    EXPECT_TRUE(got.count(c)) << hex(c);
  for (char32_t c : {U'é', U'ó', U'ö', U'Ł', U'À', U'æ', U'e'}) EXPECT_FALSE(got.count(c)) << hex(c);
}

TEST(AccentCoverage, TheDisplayFaceKeepsItsOwnLettersAndComposesTheRest) {
  const DisplayAccentPlan plan = plan_display_accents(embedded_font_display(), kLatin);
  const std::set<char32_t> composed(plan.letters.begin(), plan.letters.end());
  const std::u32string wanted =
      U"éèêàâçîïôùûÿÉÈÊÀÇÂÎÏÔÙÛŸ"  // French
      U"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"        // Polish
      U"áíóúñÁÍÓÚÑ"                // Spanish
      U"ěšřžůőű";                  // Czech, Hungarian
  for (char32_t c : wanted) EXPECT_TRUE(composed.count(c)) << hex(c);
  // The face's own accented letters, and what is no base + mark.
  for (char32_t c : std::u32string(U"äåæöøüßÄÅÆÖØÜ¡¿Œœĳı")) EXPECT_FALSE(composed.count(c)) << hex(c);

  // The fallback face keeps everything else of the ranges.
  std::set<char32_t> fallback;
  for (std::size_t i = 0; i + 1 < plan.fallback_ranges.size(); i += 2)
    for (char32_t c = plan.fallback_ranges[i]; c <= plan.fallback_ranges[i + 1]; ++c) fallback.insert(c);
  EXPECT_EQ(plan.fallback_ranges.back(), 0);
  for (char32_t c = 0x20; c <= 0x17F; ++c) EXPECT_NE(composed.count(c) > 0, fallback.count(c) > 0) << hex(c);
}

TEST(AccentCoverage, RangesWithoutRemovedLetters) {
  struct Case {
    std::vector<ImWchar> ranges;
    std::vector<char32_t> removed;
    std::vector<ImWchar> want;
  };
  const Case cases[] = {
      {{0x20, 0x7F, 0}, {}, {0x20, 0x7F, 0}},
      {{0x20, 0x7F, 0}, {0x20, 0x41, 0x42, 0x7F}, {0x21, 0x40, 0x43, 0x7E, 0}},
      {{0x41, 0x41, 0x50, 0x52, 0}, {0x41, 0x51}, {0x50, 0x50, 0x52, 0x52, 0}},  // a range emptied
      {{0x41, 0x43, 0}, {0x30, 0x42, 0x44}, {0x41, 0x41, 0x43, 0x43, 0}},        // outside: ignored
      {{0}, {0x41}, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ranges_without(c.ranges.data(), c.removed), c.want);
}

// ---- The rasteriser --------------------------------------------------------

TEST(AccentStrokes, CoverageAddsUpToThePenWidth) {
  // Vertical strokes on a canvas oversampled twice across: the ink along a
  // row is the pen's width, wherever the stroke falls between texels.
  for (float w : {1.2f, 2.0f, 2.7f, 5.0f})
    for (float x : {6.0f, 6.3f, 6.75f}) {
      AlphaCanvas c(30, 20, 2);
      const Stroke s{{{x, 3}, {x, 17}}, w, w};
      rasterise(c, std::span(&s, 1));
      EXPECT_NEAR(row_ink(c, 10), w, 0.08f) << w << " at " << x;
      EXPECT_NEAR(*first_stem_centre(c, 10), x, 0.1f) << w << " at " << x;
      const Box ink = ink_box(c, 128);
      EXPECT_NEAR(ink.x1 - ink.x0, w, 0.6f) << w;
      EXPECT_NEAR(ink.y0, 3 - w / 2, 1.0f) << w;  // round caps
    }
}

TEST(AccentStrokes, TaperedStrokesDotsAndExistingInk) {
  AlphaCanvas c(60, 30, 2);
  const Stroke taper{{{4, 15}, {26, 15}}, 1.0f, 4.0f};
  rasterise(c, std::span(&taper, 1));
  float thin = 0, thick = 0;
  for (int y = 0; y < c.height; ++y) {
    thin += c.at(12, y);   // x = 6 px
    thick += c.at(48, y);  // x = 24 px
  }
  EXPECT_NEAR(thin / 255, 1.0f + 3.0f * 2 / 22, 0.25f);
  EXPECT_NEAR(thick / 255, 1.0f + 3.0f * 20 / 22, 0.25f);

  // A dot is round: as tall as it is wide, centred where asked.
  AlphaCanvas d(40, 20, 2);
  const Stroke dot{{{10, 10}}, 5.0f, 5.0f};
  rasterise(d, std::span(&dot, 1));
  float down = 0, weighted_y = 0, total = 0;
  for (int y = 0; y < d.height; ++y) {
    down += float(d.at(20, y)) / 255;  // the column through x = 10.25
    for (int x = 0; x < d.width; ++x) {
      total += d.at(x, y);
      weighted_y += float(d.at(x, y)) * (float(y) + 0.5f);
    }
  }
  EXPECT_NEAR(row_ink(d, 10), 5.0f, 0.15f);
  EXPECT_NEAR(down, 5.0f, 0.15f);
  EXPECT_NEAR(*first_stem_centre(d, 10), 10.0f, 0.1f);
  EXPECT_NEAR(weighted_y / total, 10.0f, 0.1f);
  EXPECT_NEAR(total / 255 / 2, 3.14159f * 2.5f * 2.5f, 0.5f);  // two texels a pixel

  // Ink already there stays; strokes off the canvas are clipped.
  AlphaCanvas full(8, 8, 2);
  std::fill(full.alpha.begin(), full.alpha.end(), 200);
  const Stroke off{{{-10, -10}, {3, 3}, {40, 40}}, 3.0f, 3.0f};
  rasterise(full, std::span(&off, 1));
  EXPECT_TRUE(std::all_of(full.alpha.begin(), full.alpha.end(), [](std::uint8_t a) { return a >= 200; }));
  EXPECT_EQ(full.at(6, 2), 255);  // (3.25, 2.5) px: on the pen's line
}

// ---- Where marks land ------------------------------------------------------

// A stand-in letter: an L-like stem and foot, 3 px thick, 20 px tall.
AlphaCanvas stand_in_letter() {
  AlphaCanvas base(30, 24, 2);
  const Stroke l{{{3, 2}, {3, 21}, {12, 21}}, 3.0f, 3.0f};
  rasterise(base, std::span(&l, 1));
  return base;
}

TEST(AccentMarks, EachMarkLandsAboveBelowOrAcrossItsBase) {
  const AlphaCanvas base = stand_in_letter();
  const Box bink = ink_box(base);
  const FaceMetrics face{3.0f, 20.0f};
  enum Where { Above, Below, Across };
  const std::pair<Mark, Where> marks[] = {
      {Mark::Acute, Above},       {Mark::Grave, Above},      {Mark::Circumflex, Above},
      {Mark::Caron, Above},       {Mark::Diaeresis, Above},  {Mark::Ring, Above},
      {Mark::Tilde, Above},       {Mark::DotAbove, Above},   {Mark::DoubleAcute, Above},
      {Mark::Breve, Above},       {Mark::Macron, Above},     {Mark::Cedilla, Below},
      {Mark::CommaBelow, Below},  {Mark::Ogonek, Below},     {Mark::Stroke, Across},
      {Mark::CaronRight, Across}, {Mark::StemBar, Across},   {Mark::HighBar, Across},
      {Mark::MidBar, Across},     {Mark::MiddleDot, Across},
  };
  for (const auto& [mark, where] : marks) {
    SCOPED_TRACE(int(mark));
    EXPECT_EQ(mark_below(mark), where == Below);
    EXPECT_EQ(mark_above(mark), where == Above);
    const ComposedLetter g = compose_letter(base, mark, face);
    const AlphaCanvas& c = g.canvas;
    // The base is there texel for texel (the mark only adds ink).
    for (int y = 0; y < base.height; ++y)
      for (int x = 0; x < base.width; ++x) ASSERT_GE(c.at(x + g.base_x, y + g.base_y), base.at(x, y));
    // One empty texel all round: the atlas packs it without padding.
    for (int x = 0; x < c.width; ++x) ASSERT_EQ(c.at(x, 0) + c.at(x, c.height - 1), 0);
    for (int y = 0; y < c.height; ++y) ASSERT_EQ(c.at(0, y) + c.at(c.width - 1, y), 0);
    // The mark alone: what the composed letter has beyond the base.
    AlphaCanvas mark_only(c.width, c.height, c.x_scale);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const int extra = c.at(x, y) - base.at(x - g.base_x, y - g.base_y);
        mark_only.alpha[std::size_t(y) * c.width + x] = std::uint8_t(std::max(0, extra));
      }
    const Box m = ink_box(mark_only);
    ASSERT_FALSE(m.empty());
    const float top = bink.y0 + float(g.base_y), bottom = bink.y1 + float(g.base_y);
    switch (where) {
      case Above:
        EXPECT_LT(m.y1, top) << "a gap between mark and letter";
        EXPECT_GT(m.y0, top - 12.0f) << "no taller than the letter's top fifth or so";
        break;
      case Below:
        EXPECT_GT(m.y1, bottom + 3.0f);
        EXPECT_LT(m.y1, bottom + 12.0f);
        break;
      case Across:
        EXPECT_GE(m.y0, top - 1.0f);
        EXPECT_LE(m.y1, bottom + 1.0f);
        break;
    }
  }
}

TEST(AccentMarks, StrokeCrossesTheStemAndOgonekHangsFromTheFoot) {
  const AlphaCanvas base = stand_in_letter();
  const MarkFrame f = mark_frame(base, {3.0f, 20.0f});
  EXPECT_NEAR(f.stem, 3.0f, 0.2f);
  EXPECT_NEAR(f.foot, 13.5f, 0.6f);  // the foot ends at x = 12 + its pen's half
  const Box stroke = strokes_box(mark_strokes(Mark::Stroke, f));
  EXPECT_LT(stroke.x0, f.stem - 2.0f);
  EXPECT_GT(stroke.x1, f.stem + 2.0f);
  const Box ogonek = strokes_box(mark_strokes(Mark::Ogonek, f));
  EXPECT_GT(ogonek.x1, f.foot - 3.0f);
  EXPECT_LT(ogonek.x1, f.foot + 3.0f);
  // The pen follows the face's weight.
  const MarkFrame heavy = mark_frame(base, {6.0f, 20.0f});
  EXPECT_GT(heavy.stroke, f.stroke * 1.6f);
}

// ---- The glyphs in a built atlas -------------------------------------------

class AccentAtlas : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
  }
  void TearDown() override { ImGui::DestroyContext(ctx_); }

  // Alpha of the glyph's texels, by row, from the RGBA texture the renderer
  // uploads.
  struct Ink {
    float top = 1e9f, bottom = -1e9f;  // pixels, from the line's top
    std::vector<std::vector<std::uint8_t>> rows;
  };
  Ink ink_of(const ImFontGlyph* g) {
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    Ink ink;
    const int u0 = int(std::lround(g->U0 * w)), u1 = int(std::lround(g->U1 * w));
    const int v0 = int(std::lround(g->V0 * h)), v1 = int(std::lround(g->V1 * h));
    for (int y = v0; y < v1; ++y) {
      ink.rows.emplace_back();
      for (int x = u0; x < u1; ++x) {
        const std::uint8_t a = px[(std::size_t(y) * w + x) * 4 + 3];
        ink.rows.back().push_back(a);
        if (a >= 96) {
          ink.top = std::min(ink.top, g->Y0 + float(y - v0));
          ink.bottom = std::max(ink.bottom, g->Y0 + float(y - v0 + 1));
        }
      }
    }
    return ink;
  }

  bool is_custom(const ImFont* font, char32_t c) {
    for (const ImFontAtlasCustomRect& r : ImGui::GetIO().Fonts->CustomRects)
      if (r.Font == font && r.GlyphID == unsigned(c)) return true;
    return false;
  }

  ImGuiContext* ctx_ = nullptr;
};

TEST_F(AccentAtlas, DisplayFontGetsComposedGlyphsOnItsBaseLetters) {
  for (float zoom : {1.0f, 1.5f}) {
    build_ui_fonts(zoom);
    for (float size : {18.0f, 25.0f, 58.0f}) {
      SCOPED_TRACE(std::to_string(size) + " at zoom " + std::to_string(zoom));
      const ImFont* font = ui_font(FontFamily::Bangers, size);
      ASSERT_NE(font, nullptr);
      // Texels per pixel across, as the atlas renders the face.
      const float xs = float(font->ConfigData->OversampleH);
      struct Case {
        char32_t letter, base;
        bool below;
      };
      for (const Case c : {Case{U'ê', 'e', false}, Case{U'É', 'E', false}, Case{U'ą', 'a', true},
                           Case{U'ç', 'c', true}, Case{U'ł', 'l', false}}) {
        SCOPED_TRACE(hex(c.letter));
        const ImFontGlyph* g = font->FindGlyphNoFallback(ImWchar(c.letter));
        const ImFontGlyph* b = font->FindGlyphNoFallback(ImWchar(c.base));
        ASSERT_TRUE(g && b);
        EXPECT_TRUE(is_custom(font, c.letter));
        EXPECT_EQ(g->AdvanceX, b->AdvanceX);
        EXPECT_EQ(font->GetCharAdvance(ImWchar(c.letter)), b->AdvanceX);
        const Ink gi = ink_of(g), bi = ink_of(b);
        ASSERT_LT(bi.top, bi.bottom);
        if (c.letter == U'ł') {
          // Within the letter's height, ink where l has none: the slash.
          EXPECT_GE(gi.top, bi.top - 1.0f);
          EXPECT_LE(gi.bottom, bi.bottom + 1.0f);
          int more = 0;
          const int dx = int(std::lround((b->X0 - g->X0) * xs)), dy = int(std::lround(b->Y0 - g->Y0));
          for (std::size_t y = 0; y < gi.rows.size(); ++y)
            for (std::size_t x = 0; x < gi.rows[y].size(); ++x) {
              const int by = int(y) - dy, bx = int(x) - dx;
              const int under = by >= 0 && by < int(bi.rows.size()) && bx >= 0 && bx < int(bi.rows[by].size())
                                    ? bi.rows[by][bx]
                                    : 0;
              if (gi.rows[y][x] >= 128 && under < 32) ++more;
            }
          EXPECT_GT(more, 4);
        } else if (c.below) {
          EXPECT_GT(gi.bottom, bi.bottom + 1.0f);
          EXPECT_NEAR(gi.top, bi.top, 0.5f);
        } else {
          EXPECT_LT(gi.top, bi.top - 1.5f);
          EXPECT_NEAR(gi.bottom, bi.bottom, 0.5f);
          // Above the letter, within the line.
          EXPECT_GE(gi.top, 0.0f);
        }
        // The base letter's own texels, in place: same pen position.
        const int dx = int(std::lround((b->X0 - g->X0) * xs)), dy = int(std::lround(b->Y0 - g->Y0));
        EXPECT_NEAR(b->X0 - g->X0, float(dx) / xs, 1e-3f);
        for (std::size_t y = 0; y < bi.rows.size(); ++y)
          for (std::size_t x = 0; x < bi.rows[y].size(); ++x)
            ASSERT_GE(gi.rows[y + dy][x + dx], bi.rows[y][x]) << x << "," << y;
      }
      // Letters it has stay its own; Œ still comes from the fallback face.
      EXPECT_FALSE(is_custom(font, U'ä'));
      EXPECT_NE(font->FindGlyphNoFallback(ImWchar(U'ä')), nullptr);
      EXPECT_NE(font->FindGlyphNoFallback(ImWchar(U'Œ')), nullptr);
      EXPECT_FALSE(is_custom(font, U'Œ'));
    }
    // The text faces are untouched.
    EXPECT_FALSE(is_custom(ui_font(FontFamily::Bold, kBodySize), U'é'));
    EXPECT_NE(ui_font(FontFamily::Bold, kBodySize)->FindGlyphNoFallback(ImWchar(U'é')), nullptr);
  }
}

}  // namespace
}  // namespace vxl
