// Picture textures and their caches (with the counting fake factory), the
// header pictures of a game folder, the HD replacements of mods and the PNG
// reader, on small pictures made here with ImageMagick.
#include "art_textures.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "art_png.h"
#include "fake_textures.h"
#include "app.h"
#include "frame.h"
#include "picture_fixtures.h"
#include "saves_f12.h"
#include "scratch_files.h"
#include "ui_driver.h"

namespace {
namespace fs = std::filesystem;
using namespace vxl;
using picture_fixtures::Bytes;

fs::path scratch(const std::string& name) { return vxl_test::scratch_dir("art_textures", name); }

void run(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

// A small palette PCX of the given size, as the game's pictures are.
void make_pcx(const fs::path& file, int w, int h, const std::string& colour = "plasma:") {
  fs::create_directories(file.parent_path());
  run("/usr/bin/convert -seed 1 -size " + std::to_string(w) + "x" + std::to_string(h) + " " + colour +
      " -colors 64 -type Palette '" + file.string() + "'");
}

// `format` forces ImageMagick's PNG flavour ("PNG24:", "PNG48:", ...).
void make_png(const fs::path& file, const std::string& args, const std::string& format = "") {
  fs::create_directories(file.parent_path());
  run("/usr/bin/convert " + args + " " + format + "'" + file.string() + "'");
}

void make_fifo(const fs::path& file) {
  fs::create_directories(file.parent_path());
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
}

// A title animation of one frame whose lit part is 4 x 2 pixels.
Bytes title_flc() {
  using namespace picture_fixtures;
  Bytes pixels(16 * 8, 0);
  for (int y = 2; y < 4; ++y)
    for (int x = 3; x < 7; ++x) pixels[std::size_t(y * 16 + x)] = 1;
  return flc(16, 8, {flc_frame({palette256(0, {{0, 0, 0}, {200, 100, 50}}), {16, pixels}})});
}

struct AppWithFake {
  std::unique_ptr<LauncherApp> app = std::make_unique<LauncherApp>();
  std::shared_ptr<test::FakeTextures> fake = std::make_shared<test::FakeTextures>();
  AppWithFake() { app->pictures.textures = fake; }
  // As a requirements report naming `dir` would.
  void report(std::optional<fs::path> dir) {
    app->setup.report.game_dir = std::move(dir);
    load_header_pictures(app->pictures, app->setup);
  }
};

TEST(LocationTextures, CachedPerGameFolderFailuresIncluded) {
  const fs::path game = scratch("loc_game");
  make_pcx(game / "LOC03.PCX", 320, 200);
  make_fifo(game / "LOC05.PCX");
  make_fifo(game / "LOC05A.PCX");
  AppWithFake a;

  // Asked before the folder is known: remembered as absent.
  EXPECT_FALSE(loc_texture(a.app->pictures, 3));
  a.report(game);
  EXPECT_EQ(a.app->pictures.art.game_dir, game);
  const auto loc3 = loc_texture(a.app->pictures, 3);
  ASSERT_TRUE(loc3 && *loc3);
  EXPECT_EQ((*loc3)->name, "loc3");
  EXPECT_EQ((*loc3)->width, 320u);
  EXPECT_EQ((*loc3)->height, 140u);
  EXPECT_EQ(a.fake->filters().back(), TextureFilter::Linear);
  EXPECT_EQ(loc_texture(a.app->pictures, 3), loc3);  // the same handle, no second upload

  // Missing, then made: the failure is remembered while the state lives.
  EXPECT_FALSE(loc_texture(a.app->pictures, 7));
  make_pcx(game / "LOC07.PCX", 320, 200);
  EXPECT_FALSE(loc_texture(a.app->pictures, 7));
  // FIFOs under both names are passed over without blocking.
  EXPECT_FALSE(loc_texture(a.app->pictures, 5));
  EXPECT_EQ(a.fake->uploads(), 1u);

  // The same folder again keeps the cache; another folder starts afresh.
  a.report(game);
  EXPECT_FALSE(loc_texture(a.app->pictures, 7));
  EXPECT_EQ(a.fake->uploads(), 1u);
  const fs::path game2 = scratch("loc_game2");
  fs::copy_file(game / "LOC07.PCX", game2 / "LOC07.PCX");
  a.report(game2);
  const auto loc7 = loc_texture(a.app->pictures, 7);
  ASSERT_TRUE(loc7);
  EXPECT_EQ((*loc7)->name, "loc7");
  EXPECT_EQ(a.fake->live(), 2u);  // loc3 is still held by this test
}

TEST(LocationTextures, NoFactoryReadsNothingAndRemembersNothing) {
  const fs::path game = scratch("nofactory");
  make_pcx(game / "LOC01.PCX", 320, 200);
  LauncherApp app;
  app.setup.report.game_dir = game;
  load_header_pictures(app.pictures, app.setup);
  EXPECT_FALSE(loc_texture(app.pictures, 1));
  EXPECT_TRUE(app.pictures.art.loc_cache.empty());
  EXPECT_EQ(app.pictures.art.backdrop_names.size(), 1u);
  ASSERT_EQ(app.pictures.art.backdrop_textures.size(), 1u);  // index kept, no handle
  EXPECT_FALSE(app.pictures.art.backdrop_textures[0]);
}

TEST(SaveThumbnails, CachedByPathAndReleasedWhenForgotten) {
  const fs::path dir = scratch("thumbs");
  Bytes save(kF12SaveSize, 0);
  for (std::size_t i = 0; i < 768; ++i) save[kF12PaletteOffset + i] = std::uint8_t(i % 64);
  picture_fixtures::write_file(dir / "partie-a.sav", save);
  picture_fixtures::write_file(dir / "partie-short.sav", Bytes(100, 0));
  make_fifo(dir / "partie-fifo.sav");
  AppWithFake a;

  {
    const auto t = save_thumbnail(a.app->f12, a.app->pictures, dir / "partie-a.sav");
    ASSERT_TRUE(t && *t);
    EXPECT_EQ((*t)->name, "partie:" + (dir / "partie-a.sav").string());
    EXPECT_EQ((*t)->width, 320u);
    EXPECT_EQ((*t)->height, 200u);
  }
  EXPECT_TRUE(save_thumbnail(a.app->f12, a.app->pictures, dir / "partie-a.sav"));
  EXPECT_FALSE(save_thumbnail(a.app->f12, a.app->pictures, dir / "partie-short.sav"));
  EXPECT_FALSE(save_thumbnail(a.app->f12, a.app->pictures, dir / "partie-fifo.sav"));
  EXPECT_FALSE(save_thumbnail(a.app->f12, a.app->pictures, dir / "partie-missing.sav"));
  // A failed load is not tried again, even once the file is fine.
  picture_fixtures::write_file(dir / "partie-short.sav", save);
  EXPECT_FALSE(save_thumbnail(a.app->f12, a.app->pictures, dir / "partie-short.sav"));
  EXPECT_EQ(a.fake->uploads(), 1u);

  // The card drops a binned save's entry: its texture goes with it.
  a.app->f12.thumbnails.erase((dir / "partie-a.sav").string());
  EXPECT_EQ(a.fake->releases(), 1u);
  EXPECT_EQ(a.fake->live(), 0u);
}

TEST(HeaderPictures, BackdropsInSlideshowOrderWithRectsTexturesAndLogo) {
  const fs::path game = scratch("header");
  // LOC20 and LOC43 are missing, LOC50 is not a PCX, LOC10 is a FIFO.
  for (const char* n : {"LOC43", "LOC40A", "LOC24", "LOC01"}) make_pcx(game / (std::string(n) + ".PCX"), 320, 200);
  picture_fixtures::write_file(game / "LOC50.PCX", Bytes(2000, 7));
  make_fifo(game / "LOC10.PCX");
  picture_fixtures::write_file(game / "GRAPHICS" / "OSSTTLE2.FLC", title_flc());
  AppWithFake a;
  a.app->pictures.art.header_hd_key = "old";

  a.report(game);
  const ArtState& art = a.app->pictures.art;
  EXPECT_EQ(art.backdrop_names, (std::vector<std::string>{"LOC01", "LOC24", "LOC40A", "LOC43"}));
  ASSERT_EQ(art.backdrop_images.size(), 4u);
  EXPECT_EQ(art.backdrop_images[0].height, 140u);
  EXPECT_EQ(art.backdrop_rects.size(), 4u);
  ASSERT_EQ(art.backdrop_textures.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(art.backdrop_textures[i]->name, "backdrop" + std::to_string(i));
  ASSERT_TRUE(art.logo && *art.logo);
  EXPECT_EQ((*art.logo)->name, "logo");
  EXPECT_EQ((*art.logo)->width, 4u);
  EXPECT_EQ((*art.logo)->height, 2u);
  EXPECT_TRUE(art.header_hd_key.empty());
  EXPECT_EQ(a.fake->uploads(), 5u);

  // Same folder: nothing reloaded, but the HD lists are rebuilt next frame.
  a.app->pictures.art.header_hd_key = "built";
  a.report(game);
  EXPECT_EQ(a.fake->uploads(), 5u);
  EXPECT_TRUE(a.app->pictures.art.header_hd_key.empty());

  // The folder gone: everything released, nothing shown.
  a.report(std::nullopt);
  EXPECT_EQ(a.fake->live(), 0u);
  EXPECT_TRUE(a.app->pictures.art.backdrop_names.empty());
  EXPECT_FALSE(a.app->pictures.art.logo);
}

TEST(HeaderPictures, TexturesKeepTheirIndexWhenTheFactoryRefusesOne) {
  test::FakeTextures fake(500);
  std::vector<RgbaImage> images(3);
  for (auto& i : images) i = {std::vector<std::uint8_t>(4 * 4, 0), 2, 2};
  images[1] = {std::vector<std::uint8_t>(600 * 4, 0), 600, 1};
  const auto t = backdrop_textures(&fake, images, TextureFilter::Linear);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0]->name, "backdrop0");
  EXPECT_FALSE(t[1]);
  EXPECT_EQ(t[2]->name, "backdrop2");

  std::vector<std::optional<RgbaImage>> hd = {std::nullopt, images[0], std::nullopt};
  const auto h = hd_backdrop_textures(&fake, hd);
  ASSERT_EQ(h.size(), 3u);
  EXPECT_FALSE(h[0]);
  ASSERT_TRUE(h[1]);
  EXPECT_EQ((*h[1])->name, "hd1");
  EXPECT_FALSE(h[2]);
}

ModInfo mod_at(const fs::path& mods, const std::string& folder, const std::string& game = "fr") {
  ModInfo m;
  m.folder = folder;
  m.path = mods / folder;
  m.game = game;
  fs::create_directories(m.path / "hd");
  return m;
}

TEST(HdReplacement, FoundInTheLastEnabledModForTheGame) {
  const fs::path mods = scratch("hd_find");
  const ModInfo a = mod_at(mods, "a-pack"), b = mod_at(mods, "b-pack"), en = mod_at(mods, "c-english", "en");
  const ModInfo odd = mod_at(mods, "d-odd");
  for (const auto& m : {a, b, en}) picture_fixtures::write_file(m.path / "hd" / "LOC01.png", Bytes{1});
  picture_fixtures::write_file(a.path / "hd" / "loc20.PNG", Bytes{1});
  picture_fixtures::write_file(odd.path / "hd" / "LOC10.png.bak", Bytes{1});
  picture_fixtures::write_file(odd.path / "hd" / "LOC10", Bytes{1});
  picture_fixtures::write_file(odd.path / "hd" / ".png", Bytes{1});
  picture_fixtures::write_file(odd.path / "hd" / "LOC24.pnG", Bytes{1});
  picture_fixtures::write_file(odd.path / "hd" / "LOC\xC3\x89.png", Bytes{1});
  fs::create_directories(odd.path / "hd" / "LOC40A.png");  // a folder
  make_fifo(odd.path / "hd" / "LOC43.png");
  picture_fixtures::write_file(a.path / "hd" / "LOC43.png", Bytes{1});
  const std::vector<ModInfo> all = {a, b, en, odd};

  struct Case {
    const char* what;
    std::vector<std::string> disabled;
    std::string code;
    std::string name;
    std::optional<fs::path> want;
  };
  const std::vector<Case> cases = {
      {"last folder wins", {}, "fr", "LOC01", b.path / "hd" / "LOC01.png"},
      {"disabled one passed over", {"b-pack"}, "fr", "LOC01", a.path / "hd" / "LOC01.png"},
      {"disabled names compare byte for byte", {"B-PACK"}, "fr", "LOC01", b.path / "hd" / "LOC01.png"},
      {"English mod for the English game", {}, "en", "LOC01", en.path / "hd" / "LOC01.png"},
      {"all disabled", {"a-pack", "b-pack"}, "fr", "LOC01", std::nullopt},
      {"stem and extension ignore ASCII case", {}, "fr", "LOC20", a.path / "hd" / "loc20.PNG"},
      {"name asked in lower case", {}, "fr", "loc24", odd.path / "hd" / "LOC24.pnG"},
      {".bak and no extension do not match", {}, "fr", "LOC10", std::nullopt},
      {"a dot-only name has no extension", {}, "fr", "", std::nullopt},
      {"only ASCII letters fold", {}, "fr", "LOC\xC3\xA9", std::nullopt},
      {"a folder is no picture", {}, "fr", "LOC40A", std::nullopt},
      {"a FIFO is passed over for an earlier mod", {}, "fr", "LOC43", a.path / "hd" / "LOC43.png"},
      {"other game code", {}, "de", "LOC01", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_hd_replacement(all, c.disabled, c.code, c.name), c.want) << c.what;

  // A mod without an hd folder passes on to the next.
  ModInfo bare;
  bare.folder = "z-bare";
  bare.path = mods / "z-bare";
  EXPECT_EQ(find_hd_replacement({a, bare}, {}, "fr", "LOC01"), a.path / "hd" / "LOC01.png");
}

TEST(HdReplacement, PicturesKeepTheGameShareOfRows) {
  const fs::path mods = scratch("hd_pictures");
  const ModInfo m = mod_at(mods, "pack");
  make_png(m.path / "hd" / "LOC01.png", "-size 1280x800 gradient:red-blue");
  make_png(m.path / "hd" / "LOC20.png", "-size 640x401 xc:green");
  picture_fixtures::write_file(m.path / "hd" / "LOC10.png", Bytes(50, 1));  // not a PNG
  make_png(m.path / "hd" / "LOC43.png", "-size 640x1 xc:red");  // no row left
  make_fifo(m.path / "hd" / "LOC24.png");
  const std::vector<std::string> names = {"LOC01", "LOC20", "LOC10", "LOC24", "LOC50", "LOC43"};

  const auto hd = hd_replacement_pictures(names, true, {m}, {}, "fr");
  ASSERT_EQ(hd.size(), 6u);
  ASSERT_TRUE(hd[0]);
  EXPECT_EQ(hd[0]->width, 1280u);
  EXPECT_EQ(hd[0]->height, 560u);
  EXPECT_EQ(hd[0]->pixels.size(), 1280u * 560 * 4);
  ASSERT_TRUE(hd[1]);
  EXPECT_EQ(hd[1]->width, 640u);
  EXPECT_EQ(hd[1]->height, 280u);
  EXPECT_EQ(hd[1]->pixels.size(), 640u * 280 * 4);
  EXPECT_FALSE(hd[2]);
  EXPECT_FALSE(hd[3]);
  EXPECT_FALSE(hd[4]);
  EXPECT_FALSE(hd[5]);
  // The top rows are kept: the gradient starts red.
  EXPECT_GT(hd[0]->pixels[0], 250);
  EXPECT_LT(hd[0]->pixels[2], 5);

  const auto off = hd_replacement_pictures(names, false, {m}, {}, "fr");
  ASSERT_EQ(off.size(), 6u);
  for (const auto& e : off) EXPECT_FALSE(e);
}

// The header's HD pictures are decoded on a worker: the frame that asks for
// them returns without them, later frames show them once posted, and each
// is kept no larger than the widest header draws it.
TEST(HdReplacement, HeaderLoadsThemOffTheFrameAtMostAtHeaderSize) {
  const fs::path mods = scratch("hd_header");
  const ModInfo m = mod_at(mods, "pack");
  // Red at the left edge, blue at the right.
  make_png(m.path / "hd" / "LOC01.png", "-size 300x4200 gradient:red-blue -rotate -90");
  make_png(m.path / "hd" / "LOC20.png", "-size 300x4000 xc:green");
  make_png(m.path / "hd" / "LOC10.png", "-size 1280x800 xc:blue");

  test::UiDriver d;
  auto app = test::make_test_app();
  auto fake = std::make_shared<test::FakeTextures>();
  app->pictures.textures = fake;
  app->pictures.art.game_dir = "/games/vexwold";
  app->pictures.art.backdrop_names = {"LOC01", "LOC20", "LOC10"};
  app->mods.list = {m};
  d.frame(*app);
  ASSERT_EQ(app->pictures.art.hd_images.size(), 3u);
  for (const auto& img : app->pictures.art.hd_images) EXPECT_FALSE(img) << "decoded in the frame";

  // Waits for the worker's post, frame after frame as the window would.
  for (int i = 0; i < 20000 && !app->pictures.art.hd_images[0]; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    d.frame(*app);
  }
  ASSERT_EQ(app->pictures.art.hd_images.size(), 3u);
  struct Size {
    std::size_t w, h;
  };
  // 4200 x 210 after the row cut, narrowed to 3840 wide; 300 x 2800 lowered
  // to 1680 rows; 1280 x 560 as it is.
  const Size want[] = {{3840, 192}, {180, 1680}, {1280, 560}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(app->pictures.art.hd_images[i]);
    EXPECT_EQ(app->pictures.art.hd_images[i]->width, want[i].w);
    EXPECT_EQ(app->pictures.art.hd_images[i]->height, want[i].h);
    EXPECT_EQ(app->pictures.art.hd_images[i]->pixels.size(), want[i].w * want[i].h * 4);
    ASSERT_TRUE(i < app->pictures.art.hd_textures.size() && app->pictures.art.hd_textures[i]);
  }
  // Pictures posted for what the header no longer asks for are dropped.
  handle_message(*app, msg::HdBackdrops{"another key", std::vector<std::optional<RgbaImage>>(3)});
  EXPECT_TRUE(app->pictures.art.hd_images[0]);

  // The narrowed picture still runs from red to blue.
  const auto& wide = *app->pictures.art.hd_images[0];
  EXPECT_GT(wide.pixels[0], 240);
  EXPECT_LT(wide.pixels[2], 15);
  EXPECT_LT(wide.pixels[(wide.width - 1) * 4], 15);
  EXPECT_GT(wide.pixels[(wide.width - 1) * 4 + 2], 240);
}

// Counts the PNG files opened in some folders (through inotify), so a test
// can tell how many pictures were decoded.
class PngOpens {
 public:
  PngOpens() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~PngOpens() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool watch(const fs::path& dir) { return fd_ >= 0 && ::inotify_add_watch(fd_, dir.c_str(), IN_OPEN) >= 0; }
  std::size_t count() {
    alignas(inotify_event) char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return opens_;
      for (ssize_t p = 0; p < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + p);
        if (!(e->mask & IN_ISDIR) && e->len > 0 && std::string(e->name).ends_with(".png")) ++opens_;
        p += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  int fd_;
  std::size_t opens_ = 0;
};

// A burst of requests for the header's HD pictures (a check box ticked
// again and again) decodes at most twice in all, the first request and the
// last, and ends showing the last one's pictures.
TEST(HdReplacement, BurstOfRequestsDecodesTheFirstAndTheLastOnly) {
  const fs::path mods = scratch("hd_burst");
  const ModInfo red = mod_at(mods, "a-red"), blue = mod_at(mods, "b-blue");
  const std::vector<std::string> names(HEADER_BACKDROPS.begin(), HEADER_BACKDROPS.end());
  using namespace picture_fixtures;
  for (const auto& [m, colour] : {std::pair{red, std::array<std::uint8_t, 4>{250, 0, 0, 255}},
                                  std::pair{blue, std::array<std::uint8_t, 4>{0, 0, 250, 255}}}) {
    const Bytes png = png_file({png_ihdr(1024, 1024, 8, 6), png_idat_rgba(1024, 1024, colour), png_chunk("IEND", {})});
    for (const auto& n : names) write_file(m.path / "hd" / (n + ".png"), png);
  }
  PngOpens opens;
  if (!opens.watch(red.path / "hd") || !opens.watch(blue.path / "hd")) GTEST_SKIP() << "no inotify here";

  test::UiDriver d;
  auto app = test::make_test_app();
  app->pictures.textures = std::make_shared<test::FakeTextures>();
  app->pictures.art.game_dir = "/games/vexwold";
  app->pictures.art.backdrop_names = names;
  app->mods.list = {red, blue};
  // 60 requests, each passing over the other pack; the last shows blue.
  for (int k = 0; k < 60; ++k) {
    app->setup.game_settings.disabled = {k % 2 ? red.folder : blue.folder};
    refresh_hd_backdrops(*app);
  }
  const std::string last_key = app->pictures.art.header_hd_key;
  for (int i = 0; i < 60000 && app->pictures.art.hd_images_key != last_key; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    d.frame(*app);
  }
  ASSERT_EQ(app->pictures.art.hd_images_key, last_key);
  ASSERT_EQ(app->pictures.art.hd_images.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(app->pictures.art.hd_images[i]) << names[i];
    EXPECT_EQ(app->pictures.art.hd_images[i]->pixels[2], 250) << names[i] << " is not from the last request";
  }
  EXPECT_LE(opens.count(), 2 * names.size()) << "pictures decoded for requests superseded before they ran";
  // Pictures for an earlier request are dropped even when its key was the
  // same (every second request's was): generations count from 1.
  handle_message(*app, msg::HdBackdrops{last_key, std::vector<std::optional<RgbaImage>>(names.size()), 2});
  EXPECT_TRUE(app->pictures.art.hd_images[0]);
}

TEST(PngReader, ColourTypesDepthsAndRefusals) {
  const fs::path dir = scratch("png");
  struct Case {
    const char* what;
    std::string args;
    std::string format;
    int colour_type, depth;  // as the file's header says, so each case covers what it names
    std::size_t w, h;
    std::array<int, 4> first;  // the first pixel's RGBA, -1: not checked
  };
  const std::vector<Case> cases = {
      {"RGB", "-size 3x2 xc:'rgb(10,20,30)'", "PNG24:", 2, 8, 3, 2, {10, 20, 30, 255}},
      {"RGBA keeps its alpha", "-size 3x2 xc:'rgba(10,20,30,0.5)'", "PNG32:", 6, 8, 3, 2, {10, 20, 30, 128}},
      {"grey", "-size 2x2 xc:'gray(40)' -type Grayscale -depth 8", "", 0, 8, 2, 2, {40, 40, 40, 255}},
      {"grey with alpha is opaque", "-size 2x2 xc:'graya(40,0.25)' -type GrayscaleAlpha -depth 8", "", 4, 8, 2, 2,
       {40, 40, 40, 255}},
      {"palette with transparency keeps alpha", "-size 2x2 xc:'rgba(255,0,0,0)' xc:blue +append -type PaletteAlpha",
       "PNG8:", 3, 8, 4, 2, {-1, -1, -1, 0}},
      {"16-bit samples cut to 8", "-size 2x2 xc:'rgb(100%,0%,50.2%)' -depth 16", "PNG48:", 2, 16, 2, 2,
       {255, 0, 128, 255}},
      {"1-bit grey expanded", "-size 9x1 xc:white -depth 1 -type Bilevel", "", 0, 1, 9, 1, {255, 255, 255, 255}},
      {"64 MiB exactly is allowed", "-size 4096x4096 xc:'rgba(1,2,3,0.5)'", "PNG32:", 6, 8, 4096, 4096,
       {1, 2, 3, 128}},
  };
  for (const auto& c : cases) {
    const fs::path f = dir / (std::string(c.what) + ".png");
    make_png(f, c.args, c.format);
    const Bytes file = picture_fixtures::read_file(f);
    ASSERT_GT(file.size(), 26u) << c.what;
    EXPECT_EQ(file[25], c.colour_type) << c.what;
    EXPECT_EQ(file[24], c.depth) << c.what;
    const auto img = decode_png_file(f);
    ASSERT_TRUE(img) << c.what;
    EXPECT_EQ(img->width, c.w) << c.what;
    EXPECT_EQ(img->height, c.h) << c.what;
    ASSERT_EQ(img->pixels.size(), c.w * c.h * 4) << c.what;
    for (int k = 0; k < 4; ++k)
      if (c.first[k] >= 0) {
        EXPECT_NEAR(img->pixels[k], c.first[k], 1) << c.what << " channel " << k;
      }
    // The memory form reads the same.
    const auto mem = decode_png_rgba(file);
    ASSERT_TRUE(mem) << c.what;
    EXPECT_EQ(mem->pixels, img->pixels) << c.what;
  }

  // Over the limit: 4097 x 4096 RGBA needs more than 64 MiB.
  make_png(dir / "big.png", "-size 4097x4096 xc:'rgba(255,0,0,0.5)'", "PNG32:");
  EXPECT_FALSE(decode_png_file(dir / "big.png"));
  // Cut short inside its picture data.
  make_png(dir / "whole.png", "-seed 1 -size 64x64 plasma:", "PNG24:");
  Bytes bytes = picture_fixtures::read_file(dir / "whole.png");
  bytes.resize(bytes.size() * 2 / 3);
  picture_fixtures::write_file(dir / "cut.png", bytes);
  EXPECT_FALSE(decode_png_file(dir / "cut.png"));
  EXPECT_FALSE(decode_png_rgba(bytes));
  EXPECT_FALSE(decode_png_rgba({}));
  EXPECT_FALSE(decode_png_file(dir / "missing.png"));
  EXPECT_FALSE(decode_png_file(dir));
  make_fifo(dir / "fifo.png");
  EXPECT_FALSE(decode_png_file(dir / "fifo.png"));
}

}  // namespace
