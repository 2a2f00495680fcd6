// Every output pixel is computed from the grid alone, in single-precision
// float; the build turns off contraction so threshold comparisons give the
// same answer everywhere.
#include "preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <cstring>
#include <thread>

namespace vxl {
namespace {

float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
float fract(float v) { return v - std::trunc(v); }

std::uint8_t to_byte(float c) { return static_cast<std::uint8_t>(std::trunc(clampf(c, 0.f, 1.f) * 255.f + 0.5f)); }

void put(std::uint8_t* dst, const Rgb& c) {
  dst[0] = to_byte(c.r);
  dst[1] = to_byte(c.g);
  dst[2] = to_byte(c.b);
  dst[3] = 255;
}

const Rgb& texel(const RgbGrid& g, std::int64_t x, std::int64_t y) {
  x = std::clamp<std::int64_t>(x, 0, static_cast<std::int64_t>(g.width) - 1);
  y = std::clamp<std::int64_t>(y, 0, static_cast<std::int64_t>(g.height) - 1);
  return g.pixels[static_cast<std::size_t>(y) * g.width + static_cast<std::size_t>(x)];
}

Rgb lerp(const Rgb& a, const Rgb& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Texel k sits at coordinate k; reads are clamped into the grid.
Rgb bilinear(const RgbGrid& g, float px, float py) {
  const float fx0 = std::floor(px), fy0 = std::floor(py);
  const float tx = px - fx0, ty = py - fy0;
  const auto x0 = static_cast<std::int64_t>(fx0), y0 = static_cast<std::int64_t>(fy0);
  const Rgb top = lerp(texel(g, x0, y0), texel(g, x0 + 1, y0), tx);
  const Rgb bottom = lerp(texel(g, x0, y0 + 1), texel(g, x0 + 1, y0 + 1), tx);
  return lerp(top, bottom, ty);
}

// Output rows are independent of each other: a large output is split over
// the processor's cores so a window resize stays fluid. The pixels are the
// same however the rows are shared out.
template <class RowFn>
void for_rows(std::size_t rows, std::size_t row_pixels, RowFn&& row) {
  // hardware_concurrency may answer 0, so at least one core is counted.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // Small jobs run on the calling thread alone. For example, 100 rows of 200 pixels make 20000
  // pixels, which is 16384 or more, so up to min(cores, 100/8+1 = 13, 16) workers run: 8 on an
  // eight-core machine.
  const std::size_t workers = rows * row_pixels < 16384 ? 1 : std::min({cores, rows / 8 + 1, std::size_t{16}});
  if (workers <= 1) {
    for (std::size_t j = 0; j < rows; ++j) row(j);
    return;
  }
  // Rows are handed out four at a time from this shared counter. The counter may pass `rows` once
  // all are taken, which only ends each loop. `row` is called from several threads at once, and
  // each call must touch only its own row's output.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t j; (j = next.fetch_add(4)) < rows;)
      for (std::size_t k = j; k < std::min(rows, j + 4); ++k) row(k);
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  // The calling thread is one of the workers, so only workers - 1 threads are started.
  for (std::size_t t = 1; t < workers; ++t) threads.emplace_back(work);
  work();
  // Every thread is joined before returning, because `work` and `row` are held by reference.
  for (auto& t : threads) t.join();
}

// W and H are the output size and gw and gh the grid size. src_x and src_y map an output pixel's
// centre into grid units, where texel k covers [k, k+1). With W=640 and gw=320, pixel 0 maps to
// 0.25 and pixel 1 to 0.75, both inside texel 0.
struct Frame {
  const RgbGrid& g;
  std::size_t W, H;
  float gw, gh;
  float src_x(std::size_t i) const { return (static_cast<float>(i) + 0.5f) / static_cast<float>(W) * gw; }
  float src_y(std::size_t j) const { return (static_cast<float>(j) + 0.5f) / static_cast<float>(H) * gh; }
};

// Each texel's bytes are worked out once; output pixels copy them.
std::vector<std::array<std::uint8_t, 4>> texel_bytes(const RgbGrid& g) {
  std::vector<std::array<std::uint8_t, 4>> bytes(g.pixels.size());
  for (std::size_t k = 0; k < bytes.size(); ++k) put(bytes[k].data(), g.pixels[k]);
  return bytes;
}

// The source column depends only on the output column, so it is worked out once for all rows.
std::vector<std::size_t> nearest_columns(const Frame& f) {
  std::vector<std::size_t> cols(f.W);
  for (std::size_t i = 0; i < f.W; ++i)
    cols[i] = static_cast<std::size_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(f.src_x(i))), 0,
                                                                static_cast<std::int64_t>(f.g.width) - 1));
  return cols;
}

