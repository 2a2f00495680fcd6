#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <random>

#include "art.h"
#include "art_png.h"
#include "art_worker.h"
#include "child_cost.h"
#include "picture_fixtures.h"
#include "scratch_files.h"

namespace fs = std::filesystem;
using namespace picture_fixtures;

namespace {

fs::path scratch(const std::string& name) { return vxl_test::scratch_dir("art_pictures", name); }

std::uint8_t rescale6(std::uint8_t c) { return static_cast<std::uint8_t>(((c >> 2) * 255 + 31) / 63); }

Bytes grey_palette() {
  Bytes pal(768);
  for (std::size_t i = 0; i < 768; ++i) pal[i] = static_cast<std::uint8_t>(i / 3);
  return pal;
}

// ---- PCX ------------------------------------------------------------------

// ImageMagick writes the file; its own decoding, through the palette
// rescaling, must give the same colours as ours.
TEST(Pcx, DecodesWhatImageMagickWrites) {
  const fs::path dir = scratch("imagemagick");
  const std::vector<std::string> pictures = {
      "-size 40x30 xc:'rgb(200,40,10)' -fill 'rgb(10,120,250)' -draw 'rectangle 5,5 20,25'",
      "-size 37x23 xc:'rgb(20,240,10)' -fill 'rgb(250,120,3)' -draw 'circle 18,11 18,2'",
      "-seed 7 -size 320x200 plasma:red-blue -colors 200",
  };
  int n = 0;
  for (const auto& make : pictures) {
    const fs::path f = dir / ("p" + std::to_string(n++) + ".pcx");
    ASSERT_EQ(std::system(("/usr/bin/convert " + make + " -type Palette " + f.string()).c_str()), 0);
    const Bytes rgb = capture("/usr/bin/convert " + f.string() + " rgb:-");
    const auto img = vxl::decode_pcx(read_file(f));
    ASSERT_TRUE(img) << make;
    ASSERT_EQ(img->width * img->height * 3, rgb.size()) << make;
    for (std::size_t k = 0; k < img->indices.size(); ++k)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(img->palette[img->indices[k] * 3u + static_cast<unsigned>(c)], rescale6(rgb[k * 3 + static_cast<unsigned>(c)]))
            << make << " pixel " << k;
  }
}

TEST(Pcx, AcceptanceRules) {
  const Bytes pal = grey_palette();
  const Bytes good = pcx(4, 2, raw_rle({1, 2, 3, 4, 5, 6, 7, 8}), pal);
  ASSERT_TRUE(vxl::decode_pcx(good));

  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
    bool accepted;
  } cases[] = {
      {"not a PCX", 0, 11, false},
      {"4 bits a pixel", 3, 4, false},
      {"any version byte", 1, 99, true},
      {"any encoding byte", 2, 0, true},
      {"any plane count", 65, 3, true},
  };
  for (const auto& c : cases) {
    Bytes b = good;
    b[c.offset] = c.value;
    EXPECT_EQ(vxl::decode_pcx(b).has_value(), c.accepted) << c.what;
  }
  Bytes reversed = good;
  put16(reversed, 4, 5);  // xmin above xmax
  EXPECT_FALSE(vxl::decode_pcx(reversed));
  EXPECT_FALSE(vxl::decode_pcx(Bytes(good.begin(), good.begin() + 896))) << "896 bytes are too short";
  EXPECT_FALSE(vxl::decode_pcx(pcx(320, 2, {}, pal, 300))) << "bytes per line below the width";
}

TEST(Pcx, RunLengthAndRows) {
  const Bytes pal = grey_palette();
  // Exactly 897 bytes: no packet is read, every index stays 0.
  const Bytes empty = pcx(4, 2, {}, pal);
  ASSERT_EQ(empty.size(), 897u);
  auto img = vxl::decode_pcx(empty);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->indices, Bytes(8, 0));

  // A run past the end of the buffer is cut; a zero-count run takes two bytes.
  img = vxl::decode_pcx(pcx(3, 1, {0xC0, 9, 0xC0 + 10, 5}, pal));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->indices, (Bytes{5, 5, 5}));

  // Data that ends early leaves 0 in the rest.
  img = vxl::decode_pcx(pcx(4, 2, {7, 8, 9}, pal));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->indices, (Bytes{7, 8, 9, 0, 0, 0, 0, 0}));

  // Padding of each row is dropped; 0 bytes a line stands for the width.
  Bytes rows;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 320; ++x) rows.push_back(static_cast<std::uint8_t>((x + y) % 150));
    rows.push_back(177);
    rows.push_back(178);
  }
  img = vxl::decode_pcx(pcx(320, 2, raw_rle(rows), pal, 322));
  ASSERT_TRUE(img);
  ASSERT_EQ(img->indices.size(), 640u);
  EXPECT_EQ(img->indices[320], 1);
  EXPECT_EQ(std::count(img->indices.begin(), img->indices.end(), 177), 0);
  img = vxl::decode_pcx(pcx(3, 1, raw_rle({4, 5, 6}), pal, 0));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->indices, (Bytes{4, 5, 6}));
}

