// The pure pieces of the composed accented letters: their parts, the shapes
// of the marks and the rasteriser.
#include "fonts_accents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace vxl {

// ---- Letters and their parts ----------------------------------------------

namespace {

// One composable letter: the face's base letter and the mark drawn onto it.
struct PartsRow {
  char32_t letter;
  char32_t base;
  Mark mark;
};

using M = Mark;

// Ordered by letter. Ď ď Ť ť keep the caron above: the display face's small
// letters are capitals, and a caron beside the bowl of a D would touch it.
// Ľ ľ take the caron beside the stem, where an L has room. For the same
// reason ð is drawn as its capital Ð, a D with a bar.
// clang-format off
constexpr std::array kParts = std::to_array<PartsRow>({
    {0xC0, 'A', M::Grave},        {0xC1, 'A', M::Acute},        {0xC2, 'A', M::Circumflex},   {0xC3, 'A', M::Tilde},
    {0xC4, 'A', M::Diaeresis},    {0xC5, 'A', M::Ring},         {0xC7, 'C', M::Cedilla},      {0xC8, 'E', M::Grave},
    {0xC9, 'E', M::Acute},        {0xCA, 'E', M::Circumflex},   {0xCB, 'E', M::Diaeresis},    {0xCC, 'I', M::Grave},
    {0xCD, 'I', M::Acute},        {0xCE, 'I', M::Circumflex},   {0xCF, 'I', M::Diaeresis},    {0xD0, 'D', M::StemBar},
    {0xD1, 'N', M::Tilde},        {0xD2, 'O', M::Grave},        {0xD3, 'O', M::Acute},        {0xD4, 'O', M::Circumflex},
    {0xD5, 'O', M::Tilde},        {0xD6, 'O', M::Diaeresis},    {0xD9, 'U', M::Grave},        {0xDA, 'U', M::Acute},
    {0xDB, 'U', M::Circumflex},   {0xDC, 'U', M::Diaeresis},    {0xDD, 'Y', M::Acute},        {0xE0, 'a', M::Grave},
    {0xE1, 'a', M::Acute},        {0xE2, 'a', M::Circumflex},   {0xE3, 'a', M::Tilde},        {0xE4, 'a', M::Diaeresis},
    {0xE5, 'a', M::Ring},         {0xE7, 'c', M::Cedilla},      {0xE8, 'e', M::Grave},        {0xE9, 'e', M::Acute},
    {0xEA, 'e', M::Circumflex},   {0xEB, 'e', M::Diaeresis},    {0xEC, 'i', M::Grave},        {0xED, 'i', M::Acute},
    {0xEE, 'i', M::Circumflex},   {0xEF, 'i', M::Diaeresis},    {0xF0, 'd', M::StemBar},      {0xF1, 'n', M::Tilde},
    {0xF2, 'o', M::Grave},        {0xF3, 'o', M::Acute},        {0xF4, 'o', M::Circumflex},   {0xF5, 'o', M::Tilde},
    {0xF6, 'o', M::Diaeresis},    {0xF9, 'u', M::Grave},        {0xFA, 'u', M::Acute},        {0xFB, 'u', M::Circumflex},
    {0xFC, 'u', M::Diaeresis},    {0xFD, 'y', M::Acute},        {0xFF, 'y', M::Diaeresis},    {0x100, 'A', M::Macron},
    {0x101, 'a', M::Macron},      {0x102, 'A', M::Breve},       {0x103, 'a', M::Breve},       {0x104, 'A', M::Ogonek},
    {0x105, 'a', M::Ogonek},      {0x106, 'C', M::Acute},       {0x107, 'c', M::Acute},       {0x108, 'C', M::Circumflex},
    {0x109, 'c', M::Circumflex},  {0x10A, 'C', M::DotAbove},    {0x10B, 'c', M::DotAbove},    {0x10C, 'C', M::Caron},
    {0x10D, 'c', M::Caron},       {0x10E, 'D', M::Caron},       {0x10F, 'd', M::Caron},       {0x110, 'D', M::StemBar},
    {0x111, 'd', M::StemBar},     {0x112, 'E', M::Macron},      {0x113, 'e', M::Macron},      {0x114, 'E', M::Breve},
    {0x115, 'e', M::Breve},       {0x116, 'E', M::DotAbove},    {0x117, 'e', M::DotAbove},    {0x118, 'E', M::Ogonek},
    {0x119, 'e', M::Ogonek},      {0x11A, 'E', M::Caron},       {0x11B, 'e', M::Caron},       {0x11C, 'G', M::Circumflex},
    {0x11D, 'g', M::Circumflex},  {0x11E, 'G', M::Breve},       {0x11F, 'g', M::Breve},       {0x120, 'G', M::DotAbove},
    {0x121, 'g', M::DotAbove},    {0x122, 'G', M::CommaBelow},  {0x123, 'g', M::CommaBelow},  {0x124, 'H', M::Circumflex},
    {0x125, 'h', M::Circumflex},  {0x126, 'H', M::HighBar},     {0x127, 'h', M::HighBar},     {0x128, 'I', M::Tilde},
    {0x129, 'i', M::Tilde},       {0x12A, 'I', M::Macron},      {0x12B, 'i', M::Macron},      {0x12C, 'I', M::Breve},
    {0x12D, 'i', M::Breve},       {0x12E, 'I', M::Ogonek},      {0x12F, 'i', M::Ogonek},      {0x130, 'I', M::DotAbove},
    {0x134, 'J', M::Circumflex},  {0x135, 'j', M::Circumflex},  {0x136, 'K', M::CommaBelow},  {0x137, 'k', M::CommaBelow},
    {0x139, 'L', M::Acute},       {0x13A, 'l', M::Acute},       {0x13B, 'L', M::CommaBelow},  {0x13C, 'l', M::CommaBelow},
    {0x13D, 'L', M::CaronRight},  {0x13E, 'l', M::CaronRight},  {0x13F, 'L', M::MiddleDot},   {0x140, 'l', M::MiddleDot},
    {0x141, 'L', M::Stroke},      {0x142, 'l', M::Stroke},      {0x143, 'N', M::Acute},       {0x144, 'n', M::Acute},
    {0x145, 'N', M::CommaBelow},  {0x146, 'n', M::CommaBelow},  {0x147, 'N', M::Caron},       {0x148, 'n', M::Caron},
    {0x14C, 'O', M::Macron},      {0x14D, 'o', M::Macron},      {0x14E, 'O', M::Breve},       {0x14F, 'o', M::Breve},
    {0x150, 'O', M::DoubleAcute}, {0x151, 'o', M::DoubleAcute}, {0x154, 'R', M::Acute},       {0x155, 'r', M::Acute},
    {0x156, 'R', M::CommaBelow},  {0x157, 'r', M::CommaBelow},  {0x158, 'R', M::Caron},       {0x159, 'r', M::Caron},
    {0x15A, 'S', M::Acute},       {0x15B, 's', M::Acute},       {0x15C, 'S', M::Circumflex},  {0x15D, 's', M::Circumflex},
    {0x15E, 'S', M::Cedilla},     {0x15F, 's', M::Cedilla},     {0x160, 'S', M::Caron},       {0x161, 's', M::Caron},
    {0x162, 'T', M::Cedilla},     {0x163, 't', M::Cedilla},     {0x164, 'T', M::Caron},       {0x165, 't', M::Caron},
    {0x166, 'T', M::MidBar},      {0x167, 't', M::MidBar},      {0x168, 'U', M::Tilde},       {0x169, 'u', M::Tilde},
    {0x16A, 'U', M::Macron},      {0x16B, 'u', M::Macron},      {0x16C, 'U', M::Breve},       {0x16D, 'u', M::Breve},
    {0x16E, 'U', M::Ring},        {0x16F, 'u', M::Ring},        {0x170, 'U', M::DoubleAcute}, {0x171, 'u', M::DoubleAcute},
    {0x172, 'U', M::Ogonek},      {0x173, 'u', M::Ogonek},      {0x174, 'W', M::Circumflex},  {0x175, 'w', M::Circumflex},
    {0x176, 'Y', M::Circumflex},  {0x177, 'y', M::Circumflex},  {0x178, 'Y', M::Diaeresis},   {0x179, 'Z', M::Acute},
    {0x17A, 'z', M::Acute},       {0x17B, 'Z', M::DotAbove},    {0x17C, 'z', M::DotAbove},    {0x17D, 'Z', M::Caron},
    {0x17E, 'z', M::Caron},
});
// clang-format on

static_assert(std::is_sorted(kParts.begin(), kParts.end(),
                             [](const PartsRow& a, const PartsRow& b) { return a.letter < b.letter; }));

}  // namespace