std::size_t nearest_row(const Frame& f, std::size_t j) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(f.src_y(j))), 0,
                                                           static_cast<std::int64_t>(f.g.height) - 1));
}

void render_nearest(const Frame& f, std::uint8_t* dst) {
  const auto bytes = texel_bytes(f.g);
  const auto cols = nearest_columns(f);
  for_rows(f.H, f.W, [&](std::size_t j) {
    std::uint8_t* out = dst + j * f.W * 4;
    const auto* row = &bytes[nearest_row(f, j) * f.g.width];
    for (std::size_t i = 0; i < f.W; ++i, out += 4) std::memcpy(out, row[cols[i]].data(), 4);
  });
}

// Bilinear sampling after an integer pre-scale: texels stay sharp and only
// their borders blend.
float smooth_coord(float x, float scale) {
  // r is the half-width of the part of a texel that copies it unblended. When c lies within [-r,
  // r], the result is floor(x), which is texel k exactly. At c = ±0.5 it is floor(x) ± 0.5,
  // halfway to the neighbour, so neighbouring texels meet without a jump. With scale 4, r = 0.375,
  // so an eighth of a texel blends on each side. With scale 1, r = 0 and this is plain bilinear at
  // x - 0.5.
  const float r = 0.5f - 0.5f / scale;
  const float c = fract(x) - 0.5f;
  return std::floor(x) + (c - clampf(c, -r, r)) * scale;
}

void render_smooth(const Frame& f, std::uint8_t* dst) {
  // The largest whole magnification, never below 1: W=1000 over gw=320 gives 3.
  const float sx = std::max(std::floor(static_cast<float>(f.W) / f.gw), 1.f);
  const float sy = std::max(std::floor(static_cast<float>(f.H) / f.gh), 1.f);
  std::vector<float> px(f.W);
  for (std::size_t i = 0; i < f.W; ++i) px[i] = smooth_coord(f.src_x(i), sx);
  for_rows(f.H, f.W, [&](std::size_t j) {
    std::uint8_t* out = dst + j * f.W * 4;
    const float py = smooth_coord(f.src_y(j), sy);
    for (std::size_t i = 0; i < f.W; ++i, out += 4) put(out, bilinear(f.g, px[i], py));
  });
}

// ---- xBR -------------------------------------------------------------------

struct Yuv {
  float y, u, v;
};

// Luma weighs most: two greys 7 levels of 255 apart give 48*7/255 ≈ 1.32, which counts as alike; 8
// levels give ≈ 1.51, which does not.
float dist(const Yuv& a, const Yuv& b) {
  return 48.f * std::fabs(a.y - b.y) + 7.f * std::fabs(a.u - b.u) + 6.f * std::fabs(a.v - b.v);
}
bool alike(const Yuv& a, const Yuv& b) { return dist(a, b) < 1.5f; }

// e0 must be below e1. The callers here always keep delta at 0.02 or more.
float smoothstep(float e0, float e1, float v) {
  const float k = clampf((v - e0) / (e1 - e0), 0.f, 1.f);
  return k * k * (3.f - 2.f * k);
}