TEST(Pcx, PaletteRescaling) {
  Bytes pal(768, 0);
  const std::uint8_t in[] = {0, 4, 44, 128, 252, 255};
  const std::uint8_t want[] = {0, 4, 45, 130, 255, 255};
  for (int i = 0; i < 6; ++i) pal[static_cast<std::size_t>(i)] = in[i];
  const auto img = vxl::decode_pcx(pcx(1, 1, {0}, pal));
  ASSERT_TRUE(img);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(img->palette[static_cast<std::size_t>(i)], want[i]) << int(in[i]);
}

// The header's sizes are not backed by a 900-byte file: no gigabyte buffer.
TEST(Pcx, RefusesSizesTheFileCannotBack) {
  Bytes b = pcx(1, 1, {0, 0, 0}, grey_palette());
  put16(b, 8, 0xffff);
  put16(b, 10, 0xffff);
  put16(b, 66, 0xffff);
  EXPECT_FALSE(vxl::decode_pcx(b));
}

TEST(Pcx, LocationPicturesAndBackdrops) {
  const fs::path dir = scratch("loc");
  const Bytes pal = grey_palette();
  Bytes big(640 * 480);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>((i % 640) % 180);
  write_file(dir / "LOC07A.PCX", pcx(640, 480, raw_rle(big), pal));

  auto loc = vxl::load_loc_picture(dir, 7);
  ASSERT_TRUE(loc) << "the A picture serves when LOC07.PCX is missing";
  EXPECT_EQ(loc->width, 320u);
  EXPECT_EQ(loc->height, 140u);
  EXPECT_EQ(loc->pixels.size(), 320u * 140 * 4);
  EXPECT_EQ(loc->pixels[4 * 5 + 0], rescale6(5));
  EXPECT_EQ(loc->pixels[4 * 5 + 3], 255);

  write_file(dir / "LOC07.PCX", Bytes(2000, 1));  // not a PCX
  EXPECT_TRUE(vxl::load_loc_picture(dir, 7)) << "an invalid first file passes on to the second";

  write_file(dir / "LOC112.PCX", pcx(2, 2, raw_rle({1, 2, 3, 4}), pal));
  loc = vxl::load_loc_picture(dir, 112);
  ASSERT_TRUE(loc);
  EXPECT_EQ(loc->width, 2u);
  EXPECT_FALSE(vxl::load_loc_picture(dir, 8));

  // A FIFO under the picture's name must not block the window.
  ASSERT_EQ(mkfifo((dir / "LOC09.PCX").c_str(), 0600), 0);
  EXPECT_FALSE(vxl::load_loc_picture(dir, 9));

  fs::copy_file(dir / "LOC07A.PCX", dir / "BACK.PCX");
  const auto back = vxl::load_pcx_rgba(dir, "BACK");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "BACK");
  EXPECT_EQ(back->image.width, 640u);
  EXPECT_EQ(back->image.height, 140u);
  EXPECT_FALSE(vxl::load_pcx_rgba(dir, "back")) << "pictures are opened by their exact names";
}

// ---- FLC ------------------------------------------------------------------

Bytes random_bytes(std::mt19937& rng, std::size_t n, int lo, int hi) {
  std::uniform_int_distribution<int> d(lo, hi);
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(d(rng));
  return b;
}

// Byte-run lines: each line a packet-count byte, then runs and literal packets.
Bytes byte_run(const Bytes& picture, std::size_t w, std::size_t h) {
  Bytes d;
  for (std::size_t y = 0; y < h; ++y) {
    d.push_back(0);
    std::size_t x = 0;
    while (x < w) {
      std::size_t run = 1;
      while (x + run < w && run < 100 && picture[y * w + x + run] == picture[y * w + x]) ++run;
      if (run >= 3) {
        d.push_back(static_cast<std::uint8_t>(run));
        d.push_back(picture[y * w + x]);
      } else {
        const std::size_t n = std::min<std::size_t>(w - x, 20);
        run = n;
        d.push_back(static_cast<std::uint8_t>(-static_cast<int>(n)));
        d.insert(d.end(), picture.begin() + static_cast<std::ptrdiff_t>(y * w + x),
                 picture.begin() + static_cast<std::ptrdiff_t>(y * w + x + n));
      }
      x += run;
    }
  }
  return d;
}