// The binary search relies on the table's order, which the static_assert checks at compile time. A
// letter not in the table gives nothing.
std::optional<LetterParts> decompose_letter(char32_t letter) {
  auto it = std::lower_bound(kParts.begin(), kParts.end(), letter,
                             [](const PartsRow& r, char32_t c) { return r.letter < c; });
  if (it == kParts.end() || it->letter != letter) return std::nullopt;
  return LetterParts{it->base, it->mark};
}

bool mark_below(Mark mark) {
  return mark == Mark::Cedilla || mark == Mark::CommaBelow || mark == Mark::Ogonek;
}

// The default branch makes every mark not listed here count as above. Bars, the stroke, the middle
// dot and the caron beside the stem are neither above nor below.
bool mark_above(Mark mark) {
  switch (mark) {
    case Mark::Cedilla:
    case Mark::CommaBelow:
    case Mark::Ogonek:
    case Mark::Stroke:
    case Mark::CaronRight:
    case Mark::StemBar:
    case Mark::HighBar:
    case Mark::MidBar:
    case Mark::MiddleDot:
      return false;
    default:
      return true;
  }
}

// A mark above i or j takes the place of its dot, so the dotless forms are used when the face has
// them; otherwise the plain letter is used.
char32_t base_in_face(const LetterParts& parts, const HasGlyph& face_has) {
  const bool above = mark_above(parts.mark);
  if (above && parts.base == U'i' && face_has(0x131)) return 0x131;  // ı
  if (above && parts.base == U'j' && face_has(0x237)) return 0x237;  // ȷ
  return parts.base;
}