constexpr std::array<std::array<int, 4>, 4> kRotations = {{{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}}};

// What a corner pass decides depends only on the centre texel's
// neighbourhood, so it is worked out once a texel, not once an output pixel.
struct CornerPass {
  bool blends = false;
  bool steep_h = false;  // the edge towards H is steeper
  bool steep_v = false;  // the edge towards F is steeper
  Rgb target;
};

// Colours become YUV once per texel. `at` clamps reads into the grid, so border texels see their
// edge repeated.
std::vector<std::array<CornerPass, 4>> xbr_passes(const RgbGrid& g) {
  const auto gw = static_cast<std::int64_t>(g.width), gh = static_cast<std::int64_t>(g.height);
  std::vector<Yuv> yuv(g.pixels.size());
  for (std::size_t k = 0; k < yuv.size(); ++k) {
    const Rgb& c = g.pixels[k];
    yuv[k] = {0.299f * c.r + 0.587f * c.g + 0.114f * c.b, -0.169f * c.r - 0.331f * c.g + 0.5f * c.b,
              0.5f * c.r - 0.419f * c.g - 0.081f * c.b};
  }
  auto at = [&](std::int64_t x, std::int64_t y) {
    x = std::clamp<std::int64_t>(x, 0, gw - 1);
    y = std::clamp<std::int64_t>(y, 0, gh - 1);
    return static_cast<std::size_t>(y * gw + x);
  };
  std::vector<std::array<CornerPass, 4>> passes(g.pixels.size());
  for_rows(g.height, g.width, [&](std::size_t row) {
    const auto ey = static_cast<std::int64_t>(row);
    for (std::int64_t ex = 0; ex < gw; ++ex) {
      for (std::size_t r = 0; r < 4; ++r) {
        const auto [a, b, c, d] = kRotations[r];
        // Bindings captured by copy: clang before 16 cannot capture them.
        auto n = [&, a = a, b = b, c = c, d = d](int dx, int dy) {
          return at(ex + a * dx + c * dy, ey + b * dx + d * dy);
        };
        const std::size_t iB = n(0, -1), iC = n(1, -1), iD = n(-1, 0), iE = n(0, 0), iF = n(1, 0), iG = n(-1, 1),
                          iH = n(0, 1), iI = n(1, 1), iF4 = n(2, 0), iH5 = n(0, 2), iI4 = n(2, 1), iI5 = n(1, 2);
        const Yuv &B = yuv[iB], &C = yuv[iC], &D = yuv[iD], &E = yuv[iE], &F = yuv[iF], &G = yuv[iG], &H = yuv[iH],
                  &I = yuv[iI], &F4 = yuv[iF4], &H5 = yuv[iH5], &I4 = yuv[iI4], &I5 = yuv[iI5];
        CornerPass& p = passes[iE][r];
        // When E matches F or H, that corner has no edge to round off, and the pass keeps blends
        // false.
        if (alike(E, F) || alike(E, H)) continue;
        const bool shape = (!alike(F, B) && !alike(H, D)) || (alike(E, I) && !alike(F, I4) && !alike(H, I5)) ||
                           alike(E, G) || alike(E, C);
        if (!shape) continue;
        // Colour change summed across the F–H diagonal against along it. Only a strictly smaller
        // `across` blends, so ties never do.
        const float across = dist(E, C) + dist(E, G) + dist(I, H5) + dist(I, F4) + 4.f * dist(H, F);
        const float along = dist(H, D) + dist(H, I5) + dist(F, I4) + dist(F, B) + 4.f * dist(E, I);
        if (!(across < along)) continue;
        p.blends = true;
        p.steep_h = !alike(E, G) && !alike(D, G) && 2.f * dist(F, G) <= dist(H, C);
        p.steep_v = !alike(E, C) && !alike(B, C) && dist(F, G) >= 2.f * dist(H, C);
        // The blend goes towards whichever of F and H is nearer in colour to E; a tie takes F.
        p.target = dist(E, F) <= dist(E, H) ? g.pixels[iF] : g.pixels[iH];
      }
    }
  });
  return passes;
}