TEST(Flc, FramesMatchFfmpeg) {
  const std::size_t W = 64, H = 40;
  std::mt19937 rng(1234);
  std::vector<std::array<std::uint8_t, 3>> colours(256);
  for (auto& c : colours) c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
  const Bytes first = random_bytes(rng, W * H, 0, 5);

  Bytes word_delta;  // two groups: skip 3 lines, then a packet line; then a copy line
  add16(word_delta, 2);
  add16(word_delta, 0x10000 - 3);
  add16(word_delta, 2);
  word_delta.insert(word_delta.end(), {4, 2, 100, 101, 102, 103});
  word_delta.insert(word_delta.end(), {10, static_cast<std::uint8_t>(-3), 120, 121});
  add16(word_delta, 1);
  word_delta.insert(word_delta.end(), {0, 1, 130, 131});

  Bytes byte_delta;  // lines 10 and 11
  add16(byte_delta, 10);
  add16(byte_delta, 2);
  byte_delta.insert(byte_delta.end(), {2, 5, 3, 200, 201, 202, 4, static_cast<std::uint8_t>(-6), 210});
  byte_delta.insert(byte_delta.end(), {1, 0, 2, 220, 221});

  Bytes six_bit;
  add16(six_bit, 1);
  six_bit.insert(six_bit.end(), {3, 2, 63, 32, 1, 10, 20, 30});

  const Bytes copy = random_bytes(rng, W * H, 0, 255);
  const Bytes file = flc(W, H,
                         {flc_frame({palette256(0, colours), {15, byte_run(first, W, H)}}), flc_frame({{7, word_delta}}),
                          flc_frame({{12, byte_delta}}), flc_frame({{11, six_bit}, {13, {}}}), flc_frame({{16, copy}})});
  const fs::path f = scratch("ffmpeg") / "t.flc";
  write_file(f, file);

  const Bytes ref = capture("ffmpeg -v error -i " + f.string() + " -f rawvideo -pix_fmt pal8 -");
  const std::size_t frame_bytes = W * H + 1024;  // indices, then the palette as B, G, R, A
  std::size_t w = 0, h = 0, frame = 0;
  ASSERT_TRUE(vxl::play_flc(file, w, h, [&](const Bytes& picture, const std::array<std::uint8_t, 768>& pal) {
    ASSERT_LE((frame + 1) * frame_bytes, ref.size());
    const std::uint8_t* r = ref.data() + frame * frame_bytes;
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), r)) << "frame " << frame;
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pal[static_cast<std::size_t>(i * 3 + c)], r[W * H + static_cast<std::size_t>(i * 4 + 2 - c)], 1)
            << "frame " << frame << " entry " << i;
    ++frame;
  }));
  EXPECT_EQ(frame, 5u);
  EXPECT_EQ(ref.size(), 5 * frame_bytes);
}

TEST(Flc, TitleLogoCutOut) {
  const std::size_t W = 16, H = 8;
  // Frame 1 lights one pixel; frame 2 lights a 6 x 3 block: red corners, a
  // dark (40, 20, 10) pixel and a black one inside.
  Bytes one(W * H, 0);
  one[0] = 1;
  Bytes block(W * H, 0);
  for (std::size_t y = 2; y <= 4; ++y)
    for (std::size_t x = 3; x <= 8; ++x) block[y * W + x] = 3;
  block[2 * W + 3] = 1;
  block[4 * W + 8] = 1;
  block[3 * W + 5] = 2;
  block[3 * W + 6] = 0;
  const std::vector<std::array<std::uint8_t, 3>> pal = {{0, 0, 0}, {200, 0, 0}, {40, 20, 10}, {0, 0, 0}};
  const Bytes file = flc(W, H, {flc_frame({palette256(0, pal), {16, one}}), flc_frame({{16, block}})});
  const auto logo = vxl::decode_title_flc_bytes(file);
  ASSERT_TRUE(logo);
  ASSERT_EQ(logo->width, 6u);
  ASSERT_EQ(logo->height, 3u);
  auto px = [&](std::size_t x, std::size_t y) { return &logo->pixels[(y * 6 + x) * 4]; };
  EXPECT_EQ(px(0, 0)[0], 200);
  EXPECT_EQ(px(0, 0)[3], 255);
  EXPECT_EQ(px(2, 1)[3], 160) << "alpha of (40, 20, 10)";
  EXPECT_EQ(px(3, 1)[3], 0) << "black is transparent";

  const fs::path dir = scratch("title");
  write_file(dir / "GRAPHICS" / "OSSTTLE2.FLC", file);
  EXPECT_TRUE(vxl::decode_title_flc(dir));
  EXPECT_FALSE(vxl::decode_title_flc(scratch("none")));
}

