/*
 * Checks the picture filters of preview.h against reference behaviour. Random and flat RGBA
 * pictures are turned into float RGB grids with rgb_grid_from_rgba, then rendered with
 * render_filter_preview at chosen output sizes. Nearest is compared byte for byte with the
 * ImageMagick convert output that picture_fixtures::capture reads back. The other filters are
 * checked by properties: the same bytes on every run, flat colours staying flat, value ranges, and
 * one CRT pixel worked out by hand. The last test checks that render_zoom_view copies a block of a
 * larger picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "picture_fixtures.h"
#include "preview.h"

namespace fs = std::filesystem;
using picture_fixtures::Bytes;

namespace {

// Filter codes for the second argument of render_filter_preview. OtherFilterValuesRenderAsNearest
// shows that any value above 3 renders as Nearest.
enum : std::uint64_t { kNearest = 0, kSmooth = 1, kXbr = 2, kCrt = 3 };

// Every fourth byte (alpha) is 255. Each colour byte takes one of `levels` evenly spaced values,
// with a step of 255 / (levels - 1) in integer division. With levels 4 the step is 85, giving 0,
// 85, 170 and 255; with the default 256 the step is 1. levels must be at least 2.
vxl::RgbaImage random_picture(std::size_t w, std::size_t h, unsigned seed, int levels = 256) {
  // A fixed seed gives the same picture on every run, so expected results stay reproducible.
  std::mt19937 rng(seed);
  vxl::RgbaImage img{Bytes(w * h * 4), w, h};
  for (std::size_t i = 0; i < img.pixels.size(); ++i)
    img.pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>((rng() % static_cast<unsigned>(levels)) * (255 / (levels - 1)));
  return img;
}

// Uses the whole picture: the origin is 0,0 and the row stride is the picture width.
vxl::RgbGrid grid_of(const vxl::RgbaImage& img) {
  return vxl::rgb_grid_from_rgba(img.pixels, img.width, 0, 0, img.width, img.height);
}

vxl::RgbaImage flat(std::size_t w, std::size_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  vxl::RgbaImage img{Bytes(w * h * 4), w, h};
  for (std::size_t i = 0; i < w * h; ++i) {
    img.pixels[i * 4] = r;
    img.pixels[i * 4 + 1] = g;
    img.pixels[i * 4 + 2] = b;
    img.pixels[i * 4 + 3] = 255;
  }
  return img;
}

// Rows are packed tightly at 4 bytes per pixel. For w 64, pixel (2,60) starts at byte (60*64+2)*4
// = 15368.
const std::uint8_t* px(const Bytes& out, std::size_t w, std::size_t x, std::size_t y) { return &out[(y * w + x) * 4]; }

TEST(Preview, GridAndClampedSampling) {
  const auto img = random_picture(10, 6, 1);
  // A 4x3 window that starts at column 2, row 1 of a picture 10 pixels wide. Grid pixel 0 is
  // source byte (1*10+2)*4 = 48, divided by 255.
  const auto g = vxl::rgb_grid_from_rgba(img.pixels, 10, 2, 1, 4, 3);
  ASSERT_EQ(g.width, 4u);
  ASSERT_EQ(g.height, 3u);
  EXPECT_FLOAT_EQ(g.pixels[0].r, img.pixels[(1 * 10 + 2) * 4] / 255.0f);
  // Coordinates outside the grid clamp: (-5,-1) reads the top-left pixel and (99,99) reads the
  // last one, index 4*3-1 = 11.
  const auto corner = vxl::grid_sample_clamped(g, -5, -1);
  EXPECT_FLOAT_EQ(corner.g, g.pixels[0].g);
  const auto far = vxl::grid_sample_clamped(g, 99, 99);
  EXPECT_FLOAT_EQ(far.b, g.pixels[11].b);
}

// ImageMagick's point sampling picks the same source pixel for each output
// pixel as the Nearest filter.
TEST(Preview, NearestMatchesImageMagickSample) {
  const fs::path dir = fs::path(VXR_TEST_TMP) / "preview_sample";
  fs::create_directories(dir);
  const auto img = random_picture(37, 23, 5);
  const fs::path src = dir / "src.rgba";
  // convert reads this headerless RGBA file; the command gives its size and depth explicitly.
  picture_fixtures::write_file(src, img.pixels);
  const auto g = grid_of(img);
  // The last size is large enough for the rows to be shared over threads.
  for (auto [w, h] : {std::pair<std::size_t, std::size_t>{74, 46}, {100, 61}, {20, 9}, {148, 31}, {1280, 674}}) {
    // The "!" forces the exact output size whatever the aspect ratio. The raw rgba written to
    // stdout is compared whole, so the alpha bytes must match too.
    const Bytes ref = picture_fixtures::capture("/usr/bin/convert -size 37x23 -depth 8 rgba:" + src.string() +
                                                " -sample " + std::to_string(w) + "x" + std::to_string(h) +
                                                "! rgba:-");
    // The sizes cover an exact 2x scale, ratios that are not whole numbers, and a shrink (20x9).
    const Bytes out = vxl::render_filter_preview(g, kNearest, w, h);
    ASSERT_EQ(ref.size(), out.size()) << w << "x" << h;
    EXPECT_EQ(ref, out) << w << "x" << h;
  }
}

// Large outputs share their rows over threads: every filter must give the
// same pixels on every run, and flat pictures stay flat there too.
TEST(Preview, LargeOutputsAreTheSameEveryRun) {
  const auto g = grid_of(random_picture(320, 140, 8));
  for (std::uint64_t f : {kNearest, kSmooth, kXbr, kCrt}) {
    // Each filter renders the same grid twice; the two buffers must be equal byte for byte.
    const Bytes a = vxl::render_filter_preview(g, f, 1280, 674);
    const Bytes b = vxl::render_filter_preview(g, f, 1280, 674);
    ASSERT_EQ(a.size(), 1280u * 674 * 4);
    EXPECT_EQ(a, b) << "filter " << f;
  }
  const auto flat_grid = grid_of(flat(320, 140, 10, 20, 30));
  // CRT is left out because its scanlines and dark corners change a flat picture.
  for (std::uint64_t f : {kNearest, kSmooth, kXbr}) {
    const Bytes out = vxl::render_filter_preview(flat_grid, f, 1280, 674);
    for (std::size_t i = 0; i < out.size(); i += 4)
      ASSERT_TRUE(out[i] == 10 && out[i + 1] == 20 && out[i + 2] == 30 && out[i + 3] == 255) << "filter " << f;
  }
}

TEST(Preview, OtherFilterValuesRenderAsNearest) {
  const auto g = grid_of(random_picture(16, 9, 2));
  const Bytes nearest = vxl::render_filter_preview(g, kNearest, 50, 31);
  EXPECT_EQ(vxl::render_filter_preview(g, 4, 50, 31), nearest);
  EXPECT_EQ(vxl::render_filter_preview(g, 99, 50, 31), nearest);
  // A zero output width gives an empty buffer rather than an error.
  EXPECT_TRUE(vxl::render_filter_preview(g, kXbr, 0, 31).empty());
}

TEST(Preview, FlatColourStaysFlatAndOpaque) {
  const auto g = grid_of(flat(12, 8, 90, 140, 200));
  for (std::uint64_t f : {kNearest, kSmooth, kXbr}) {
    // 53x37 from 12x8 is a scale that is not a whole number, so every blend between texels is
    // exercised.
    const Bytes out = vxl::render_filter_preview(g, f, 53, 37);
    for (std::size_t i = 0; i < out.size(); i += 4)
      ASSERT_TRUE(out[i] == 90 && out[i + 1] == 140 && out[i + 2] == 200 && out[i + 3] == 255) << "filter " << f;
  }
  // The tube is flat in the middle, away from the scanlines' shape.
  const Bytes crt = vxl::render_filter_preview(g, kCrt, 53, 37);
  // Only the alpha byte is checked for the whole CRT output; the colour varies with the scanlines.
  for (std::size_t i = 3; i < crt.size(); i += 4) ASSERT_EQ(crt[i], 255);
}

TEST(Preview, SmoothKeepsTexelsSharp) {
  const auto img = random_picture(9, 7, 3);
  const auto g = grid_of(img);
  // At the source size Smooth returns the source bytes unchanged, alpha included.
  EXPECT_EQ(vxl::render_filter_preview(g, kSmooth, 9, 7), img.pixels);

  // Pre-scale 4: every output pixel is exactly one texel.
  const Bytes four = vxl::render_filter_preview(g, kSmooth, 36, 28);
  EXPECT_EQ(four, vxl::render_filter_preview(g, kNearest, 36, 28));

  // At 4.5 times only the output pixels nearest a texel border mix two texels.
  vxl::RgbaImage bars = flat(2, 1, 0, 0, 0);
  // Bytes 4 to 6 are pixel 1's RGB, so the picture is black on the left and white on the right.
  bars.pixels[4] = bars.pixels[5] = bars.pixels[6] = 255;
  // Nine output pixels over two texels is 4.5 pixels per texel.
  const Bytes row = vxl::render_filter_preview(grid_of(bars), kSmooth, 9, 1);
  for (std::size_t i = 0; i < 9; ++i) {
    // x is the source position of pixel i's centre, and c its offset from the texel centre, in
    // -0.5..0.5. For i 4, x = 1.0 and c = -0.5, so that pixel is mixed. For i 3, x = 0.78 and c =
    // 0.28, so it is not. Columns 0 and 8 have |c| = 0.39 but lie at the picture's edges, so they
    // see only one texel.
    const float x = (static_cast<float>(i) + 0.5f) / 9.f * 2.f;
    const float c = x - std::trunc(x) - 0.5f;
    const bool mixed = row[i * 4] != 0 && row[i * 4] != 255;
    EXPECT_EQ(mixed, std::fabs(c) > 0.375f && i != 0 && i != 8) << "column " << i;
  }
}

TEST(Preview, XbrStripesAndRange) {
  vxl::RgbaImage stripes = flat(8, 6, 0, 0, 0);
  for (std::size_t y = 0; y < 6; ++y)
    for (std::size_t x = 0; x < 8; x += 2) std::fill_n(&stripes.pixels[(y * 8 + x) * 4], 3, 255);
  const auto sg = grid_of(stripes);
  EXPECT_EQ(vxl::render_filter_preview(sg, kXbr, 32, 24), vxl::render_filter_preview(sg, kNearest, 32, 24));

  // Every output pixel stays within its 5 x 5 neighbourhood's colours.
  const auto img = random_picture(20, 12, 4, 4);
  const auto g = grid_of(img);
  const std::size_t W = 83, H = 50;
  const Bytes out = vxl::render_filter_preview(g, kXbr, W, H);
  for (std::size_t j = 0; j < H; ++j)
    for (std::size_t i = 0; i < W; ++i) {
      // The source texel under the output pixel's centre, as Nearest picks it. For i 0 with W 83:
      // floor(0.5/83*20) = 0.
      const int ex = static_cast<int>(std::floor((i + 0.5f) / W * 20)), ey = static_cast<int>(std::floor((j + 0.5f) / H * 12));
      for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            // The window is clamped to the 20x12 picture, so near a border it repeats the edge
            // texels.
            const int x = std::clamp(ex + dx, 0, 19), y = std::clamp(ey + dy, 0, 11);
            const int v = img.pixels[static_cast<std::size_t>((y * 20 + x) * 4 + c)];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        const int v = px(out, W, i, j)[c];
        ASSERT_TRUE(v >= lo && v <= hi) << i << "," << j;
      }
    }
}

TEST(Preview, XbrRoundsADiagonalEdge) {
  // A white triangle below the diagonal: the staircase's corners blend.
  vxl::RgbaImage tri = flat(8, 8, 0, 0, 0);
  for (std::size_t y = 0; y < 8; ++y)
    for (std::size_t x = 0; x <= y; ++x) std::fill_n(&tri.pixels[(y * 8 + x) * 4], 3, 255);
  const Bytes out = vxl::render_filter_preview(grid_of(tri), kXbr, 64, 64);
  const Bytes near = vxl::render_filter_preview(grid_of(tri), kNearest, 64, 64);
  EXPECT_NE(out, near);
  // Far from the edge nothing changes.
  EXPECT_EQ(px(out, 64, 2, 60)[0], 255);
  EXPECT_EQ(px(out, 64, 60, 2)[0], 0);
}

// The expected beam for a flat colour c in 0..1 at fractional row position fy. Brightness is t =
// (0.3c+0.7)c². The beam width grows from 0.27 to 0.42 as 1.4t rises to 1. Two Gaussians are
// added, at distances fy and 1 - fy, one for each neighbouring source row.
double beam_value(double c, double fy) {
  const double t = (0.3 * c + 0.7) * c * c;
  const double width = 0.27 + 0.15 * std::clamp(1.4 * t, 0.0, 1.0);
  return t * (std::exp(-0.5 * std::pow(fy / width, 2)) + std::exp(-0.5 * std::pow((1 - fy) / width, 2)));
}

TEST(Preview, CrtCornersMaskAndCentre) {
  const auto g = grid_of(flat(32, 20, 128, 128, 128));
  // Below 2.5 times the grid width: no shadow mask, the channels stay equal.
  const std::size_t W1 = 79, H1 = 50;
  const Bytes plain = vxl::render_filter_preview(g, kCrt, W1, H1);
  // The corners are black in colour but keep alpha 255.
  EXPECT_EQ(px(plain, W1, 0, 0)[0], 0);
  EXPECT_EQ(px(plain, W1, 0, 0)[3], 255);
  EXPECT_EQ(px(plain, W1, W1 - 1, H1 - 1)[1], 0);
  for (std::size_t i = 30; i < 45; ++i) {
    const auto* p = px(plain, W1, i, 25);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << i;
  }
  // From 2.5 times on, column modulo 3 lifts one channel and lowers the others.
  const std::size_t W2 = 80, H2 = 50;
  const Bytes masked = vxl::render_filter_preview(g, kCrt, W2, H2);
  for (std::size_t i = 30; i < 45; ++i) {
    const auto* p = px(masked, W2, i, 25);
    // The column modulo 3 picks the lifted channel: column 30 lifts red, 31 green and 32 blue.
    const std::size_t sel = i % 3;
    for (std::size_t c = 0; c < 3; ++c) {
      if (c != sel) {
        EXPECT_GT(p[sel], p[c]) << i;
      }
    }
  }
  // The centre pixel from the formulas: a flat picture has the same beam on
  // both rows; the fade is 1 there.
  const std::size_t W = 64, H = 41;  // odd height: the centre row maps to v = 0.5
  const Bytes out = vxl::render_filter_preview(g, kCrt, W, H);
  const double c = 128 / 255.0;
  // ys = 0.5*20 - 0.5 = 9.5, so fy = 0.5. beam_value(128/255, 0.5) is about 0.1216; times 1.35
  // gives 0.164; its square root times 255, plus 0.5, is about 103.8, which truncates to 103. The
  // tolerance of 1 allows for float rounding.
  const double ys = 0.5 * 20 - 0.5, fy = ys - std::floor(ys);
  const double want = std::sqrt(std::clamp(1.35 * beam_value(c, fy), 0.0, 1.0)) * 255 + 0.5;
  EXPECT_NEAR(px(out, W, 32, 20)[0], std::trunc(want), 1);
}

TEST(Preview, ZoomViewOfAnHdPicture) {
  const auto hd = random_picture(1280, 560, 6);
  // The output must equal the top-left 320x140 block of the picture, pixel for pixel.
  const Bytes out = vxl::render_zoom_view(hd, 320, 140, 0, 0, 80, 35);
  ASSERT_EQ(out.size(), 320u * 140 * 4);
  for (std::size_t y = 0; y < 140; ++y)
    for (std::size_t x = 0; x < 320; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(px(out, 320, x, y)[c], hd.pixels[(y * 1280 + x) * 4 + static_cast<std::size_t>(c)]) << x << "," << y;
  // A zero output width gives an empty buffer.
  EXPECT_TRUE(vxl::render_zoom_view(hd, 0, 140, 0, 0, 80, 35).empty());
}

}  // namespace