void render_xbr(const Frame& f, std::uint8_t* dst) {
  const auto passes = xbr_passes(f.g);
  const auto bytes = texel_bytes(f.g);
  // A texel with no blending pass is copied as its bytes, skipping the per-pixel blending.
  std::vector<bool> still(passes.size());
  for (std::size_t k = 0; k < passes.size(); ++k)
    still[k] = !passes[k][0].blends && !passes[k][1].blends && !passes[k][2].blends && !passes[k][3].blends;
  // The blend ramp is about three quarters of an output pixel wide, measured in texels: 320 texels
  // over 1280 pixels gives 0.25*0.75 + 0.02 = 0.2075. The larger the magnification, the sharper
  // the edge.
  const float delta = std::max(f.gw / static_cast<float>(f.W), f.gh / static_cast<float>(f.H)) * 0.75f + 0.02f;
  std::vector<float> xs(f.W);
  for (std::size_t i = 0; i < f.W; ++i) xs[i] = f.src_x(i);
  for_rows(f.H, f.W, [&](std::size_t j) {
    std::uint8_t* out = dst + j * f.W * 4;
    const float y = f.src_y(j);
    const auto ey = static_cast<std::int64_t>(std::floor(y));
    const float fy = fract(y) - 0.5f;
    for (std::size_t i = 0; i < f.W; ++i, out += 4) {
      const float x = xs[i];
      const auto ex = static_cast<std::int64_t>(std::floor(x));
      const float fx = fract(x) - 0.5f;
      const Rgb& e = texel(f.g, ex, ey);
      // texel clamps its coordinates, so this index always lies inside the grid, and `passes` and
      // `bytes` share it.
      const std::size_t k = static_cast<std::size_t>(&e - f.g.pixels.data());
      if (still[k]) {
        std::memcpy(out, bytes[k].data(), 4);
        continue;
      }
      Rgb res = e;
      for (std::size_t r = 0; r < 4; ++r) {
        const CornerPass& p = passes[k][r];
        if (!p.blends) continue;
        const auto [a, b, c, d] = kRotations[r];
        // s and t run from 0 to 1 across the texel in the pass's rotated frame. At the centre, s +
        // t = 1 and w = 0. In the pass's own corner, s = t = 1, the sum is 2 and w = 1, so that
        // pixel takes the target colour fully.
        const float s = fx * static_cast<float>(a) + fy * static_cast<float>(b) + 0.5f;
        const float t = fx * static_cast<float>(c) + fy * static_cast<float>(d) + 0.5f;
        float w = smoothstep(1.5f - delta, 1.5f + delta, s + t);
        if (p.steep_h) w = std::max(w, smoothstep(1.f - delta, 1.f + delta, 0.5f * s + t));
        if (p.steep_v) w = std::max(w, smoothstep(1.f - delta, 1.f + delta, s + 0.5f * t));
        // Passes apply in turn, each blending from the result of the ones before.
        res = lerp(res, p.target, w);
      }
      put(out, res);
    }
  });
}

// ---- CRT -------------------------------------------------------------------

float beam_shape(float c) { return (0.3f * c + 0.7f) * c * c; }

// The border darkens over 1.2% of the screen; v = 0.006 gives k = 0.5 and a fade of 0.5.
float edge_fade(float v) {
  const float k = std::min(v / 0.012f, 1.f);
  return k * k * (3.f - 2.f * k);
}