TEST(Flc, LaterFrameWinsTiesWithItsPalette) {
  Bytes lit(4 * 4, 1);
  const Bytes file = flc(4, 4,
                         {flc_frame({palette256(1, {{200, 0, 0}}), {16, lit}}),
                          flc_frame({palette256(1, {{0, 200, 0}})})});
  const auto logo = vxl::decode_title_flc_bytes(file);
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->pixels[0], 0);
  EXPECT_EQ(logo->pixels[1], 200);
}

// A 2048 x 2048 header followed by 60000 frames that change nothing: each
// frame used to count (and on a tie copy) the whole picture, minutes of
// work for a 1 MB file. The result is unchanged: the last of the equally
// full frames wins, with the palette it left.
TEST(Flc, EmptyFramesOnAHugePictureCostNothing) {
  std::vector<Bytes> chunks{flc_frame({palette256(1, {{200, 0, 0}}), {16, {0, 0, 1}}})};
  const Bytes empty = flc_frame({});
  chunks.insert(chunks.end(), 60000, empty);
  chunks.push_back(flc_frame({palette256(1, {{0, 200, 0}})}));
  const auto logo = vxl::decode_title_flc_bytes(flc(2048, 2048, chunks));
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->width, 1u);
  EXPECT_EQ(logo->height, 1u);
  EXPECT_EQ(logo->pixels, (Bytes{0, 200, 0, 255}));
}

// The fullest frame found by counting the whole picture after every frame,
// then played alone (its picture copied in, its palette set), gives the
// same logo as the whole animation: for random mixes of copies, black
// frames, byte deltas, byte runs and palette changes.
TEST(Flc, KeptFrameIsTheFullestLaterOnTies) {
  std::mt19937 rng(2024);
  const std::size_t W = 24, H = 10;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<Bytes> chunks;
    const int frames = 1 + static_cast<int>(rng() % 12);
    for (int f = 0; f < frames; ++f) {
      std::vector<FlcSub> subs;
      const int n = static_cast<int>(rng() % 3);
      for (int k = 0; k < n; ++k) {
        switch (rng() % 5) {
          case 0: {  // a partial copy of mostly dark indices
            Bytes d = random_bytes(rng, rng() % (W * H + 1), 0, 3);
            subs.push_back({16, d});
            break;
          }
          case 1:
            subs.push_back({13, {}});
            break;
          case 2: {  // byte delta on two lines
            Bytes d;
            add16(d, static_cast<std::uint32_t>(rng() % H));
            add16(d, 2);
            for (int l = 0; l < 2; ++l) {
              d.insert(d.end(), {1, static_cast<std::uint8_t>(rng() % W), static_cast<std::uint8_t>(-static_cast<int>(1 + rng() % 6)),
                                 static_cast<std::uint8_t>(rng() % 4)});
            }
            subs.push_back({12, d});
            break;
          }
          case 3:
            subs.push_back({15, byte_run(random_bytes(rng, W * H, 0, 2), W, H)});
            break;
          default: {
            std::vector<std::array<std::uint8_t, 3>> c(3);
            for (auto& e : c) e = {static_cast<std::uint8_t>(rng() % 256), static_cast<std::uint8_t>(rng() % 256), 9};
            subs.push_back(palette256(static_cast<std::uint8_t>(rng() % 4), c));
            break;
          }
        }
      }
      chunks.push_back(flc_frame(subs));
    }
    const Bytes file = flc(W, H, chunks);
    std::optional<Bytes> best;
    std::array<std::uint8_t, 768> best_palette{};
    std::size_t score = 0;
    std::size_t w = 0, h = 0;
    ASSERT_TRUE(vxl::play_flc(file, w, h, [&](const Bytes& picture, const std::array<std::uint8_t, 768>& pal) {
      const auto lit = static_cast<std::size_t>(std::count_if(picture.begin(), picture.end(), [](std::uint8_t v) { return v; }));
      if (!best || lit >= score) {
        best = picture;
        best_palette = pal;
        score = lit;
      }
    }));
    ASSERT_TRUE(best);
    std::vector<std::array<std::uint8_t, 3>> all(256);
    for (std::size_t i = 0; i < 256; ++i) all[i] = {best_palette[3 * i], best_palette[3 * i + 1], best_palette[3 * i + 2]};
    const Bytes alone = flc(W, H, {flc_frame({palette256(0, all), {16, *best}})});
    const auto expected = vxl::decode_title_flc_bytes(alone);
    const auto got = vxl::decode_title_flc_bytes(file);
    ASSERT_EQ(got.has_value(), expected.has_value());
    if (got) {
      EXPECT_EQ(got->width, expected->width);
      EXPECT_EQ(got->height, expected->height);
      EXPECT_EQ(got->pixels, expected->pixels);
    }
  }
}