// Walks the zero-terminated pairs [first, last] of `ranges`. It keeps each letter the face lacks
// whose parts it has. Sorting and removing repeats covers ranges that overlap.
std::vector<char32_t> letters_to_compose(const HasGlyph& face_has, const ImWchar* ranges) {
  std::vector<char32_t> out;
  for (const ImWchar* r = ranges; r && r[0]; r += 2) {
    for (char32_t c = r[0]; c <= char32_t(r[1]); ++c) {
      if (face_has(c)) continue;
      auto parts = decompose_letter(c);
      if (parts && face_has(base_in_face(*parts, face_has))) out.push_back(c);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// `removed` is read in ascending order, and each hit splits the current range. Example: [10, 20]
// minus {12, 13, 20} gives [10, 11] and [14, 19]. An entry below the current start is skipped. The
// output ends with the 0 the toolkit's range lists need.
std::vector<ImWchar> ranges_without(const ImWchar* ranges, std::span<const char32_t> removed) {
  std::vector<ImWchar> out;
  auto open = [&](char32_t a, char32_t b) {
    out.push_back(ImWchar(a));
    out.push_back(ImWchar(b));
  };
  for (const ImWchar* r = ranges; r && r[0]; r += 2) {
    char32_t start = r[0];
    const char32_t last = r[1];
    for (char32_t c : removed) {
      if (c < start || c > last) continue;
      if (c > start) open(start, c - 1);
      start = c + 1;
    }
    if (start <= last) open(start, last);
  }
  out.push_back(0);
  return out;
}

// ---- Coverage pictures and strokes -----------------------------------------

namespace {

struct Segment {
  Pt a, b;
  float ra, rb;  // pen radius at each end
};

// A stroke with one point becomes a zero-length segment, which is a round dot. An empty stroke
// adds nothing.
std::vector<Segment> segments_of(std::span<const Stroke> strokes) {
  std::vector<Segment> out;
  for (const Stroke& s : strokes) {
    if (s.points.empty()) continue;
    if (s.points.size() == 1) {
      out.push_back({s.points[0], s.points[0], s.w0 / 2, s.w0 / 2});
      continue;
    }
    // The width changes along the path's length.
    float total = 0;
    for (std::size_t i = 1; i < s.points.size(); ++i)
      total += std::hypot(s.points[i].x - s.points[i - 1].x, s.points[i].y - s.points[i - 1].y);
    float done = 0;
    for (std::size_t i = 1; i < s.points.size(); ++i) {
      const Pt a = s.points[i - 1], b = s.points[i];
      const float len = std::hypot(b.x - a.x, b.y - a.y);
      // When every point coincides, total is 0 and the width runs from w0 to w1 over each segment.
      // Example: lengths 3 and 1, w0 2, w1 1 give radii 1 → 0.625, then 0.625 → 0.5.
      const float ta = total > 0 ? done / total : 0, tb = total > 0 ? (done + len) / total : 1;
      out.push_back({a, b, (s.w0 + (s.w1 - s.w0) * ta) / 2, (s.w0 + (s.w1 - s.w0) * tb) / 2});
      done += len;
    }
  }
  return out;
}

// How far a point lies outside a segment's pen (negative inside).
float outside(const Segment& s, float x, float y) {
  // The point is projected onto the segment and clamped to its ends. The pen radius is
  // interpolated at that same t. A zero-length segment gives t 0, so it acts as a circle.
  const float dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((x - s.a.x) * dx + (y - s.a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const float px = s.a.x + t * dx - x, py = s.a.y + t * dy - y;
  return std::sqrt(px * px + py * py) - (s.ra + (s.rb - s.ra) * t);
}

}  // namespace

// The box includes the pen radius at both ends of each segment. No segments gives the default Box.
Box strokes_box(std::span<const Stroke> strokes) {
  Box b{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  bool any = false;
  for (const Segment& s : segments_of(strokes)) {
    any = true;
    b.x0 = std::min({b.x0, s.a.x - s.ra, s.b.x - s.rb});
    b.y0 = std::min({b.y0, s.a.y - s.ra, s.b.y - s.rb});
    b.x1 = std::max({b.x1, s.a.x + s.ra, s.b.x + s.rb});
    b.y1 = std::max({b.y1, s.a.y + s.ra, s.b.y + s.rb});
  }
  return any ? b : Box{};
}

// Canvas x is oversampled by x_scale, while letters are measured in pixels, so texel 5 at x_scale
// 2 samples x 2.75. Only texels within one pixel of the strokes' box are visited.
void rasterise(AlphaCanvas& canvas, std::span<const Stroke> strokes) {
  const std::vector<Segment> segs = segments_of(strokes);
  if (segs.empty() || canvas.width <= 0 || canvas.height <= 0) return;
  const Box box = strokes_box(strokes);
  const float xs = float(canvas.x_scale);
  // A texel holds the coverage of a one-pixel square around its centre, the
  // way the atlas filters the face's oversampled glyphs: the ink fades over
  // one pixel across the pen's edge.
  const int tx0 = std::max(0, int(std::floor((box.x0 - 1) * xs)));
  const int tx1 = std::min(canvas.width - 1, int(std::ceil((box.x1 + 1) * xs)));
  const int ty0 = std::max(0, int(std::floor(box.y0 - 1)));
  const int ty1 = std::min(canvas.height - 1, int(std::ceil(box.y1 + 1)));
  for (int ty = ty0; ty <= ty1; ++ty) {
    const float y = float(ty) + 0.5f;
    for (int tx = tx0; tx <= tx1; ++tx) {
      const float x = (float(tx) + 0.5f) / xs;
      float d = std::numeric_limits<float>::max();
      for (const Segment& s : segs) d = std::min(d, outside(s, x, y));
      // On the pen's edge, d is 0, so coverage is 0.5 and the alpha is 128. Coverage is full at
      // half a pixel inside the edge and zero at half a pixel outside.
      const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (cover <= 0) continue;
      std::uint8_t& a = canvas.alpha[std::size_t(ty) * canvas.width + tx];
      // Taking the maximum means overlapping strokes, or a stroke over the base's ink, never add
      // up past full ink.
      a = std::max(a, std::uint8_t(std::lround(cover * 255)));
    }
  }
}

// The result is in letter units with exclusive ends. Texels 4 to 9 at x_scale 3 give x from 4/3 to
// 10/3. No texel at the threshold gives an empty Box.
Box ink_box(const AlphaCanvas& canvas, std::uint8_t threshold) {
  int x0 = canvas.width, y0 = canvas.height, x1 = -1, y1 = -1;
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x)
      if (canvas.at(x, y) >= threshold) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return {};
  const float xs = float(canvas.x_scale);
  return {float(x0) / xs, float(y0), float(x1 + 1) / xs, float(y1 + 1)};
}

float row_ink(const AlphaCanvas& canvas, float y) {
  const int ty = int(std::floor(y));
  if (ty < 0 || ty >= canvas.height) return 0;
  int sum = 0;
  for (int x = 0; x < canvas.width; ++x) sum += canvas.at(x, ty);
  // The sum of a row's coverage as a width in pixels: 6 full texels at x_scale 3 give 2. A row
  // outside the canvas gives 0.
  return float(sum) / 255.0f / float(canvas.x_scale);
}

std::optional<float> first_stem_centre(const AlphaCanvas& canvas, float y) {
  const int ty = int(std::floor(y));
  if (ty < 0 || ty >= canvas.height) return std::nullopt;
  // The run is where coverage passes half; its centre weighs the texels by
  // coverage so a stem between texels is found between them.
  int x = 0;
  while (x < canvas.width && canvas.at(x, ty) < 128) ++x;
  if (x == canvas.width) return std::nullopt;
  int start = x;
  while (start > 0 && canvas.at(start - 1, ty) > 0) --start;
  int end = x;
  while (end < canvas.width && canvas.at(end, ty) >= 128) ++end;
  while (end < canvas.width && canvas.at(end, ty) > 0 && canvas.at(end, ty) <= canvas.at(end - 1, ty)) ++end;
  double sum = 0, weighted = 0;
  for (int i = start; i < end; ++i) {
    sum += canvas.at(i, ty);
    weighted += canvas.at(i, ty) * (i + 0.5);
  }
  // sum is never zero, because the texel found at 128 or above is inside the run.
  return float(weighted / sum) / float(canvas.x_scale);
}

// ---- Composing a letter ----------------------------------------------------

namespace {

// Right end of the ink in the base's last stroke height: where an ogonek
// hangs (the right leg of A, the end of E's foot).
float foot_right(const AlphaCanvas& base, const Box& ink, float stroke) {
  // Only rows within one stroke height of the ink's bottom are scanned. Each row scans from the
  // right and stops at the best column so far, so only farther ink can move `right`.
  const int y1 = int(ink.y1) - 1;
  const int y0 = std::max(0, int(std::floor(ink.y1 - stroke)));
  int right = -1;
  for (int y = y0; y <= y1; ++y)
    for (int x = base.width - 1; x > right; --x)
      if (base.at(x, y) >= 128) {
        right = x;
        break;
      }
  // With no solid texel, the ink's right edge is used.
  return right < 0 ? ink.x1 : float(right + 1) / float(base.x_scale);
}

}  // namespace

MarkFrame mark_frame(const AlphaCanvas& base, const FaceMetrics& face) {
  MarkFrame f;
  f.ink = ink_box(base);
  // A blank base is treated as if its whole canvas were ink, so the marks still get a place.
  if (f.ink.empty()) f.ink = {0, 0, float(base.width) / float(base.x_scale), float(base.height)};
  f.centre = (f.ink.x0 + f.ink.x1) / 2;
  // The floors keep marks visible at small sizes. A face stroke of 1 gives a pen of 1.1, a gap of
  // 0.8 and a height of at least 2.6.
  f.stroke = std::max(1.1f, face.stroke * 0.9f);
  // The stem is measured at mid-height. Without one, it is put half a pen in from the ink's left
  // edge.
  f.stem = first_stem_centre(base, (f.ink.y0 + f.ink.y1) / 2).value_or(f.ink.x0 + f.stroke / 2);
  f.gap = std::max(0.8f, face.stroke * 0.6f);
  f.height = std::max({0.3f * face.cap_height, 1.9f * f.stroke, 2.6f});
  f.depth = std::max({0.32f * face.cap_height, 2.0f * f.stroke, 3.0f});
  // Kept for the ogonek in `mark_strokes`: the right end of the foot.
  f.foot = foot_right(base, f.ink, face.stroke);
  return f;
}

namespace {

// A short slanted dash like the face's own dots (they lean right).
Stroke dot(float x, float y, float size, float pen) {
  // The dash runs from lower left to upper right. With its round ends it spans `size` in height:
  // size 3 and pen 1 give ends at y ± 1, so ink reaches y ± 1.5. When size is at most pen, it is a
  // round dot.
  const float half = std::max(0.0f, (size - pen) / 2);
  return {{{x - 0.45f * half, y + half}, {x + 0.45f * half, y - half}}, pen, pen};
}

Stroke acute(float cx, float top, float bottom, float width, float pen) {
  // The pen widens from the bottom (0.8) to the top (1.1).
  return {{{cx - width / 2, bottom}, {cx + width / 2, top}}, pen * 0.8f, pen * 1.1f};
}

}  // namespace

std::vector<Stroke> mark_strokes(Mark mark, const MarkFrame& f) {
  // Coordinates are the base canvas's, x in pixels and y in rows growing downward.
  const float pen = f.stroke, r = pen / 2;
  // Above: the pen's centre line runs between `ya` (top) and `yb` (bottom).
  const float zb = f.ink.y0 - f.gap;
  // Example: ink top 10, gap 1, height 4, pen 1 give zb 9, ya 5.5 and yb 8.5, so the ink lies
  // between rows 5 and 9.
  const float ya = zb - f.height + r, yb = zb - r, mid = (ya + yb) / 2;
  const float h = f.height;
  const float cx = f.centre;
  // Below: from the base's foot down to `depth` under it.
  const float fy = f.ink.y1, d = f.depth;
  switch (mark) {
    case Mark::Acute:
      return {acute(cx, ya, yb, 0.75f * h, pen)};
    case Mark::Grave: {
      Stroke s = acute(cx, ya, yb, 0.75f * h, pen);
      // The grave is the acute mirrored about the centre.
      for (Pt& p : s.points) p.x = 2 * cx - p.x;
      return {s};
    }
    case Mark::DoubleAcute: {
      // The two acutes sit apart by their own width plus a pen, one on each side of the centre.
      const float off = 0.35f * h + r;
      return {acute(cx - off, ya, yb, 0.6f * h, pen), acute(cx + off, ya, yb, 0.6f * h, pen)};
    }
    case Mark::Circumflex:
      // The circumflex peaks at ya in the middle; the caron below is the same shape turned over.
      return {{{{cx - 0.6f * h, yb}, {cx, ya}, {cx + 0.6f * h, yb}}, pen, pen}};
    case Mark::Caron:
      return {{{{cx - 0.6f * h, ya}, {cx, yb}, {cx + 0.6f * h, ya}}, pen, pen}};
    case Mark::Diaeresis: {
      const float size = std::min(h, 1.45f * pen);
      // The dots are at least 1.3 pens from the centre, so they do not merge.
      const float off = std::max(1.3f * pen, 0.45f * h);
      const float y = zb - size / 2;
      return {dot(cx - off, y, size, pen), dot(cx + off, y, size, pen)};
    }
    case Mark::DotAbove: {
      const float size = std::min(h, 1.6f * pen);
      return {dot(cx, zb - size / 2, size, pen * 1.1f)};
    }
    case Mark::Ring: {
      // A little taller than the other marks, like the face's own ring.
      const float ring_pen = pen * 0.8f;
      // The 25 points run round a full circle; the last repeats the first, which closes the ring.
      const float outer = 1.2f * h;
      const float rad = (outer - ring_pen) / 2;
      const float cy = zb - outer / 2;
      Stroke s{{}, ring_pen, ring_pen};
      for (int i = 0; i <= 24; ++i) {
        const float a = float(i) * 2 * std::numbers::pi_v<float> / 24;
        s.points.push_back({cx + rad * std::cos(a), cy + rad * std::sin(a)});
      }
      return {s};
    }
    case Mark::Tilde: {
      Stroke s{{}, pen, pen};
      // One full sine period spans the tilde's width. Its amplitude is half the space between ya
      // and yb.
      const float half = 0.65f * h, amp = std::max(0.0f, (yb - ya) / 2);
      for (int i = 0; i <= 16; ++i) {
        const float u = float(i) / 16;
        s.points.push_back(
            {cx - half + 2 * half * u, mid - amp * std::sin(2 * std::numbers::pi_v<float> * u)});
      }
      return {s};
    }
    case Mark::Breve: {
      Stroke s{{}, pen, pen};
      const float rx = 0.6f * h, ry = yb - ya;
      for (int i = 0; i <= 16; ++i) {
        const float a = float(i) * std::numbers::pi_v<float> / 16;
        // Angles 0 to π with y growing downward draw a cup whose lowest point, ya + ry, is yb.
        s.points.push_back({cx + rx * std::cos(a), ya + ry * std::sin(a)});
      }
      return {s};
    }
    case Mark::Macron: {
      // The macron is as wide as 0.6 of the ink on each side at least.
      const float half = std::max(0.55f * h, 0.3f * (f.ink.x1 - f.ink.x0));
      return {{{{cx - half, mid}, {cx + half, mid}}, pen, pen}};
    }
    case Mark::Cedilla:
      // Down from the foot, then a hook curling back to the left.
      return {{{{cx, fy - r},
                {cx + 0.1f * d, fy + 0.3f * d},
                {cx + 0.35f * d, fy + 0.42f * d},
                {cx + 0.42f * d, fy + 0.62f * d},
                {cx + 0.3f * d, fy + d - r},
                {cx - 0.25f * d, fy + d - r}},
               pen * 0.9f,
               pen * 0.8f}};
    case Mark::CommaBelow: {
      // The comma starts below the gap under the foot, thick at the top and thin at the tail.
      const float top = fy + f.gap + 0.3f * d;
      return {{{{cx + 0.1f * d, top}, {cx + 0.05f * d, top + 0.25f * d}, {cx - 0.2f * d, fy + d - r}},
               pen * 1.35f,
               pen * 0.7f}};
    }
    case Mark::Ogonek: {
      // Hangs from the right end of the foot, bends left and flicks right.
      const float x = f.foot - r;
      return {{{{x, fy - r},
                {x - 0.25f * d, fy + 0.3f * d},
                {x - 0.3f * d, fy + 0.6f * d},
                {x - 0.1f * d, fy + d - r},
                {x + 0.2f * d, fy + d - r}},
               pen,
               pen * 0.7f}};
    }
    case Mark::Stroke: {
      const float hl = f.ink.y1 - f.ink.y0;
      const float y = f.ink.y0 + 0.55f * hl;
      // The slash crosses the stem at a little over mid-height, rising to the right.
      return {{{{f.stem - 0.28f * hl, y + 0.16f * hl}, {f.stem + 0.32f * hl, y - 0.2f * hl}}, pen, pen}};
    }
    case Mark::StemBar: {
      const float hl = f.ink.y1 - f.ink.y0, y = f.ink.y0 + 0.5f * hl;
      // The bar reaches further right of the stem than left.
      return {{{{f.stem - 0.2f * hl, y}, {f.stem + 0.24f * hl, y}}, pen * 0.9f, pen * 0.9f}};
    }
    case Mark::HighBar: {
      const float hl = f.ink.y1 - f.ink.y0, y = f.ink.y0 + 0.27f * hl;
      // The bar overhangs the ink on both sides by 6% of the letter's height.
      return {{{{f.ink.x0 - 0.06f * hl, y}, {f.ink.x1 + 0.06f * hl, y}}, pen * 0.9f, pen * 0.9f}};
    }
    case Mark::MidBar: {
      const float hl = f.ink.y1 - f.ink.y0, y = f.ink.y0 + 0.55f * hl;
      return {{{{cx - 0.22f * hl, y}, {cx + 0.22f * hl, y}}, pen * 0.9f, pen * 0.9f}};
    }
    case Mark::MiddleDot: {
      const float hl = f.ink.y1 - f.ink.y0;
      const float size = 1.6f * pen;
      // The dot sits 45% of the way from the stem to the ink's right edge.
      return {dot(f.stem + 0.45f * (f.ink.x1 - f.stem), f.ink.y0 + 0.5f * hl, size, pen * 1.1f)};
    }
    case Mark::CaronRight: {
      const float hl = f.ink.y1 - f.ink.y0;
      // The tick starts 1.9 strokes right of the stem's centre, at the top of the ink.
      const float x = f.stem + 1.9f * f.stroke;
      return {
          {{{x + 0.05f * hl, f.ink.y0 + r}, {x - 0.08f * hl, f.ink.y0 + 0.3f * hl}}, pen * 1.2f, pen * 0.7f}};
    }
  }
  // A value outside the marks above gives no strokes.
  return {};
}

// Builds a canvas large enough for both the base and the mark, copies the base into it at an
// offset, shifts the mark's strokes by that offset and draws them over the base.
ComposedLetter compose_letter(const AlphaCanvas& base, Mark mark, const FaceMetrics& face) {
  const MarkFrame frame = mark_frame(base, face);
  const std::vector<Stroke> strokes = mark_strokes(mark, frame);
  Box mb = strokes_box(strokes);
  // The ink fades out half a pixel past the pen's edge.
  mb = {mb.x0 - 0.5f, mb.y0 - 0.5f, mb.x1 + 0.5f, mb.y1 + 0.5f};
  const int xs = base.x_scale;
  // The canvas spans the base and the mark with one texel to spare: the
  // atlas packs custom glyphs without padding.
  const int left = std::min(0, int(std::floor(mb.x0 * float(xs)))) - 1;
  const int top = std::min(0, int(std::floor(mb.y0))) - 1;
  const int right = std::max(base.width, int(std::ceil(mb.x1 * float(xs)))) + 1;
  const int bottom = std::max(base.height, int(std::ceil(mb.y1))) + 1;
  ComposedLetter out;
  out.base_x = -left;
  out.base_y = -top;
  out.canvas = AlphaCanvas(right - left, bottom - top, xs);
  for (int y = 0; y < base.height; ++y)
    std::copy_n(base.alpha.begin() + std::ptrdiff_t(y) * base.width, base.width,
                out.canvas.alpha.begin() + std::ptrdiff_t(y + out.base_y) * out.canvas.width + out.base_x);
  // The strokes were laid out on the base's canvas: shift them onto this one.
  std::vector<Stroke> moved = strokes;
  for (Stroke& s : moved)
    for (Pt& p : s.points) {
      // The offset is in texels, so x is divided by x_scale: base_x 4 at x_scale 3 shifts by 4/3.
      // Rows are not scaled.
      p.x += float(out.base_x) / float(xs);
      p.y += float(out.base_y);
    }
  rasterise(out.canvas, moved);
  return out;
}

}  // namespace vxl