void render_crt(const Frame& f, std::uint8_t* dst) {
  // The beam shape of each texel's channels depends on the texel only.
  std::vector<Rgb> shaped(f.g.pixels.size());
  for (std::size_t k = 0; k < shaped.size(); ++k) {
    const Rgb& c = f.g.pixels[k];
    shaped[k] = {beam_shape(c.r), beam_shape(c.g), beam_shape(c.b)};
  }
  // texel reads the shaped values through this grid, with the same clamping at the edges.
  const RgbGrid sg{std::move(shaped), f.g.width, f.g.height};
  // The colour mask is used only at 2.5 or more output pixels per texel across: a 320-texel grid
  // shown 800 pixels wide just qualifies.
  const bool mask = static_cast<float>(f.W) / f.gw >= 2.5f;
  for_rows(f.H, f.W, [&](std::size_t j) {
    std::uint8_t* out = dst + j * f.W * 4;
    const float Y = 2.f * (static_cast<float>(j) + 0.5f) / static_cast<float>(f.H) - 1.f;
    for (std::size_t i = 0; i < f.W; ++i, out += 4) {
      const float X = 2.f * (static_cast<float>(i) + 0.5f) / static_cast<float>(f.W) - 1.f;
      // The screen bulges like a tube. At the corner (X = Y = 1), u = 0.5 + 0.5*1.025 = 1.0125,
      // which lies outside and is drawn black.
      const float u = 0.5f + 0.5f * X * (1.f + 0.025f * Y * Y);
      const float v = 0.5f + 0.5f * Y * (1.f + 0.035f * X * X);
      if (u < 0.f || u > 1.f || v < 0.f || v > 1.f) {
        out[0] = out[1] = out[2] = 0;
        out[3] = 255;
        continue;
      }
      // Texel centres sit at whole numbers here, so floor gives the texel to the left.
      const float xs = u * f.gw - 0.5f, ys = v * f.gh - 0.5f;
      const float fix = std::floor(xs), fiy = std::floor(ys);
      const float fx = xs - fix, fy = ys - fiy;
      const auto ix = static_cast<std::int64_t>(fix), iy = static_cast<std::int64_t>(fiy);
      float wk[4], wsum = 0.f;
      // Gaussian weights for the four texels from ix-1 to ix+2; dividing by wsum later makes them
      // sum to 1.
      for (int k = 0; k < 4; ++k) {
        const float dk = static_cast<float>(k - 1) - fx;
        wk[k] = std::exp(-2.5f * dk * dk);
        wsum += wk[k];
      }
      float value[3] = {0.f, 0.f, 0.f};
      // Each pixel lies between the scanlines iy and iy+1, and dy is its distance from each of
      // them.
      for (int row = 0; row < 2; ++row) {
        float beam[3] = {0.f, 0.f, 0.f};
        for (int k = 0; k < 4; ++k) {
          const Rgb& t = texel(sg, ix + k - 1, iy + row);
          beam[0] += wk[k] * t.r;
          beam[1] += wk[k] * t.g;
          beam[2] += wk[k] * t.b;
        }
        const float dy = row == 0 ? fy : 1.f - fy;
        for (int c = 0; c < 3; ++c) {
          const float b = beam[c] / wsum;
          // A brighter beam is wider: 0.27 of a texel at 0, up to 0.42 once b reaches 1/1.4.
          const float width = 0.27f + 0.15f * clampf(1.4f * b, 0.f, 1.f);
          const float q = dy / width;
          value[c] += std::exp(-0.5f * q * q) * b;
        }
      }
      if (mask) {
        const std::size_t sel = i % 3;
        // The boosted channel cycles red, green, blue from one output column to the next.
        for (std::size_t c = 0; c < 3; ++c) value[c] *= c == sel ? 1.22f : 0.78f;
      }
      const float fade = edge_fade(u) * edge_fade(1.f - u) * edge_fade(v) * edge_fade(1.f - v);
      for (int c = 0; c < 3; ++c)
        out[c] = to_byte(std::sqrt(clampf(1.35f * fade * value[c], 0.f, 1.f)));
      out[3] = 255;
    }
  });
}

}  // namespace