TEST(Flc, PaletteCountZeroSetsAllEntriesFromItsIndex) {
  std::vector<std::array<std::uint8_t, 3>> colours(256);
  for (std::size_t i = 0; i < 256; ++i) colours[i] = {static_cast<std::uint8_t>(i), 9, 9};
  const Bytes file = flc(2, 2, {flc_frame({palette256(10, colours)})});
  std::size_t w, h;
  std::array<std::uint8_t, 768> last{};
  ASSERT_TRUE(vxl::play_flc(file, w, h, [&](const Bytes&, const std::array<std::uint8_t, 768>& p) { last = p; }));
  EXPECT_EQ(last[9 * 3], 0);
  EXPECT_EQ(last[10 * 3], 0);
  EXPECT_EQ(last[11 * 3], 1);
  EXPECT_EQ(last[255 * 3], 245) << "entries past 255 are dropped";
}

TEST(Flc, NoLogo) {
  const Bytes lit(4, 1);
  const auto red = palette256(1, {{200, 0, 0}});
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"frame count 0", flc(2, 2, {flc_frame({red, {16, lit}})}, 0)},
      {"no frame chunk", [&] {
         Bytes c = flc_frame({red, {16, lit}});
         put16(c, 4, 0xF100);
         return flc(2, 2, {c});
       }()},
      {"nothing brighter than 40", flc(2, 2, {flc_frame({palette256(1, {{40, 40, 40}}), {16, lit}})})},
      {"width over 2048", flc(2049, 1, {flc_frame({red, {16, lit}})})},
      {"short header", Bytes(100, 0)},
  };
  for (const auto& c : cases) EXPECT_FALSE(vxl::decode_title_flc_bytes(c.file)) << c.what;
}

// Damaged data reads as zeros, writes outside the picture are dropped, and
// subchunks may not run past the file.
TEST(Flc, DamagedDataNeverFaults) {
  std::mt19937 rng(99);
  const auto red = palette256(1, {{200, 0, 0}});
  Bytes word_delta;
  add16(word_delta, 3);
  add16(word_delta, 0x8000 | 1);  // last pixel of line 0, then the data ends
  Bytes wild;
  add16(wild, 200);  // line 200 of a 4-line picture
  add16(wild, 3);
  wild.insert(wild.end(), {3, 250, 0, 127});
  const Bytes good = flc(4, 4, {flc_frame({red, {16, Bytes(16, 1)}, {7, word_delta}, {12, wild}, {15, {1, 100, 1}}})});
  EXPECT_TRUE(vxl::decode_title_flc_bytes(good));
  for (int round = 0; round < 300; ++round) {
    Bytes f = good;
    const std::size_t cut = 130 + rng() % (f.size() - 130);
    if (round % 2) f.resize(cut);
    for (int k = 0; k < 6; ++k) f[128 + rng() % (f.size() - 128)] = static_cast<std::uint8_t>(rng());
    (void)vxl::decode_title_flc_bytes(f);  // the sanitizers catch any stray access
  }
}