// The grid takes the w-by-h rectangle at (x, y) of an image whose rows are row_len pixels long,
// dropping alpha. A pixel whose bytes would lie past the buffer keeps the value resize gave it.
RgbGrid rgb_grid_from_rgba(std::span<const std::uint8_t> rgba, std::size_t row_len, std::size_t x, std::size_t y,
                           std::size_t w, std::size_t h) {
  RgbGrid g;
  g.width = w;
  g.height = h;
  g.pixels.resize(w * h);
  for (std::size_t j = 0; j < h; ++j)
    for (std::size_t i = 0; i < w; ++i) {
      const std::size_t off = ((y + j) * row_len + (x + i)) * 4;
      if (off + 3 >= rgba.size()) continue;
      g.pixels[j * w + i] = {static_cast<float>(rgba[off]) / 255.0f, static_cast<float>(rgba[off + 1]) / 255.0f,
                             static_cast<float>(rgba[off + 2]) / 255.0f};
    }
  return g;
}

// The grid must hold at least one texel, because texel clamps to width - 1 and height - 1.
Rgb grid_sample_clamped(const RgbGrid& grid, std::int32_t col, std::int32_t row) {
  return texel(grid, col, row);
}

std::vector<std::uint8_t> render_filter_preview(const RgbGrid& grid, std::uint64_t filter, std::size_t out_w,
                                                std::size_t out_h) {
  // An empty output or an empty grid gives an empty vector, which also keeps texel away from a
  // grid of no texels.
  if (out_w == 0 || out_h == 0 || grid.width == 0 || grid.height == 0) return {};
  std::vector<std::uint8_t> out(out_w * out_h * 4);
  const Frame f{grid, out_w, out_h, static_cast<float>(grid.width), static_cast<float>(grid.height)};
  switch (filter) {
    case static_cast<std::uint64_t>(FilterKind::Smooth):
      render_smooth(f, out.data());
      break;
    case static_cast<std::uint64_t>(FilterKind::Xbr):
      render_xbr(f, out.data());
      break;
    case static_cast<std::uint64_t>(FilterKind::Crt):
      render_crt(f, out.data());
      break;
    // Any filter value not listed here, known or not, draws nearest-neighbour.
    default:
      render_nearest(f, out.data());
      break;
  }
  return out;
}

std::vector<std::uint8_t> render_zoom_view(const RgbaImage& image, std::size_t out_w, std::size_t out_h,
                                           float offset_x, float offset_y, float span_x, float span_y) {
  if (out_w == 0 || out_h == 0 || image.width == 0 || image.height == 0) return {};
  const RgbGrid g = rgb_grid_from_rgba(image.pixels, image.width, 0, 0, image.width, image.height);
  // offset and span are given in units of a 320-wide image, and scale turns them into this image's
  // pixels.
  const float scale = static_cast<float>(image.width) / 320.0f;
  std::vector<std::uint8_t> out(out_w * out_h * 4);
  std::uint8_t* dst = out.data();
  auto byte = [](float c) { return static_cast<std::uint8_t>(std::trunc(std::min(255.f, std::max(0.f, c * 255.f + 0.5f)))); };
  for (std::size_t j = 0; j < out_h; ++j) {
    // The -0.5 puts texel centres at whole coordinates, as bilinear expects. With width 1280
    // (scale 4), offset_x 10, span_x 80 and out_w 320, pixel 0 reads at (0.125 + 10)*4 - 0.5 =
    // 40.0, texel 40 exactly.
    const float py = ((static_cast<float>(j) + 0.5f) * span_y / static_cast<float>(out_h) + offset_y) * scale - 0.5f;
    for (std::size_t i = 0; i < out_w; ++i, dst += 4) {
      const float px = ((static_cast<float>(i) + 0.5f) * span_x / static_cast<float>(out_w) + offset_x) * scale - 0.5f;
      const Rgb c = bilinear(g, px, py);
      dst[0] = byte(c.r);
      dst[1] = byte(c.g);
      dst[2] = byte(c.b);
      dst[3] = 255;
    }
  }
  return out;
}

}  // namespace vxl