TEST(ContentRect, LitPart) {
  vxl::RgbaImage black{Bytes(320 * 140 * 4, 0), 320, 140};
  for (std::size_t i = 3; i < black.pixels.size(); i += 4) black.pixels[i] = 255;
  EXPECT_EQ(vxl::content_rect(black), (std::array<float, 4>{0, 0, 1, 1}));
  vxl::RgbaImage one = black;
  one.pixels[(5 * 320 + 3) * 4 + 1] = 13;
  EXPECT_EQ(vxl::content_rect(one), (std::array<float, 4>{3.f / 320, 5.f / 140, 4.f / 320, 6.f / 140}));
  one.pixels[(5 * 320 + 3) * 4 + 1] = 12;  // not lit
  EXPECT_EQ(vxl::content_rect(one), (std::array<float, 4>{0, 0, 1, 1}));
  EXPECT_EQ(vxl::content_rect(vxl::RgbaImage{}), (std::array<float, 4>{0, 0, 1, 1}));
}

}  // namespace

// ---- Shrinking -------------------------------------------------------------

namespace {

vxl::RgbaImage image(std::size_t w, std::size_t h, std::vector<std::uint8_t> pixels) {
  return vxl::RgbaImage{std::move(pixels), w, h};
}

TEST(ShrinkToFit, KeepsProportionsAndAveragesWhatEachPixelCovers) {
  // 4 x 2: a left half of (0, 100, 200, 255) and a right half of
  // (100, 0, 50, 55); each output pixel averages a 2 x 2 block.
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      for (std::uint8_t c : x < 2 ? std::vector<std::uint8_t>{0, 100, 200, 255} : std::vector<std::uint8_t>{100, 0, 50, 55})
        px.push_back(c);
  const auto src = image(4, 2, px);
  struct Case {
    std::size_t max_w, max_h, w, h;
  };
  for (const Case c : {Case{4, 2, 4, 2}, Case{10, 10, 4, 2}, Case{2, 2, 2, 1}, Case{4, 1, 2, 1}, Case{1, 1, 1, 1}}) {
    SCOPED_TRACE(std::to_string(c.max_w) + " x " + std::to_string(c.max_h));
    const auto out = vxl::shrink_to_fit(src, c.max_w, c.max_h);
    EXPECT_EQ(out.width, c.w);
    EXPECT_EQ(out.height, c.h);
    ASSERT_EQ(out.pixels.size(), c.w * c.h * 4);
  }
  EXPECT_EQ(vxl::shrink_to_fit(src, 2, 2).pixels, (std::vector<std::uint8_t>{0, 100, 200, 255, 100, 0, 50, 55}));
  EXPECT_EQ(vxl::shrink_to_fit(src, 1, 1).pixels, (std::vector<std::uint8_t>{50, 50, 125, 155}));
  // A thin picture keeps at least one row.
  EXPECT_EQ(vxl::shrink_to_fit(image(1000, 1, std::vector<std::uint8_t>(4000, 9)), 10, 10).height, 1u);
}

}  // namespace

// ---- PNG ------------------------------------------------------------------

namespace {

constexpr std::uint64_t kMiB = 1024;  // in KiB

// Decodes in a child, from the file and from memory: what each cost, and
// whether each gave a picture (result 1) or none (0).
struct PngCost {
  vxl_test::ChildCost file, memory;
};
PngCost decode_costs(const fs::path& f, const Bytes& bytes, std::uint64_t memory_kib, int cpu_seconds) {
  return {vxl_test::run_in_child([&] { return vxl::decode_png_file(f) ? 1 : 0; }, memory_kib, cpu_seconds),
          vxl_test::run_in_child([&] { return vxl::decode_png_rgba(bytes) ? 1 : 0; }, memory_kib, cpu_seconds)};
}

void expect_cost(const vxl_test::ChildCost& c, const std::string& what, int result, std::uint64_t memory_kib) {
  EXPECT_FALSE(c.over_time) << what << ": past its CPU time";
  EXPECT_FALSE(c.over_memory) << what << ": " << c.peak_kib << " KiB, allowed " << memory_kib;
  if (c.finished) {
    EXPECT_EQ(c.result, result) << what << (result ? ": no picture" : ": a picture");
  } else {
    EXPECT_TRUE(c.over_time || c.over_memory) << what << ": the child did not finish";
  }
}

Bytes plain_rgb_body() {
  Bytes raw;
  for (int y = 0; y < 8; ++y) {
    raw.push_back(0);
    for (int x = 0; x < 16; ++x) raw.insert(raw.end(), {std::uint8_t(x * 16), std::uint8_t(y * 32), 7});
  }
  return raw;
}

// A 16 x 8 RGB picture with `extra` chunks between its header and its data.
Bytes rgb_with(const std::vector<Bytes>& extra) {
  std::vector<Bytes> chunks = {png_ihdr(16, 8, 8, 2)};
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  chunks.push_back(png_chunk("IDAT", zlib_compress(plain_rgb_body())));
  chunks.push_back(png_chunk("IEND", {}));
  return png_file(chunks);
}

// A compressed text chunk (zTXt or iTXt layout) whose text inflates to `n`
// zero bytes.
Bytes inflating_text(std::string_view type, std::size_t n) {
  Bytes d = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  if (type == "iTXt") d.insert(d.end(), {1, 0, 0, 0});  // compressed, method 0, no language, no keyword
  else d.push_back(0);                                   // method 0
  const Bytes z = zlib_compress(Bytes(n, 0));
  d.insert(d.end(), z.begin(), z.end());
  return png_chunk(type, d);
}

TEST(PngReader, ChunksThatRunPastTheFileAreRefusedAtOnce) {
  const fs::path dir = scratch("png_lengths");
  const Bytes issue = png_text_claims_gigabytes();
  ASSERT_EQ(issue.size(), 73u);
  // A picture whose data chunk says one byte more than the file holds.
  Bytes idat_long = rgb_with({});
  const std::size_t idat = 8 + 25;
  idat_long[idat + 3] = std::uint8_t(idat_long[idat + 3] + 1);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      {"text chunk claiming 1.9 GB", issue},
      {"text chunk claiming 2 GiB - 1", png_text_claims_2_gib()},
      {"data chunk one byte past the end", idat_long},
      {"unknown critical chunk", rgb_with({png_chunk("ABCD", Bytes(10, 1))})},
      {"chunk type that is not letters", rgb_with({png_chunk("t3Xt", Bytes(10, 1))})},
  };
  for (const auto& c : cases) {
    const fs::path f = dir / (std::string(c.what) + ".png");
    write_file(f, c.bytes);
    const auto cost = decode_costs(f, c.bytes, 64 * kMiB, 2);
    expect_cost(cost.file, std::string(c.what) + " (file)", 0, 64 * kMiB);
    expect_cost(cost.memory, std::string(c.what) + " (memory)", 0, 64 * kMiB);
  }
}

// Chunks the reader never uses are stepped over unread: a text of tens of
// megabytes, present or inflating, costs nothing, and the picture reads the
// same as without them.
TEST(PngReader, UnusedChunksAreSkippedUnread) {
  const fs::path dir = scratch("png_skipped");
  const auto plain = vxl::decode_png_rgba(rgb_with({}));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->width, 16u);
  EXPECT_EQ(plain->pixels[4 * 17 + 1], 32);  // (1, 1): green 32
  Bytes text(24u << 20, 'x');
  text[0] = 'K', text[1] = 0;
  struct Case {
    const char* what;
    std::vector<Bytes> chunks;
  };
  const std::vector<Case> cases = {
      {"24 MB text", {png_chunk("tEXt", text)}},
      {"compressed text of 60 MB", {inflating_text("zTXt", 60u << 20)}},
      {"international text of 60 MB", {inflating_text("iTXt", 60u << 20)}},
      {"time, gamma, colour space and unknown ancillary chunks",
       {png_chunk("tIME", {7, 232, 1, 2, 3, 4, 5}), png_chunk("gAMA", {0, 0, 0xb1, 0x8f}), png_chunk("sRGB", {0}),
        png_chunk("vpAg", Bytes(9, 0)), png_chunk("gAMa", {0, 0x40, 0xa8, 0x8f})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = rgb_with(c.chunks);
    const fs::path f = dir / (std::string(c.what) + ".png");
    write_file(f, bytes);
    const auto cost = decode_costs(f, bytes, 8 * kMiB, 5);
    expect_cost(cost.file, std::string(c.what) + " (file)", 1, 8 * kMiB);
    expect_cost(cost.memory, std::string(c.what) + " (memory)", 1, 8 * kMiB);
    if (HasFailure()) continue;
    const auto img = vxl::decode_png_file(f);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixels, plain->pixels);
  }
}

// Decoding costs the picture it gives and little more: the largest picture
// allowed (4096 x 4096 RGBA, 64 MiB) is read without a second copy.
TEST(PngReader, CostsItsPictureAndLittleMore) {
  const fs::path dir = scratch("png_cost");
  const Bytes bytes = png_file({png_ihdr(4096, 4096, 8, 6), png_idat_rgba(4096, 4096, {1, 2, 3, 200}),
                                png_chunk("IEND", {})});
  const fs::path f = dir / "largest.png";
  write_file(f, bytes);
  // The picture, and room for the address sanitizer's shadow of it (an
  // eighth) and the child's own start; a second copy would need 64 MiB more.
  const std::uint64_t allowed = 64 * kMiB + 24 * kMiB;
  const auto cost = decode_costs(f, bytes, allowed, 20);
  expect_cost(cost.file, "file", 1, allowed);
  expect_cost(cost.memory, "memory", 1, allowed);
}

// Interlaced pictures are put together from their seven passes.
TEST(PngReader, InterlacedReadsAsPlain) {
  const fs::path dir = scratch("png_interlace");
  const std::string plasma = "/usr/bin/convert -seed 3 -size 33x17 plasma: ";
  ASSERT_EQ(std::system((plasma + "PNG24:'" + (dir / "plain.png").string() + "'").c_str()), 0);
  ASSERT_EQ(std::system((plasma + "-interlace PNG PNG24:'" + (dir / "adam7.png").string() + "'").c_str()), 0);
  const Bytes adam7 = read_file(dir / "adam7.png");
  ASSERT_GT(adam7.size(), 28u);
  ASSERT_EQ(adam7[28], 1) << "not interlaced";
  const auto plain = vxl::decode_png_file(dir / "plain.png");
  const auto inter = vxl::decode_png_file(dir / "adam7.png");
  ASSERT_TRUE(plain && inter);
  EXPECT_EQ(inter->width, 33u);
  EXPECT_EQ(inter->height, 17u);
  EXPECT_EQ(inter->pixels, plain->pixels);
}

}  // namespace

// ---- The header's decoder --------------------------------------------------

namespace {

// What the jobs of a test saw, under one lock.
struct Trace {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::uint64_t> ran;       // generations, in the order they ran
  std::vector<bool> superseded_after;   // what each job's step check answered
  bool release = false;                 // lets a blocked job go on

  // A job that records itself, waits for `release` when asked to, then
  // checks whether it was superseded, as a picture decoder does between
  // pictures.
  vxl::LatestOnlyWorker::Job job(bool block) {
    return [this, block](std::uint64_t g, const vxl::LatestOnlyWorker::Superseded& superseded) {
      std::unique_lock lock(mutex);
      ran.push_back(g);
      changed.notify_all();
      if (block) changed.wait(lock, [&] { return release; });
      superseded_after.push_back(superseded());
      changed.notify_all();
    };
  }
  void wait_for(std::size_t runs, std::size_t checks) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return ran.size() >= runs && superseded_after.size() >= checks; });
  }
  void let_go() {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }
};

TEST(LatestOnlyWorker, BurstRunsTheRunningAndTheNewestOnly) {
  Trace t;  // outlives the worker, whose thread may still hold a job
  vxl::LatestOnlyWorker worker;
  const std::uint64_t first = worker.post(t.job(true));
  t.wait_for(1, 0);
  std::uint64_t last = 0;
  for (int k = 0; k < 59; ++k) last = worker.post(t.job(false));
  EXPECT_EQ(last, first + 59);
  EXPECT_FALSE(worker.is_latest(first));
  t.let_go();
  t.wait_for(2, 2);
  std::lock_guard lock(t.mutex);
  EXPECT_EQ(t.ran, (std::vector<std::uint64_t>{first, last}));
  // The first learns at its next step that it answers nothing any more.
  EXPECT_EQ(t.superseded_after, (std::vector<bool>{true, false}));
  EXPECT_TRUE(worker.is_latest(last));
}

TEST(LatestOnlyWorker, CancelAndDestructionSupersedeTheRunningJob) {
  Trace t;
  {
    vxl::LatestOnlyWorker worker;
    const std::uint64_t g = worker.post(t.job(true));
    t.wait_for(1, 0);
    const std::uint64_t after = worker.cancel();
    EXPECT_FALSE(worker.is_latest(g));
    EXPECT_TRUE(worker.is_latest(after));
    t.let_go();
    t.wait_for(1, 1);
  }
  {
    std::lock_guard lock(t.mutex);
    EXPECT_TRUE(t.superseded_after.at(0)) << "cancelled";
    t.release = false;
  }
  {
    vxl::LatestOnlyWorker worker;
    worker.post(t.job(true));
    t.wait_for(2, 1);
  }
  // The worker is gone; its thread finishes the job's step and ends.
  t.let_go();
  t.wait_for(2, 2);
  std::lock_guard lock(t.mutex);
  EXPECT_TRUE(t.superseded_after.at(1)) << "destroyed";
}

}  // namespace
