// The preview card: its rules as tables, the render-on-change contract with
// the counting texture factory, and the card drawn by the headless driver.
#include "preview_card.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_textures.h"
#include "app.h"
#include "column.h"
#include "preview_section.h"
#include "scratch_files.h"
#include "ui_driver.h"

namespace {
namespace fs = std::filesystem;
using namespace vxl;

// Builds an opaque test picture: every byte starts at `shade`, then the loop steps from byte 3 in
// strides of 4 to set each alpha byte to 255, so a 2 × 1 picture gets 255 at bytes 3 and 7.
RgbaImage picture(std::size_t w, std::size_t h, std::uint8_t shade) {
  RgbaImage img{std::vector<std::uint8_t>(w * h * 4, shade), w, h};
  for (std::size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
  return img;
}

// Each row gives the picture size, the area in pixels and the two choices, and lists the scale and
// the source window `preview_crop` must return.
TEST(PreviewRules, Crop) {
  struct Case {
    const char* what;
    std::size_t pw, ph;
    std::uint32_t W, H;
    bool aspect, zoom;
    PreviewCrop want;
  };
  // In the tiny-area row, keeping 8 × 8 pixels centred gives x = (320 − 8) / 2 = 156 and y = (140
  // − 8) / 2 = 66. In the last row, 1276 / 4 keeps 319 columns, and the half-pixel margin (320 −
  // 319) / 2 rounds down to x = 0.
  const Case cases[] = {
      {"zoom x4 on a 320 x 200 picture, 4:3", 320, 200, 1280, 674, true, true, {4.0f, 0, 30, 320, 140}},
      {"whole picture fits, square pixels", 320, 140, 640, 337, false, false, {2.0f, 0, 0, 320, 140}},
      {"whole picture fits, 4:3 limited by the height", 320, 140, 1280, 337, true, false,
       {337.0f / 168.0f, 0, 0, 320, 140}},
      {"zoom on a tiny area keeps 8 pixels, centred", 320, 140, 9, 9, false, true, {4.0f, 156, 66, 8, 8}},
      {"zoom on a large area never crops past the picture", 320, 140, 2000, 1000, true, true,
       {4.0f, 0, 0, 320, 140}},
      {"odd margins round down", 320, 140, 1284, 560, false, true, {4.0f, 0, 0, 320, 140}},
      {"odd margin on x", 320, 140, 1276, 560, false, true, {4.0f, 0, 0, 319, 140}},
  };
  for (const auto& c : cases) {
    const PreviewCrop got = preview_crop(c.pw, c.ph, c.W, c.H, c.aspect, c.zoom);
    // The scale is a float and is compared with a tolerance; the four window bounds must match
    // exactly.
    EXPECT_FLOAT_EQ(got.scale, c.want.scale) << c.what;
    EXPECT_EQ(got.x, c.want.x) << c.what;
    EXPECT_EQ(got.y, c.want.y) << c.what;
    EXPECT_EQ(got.w, c.want.w) << c.what;
    EXPECT_EQ(got.h, c.want.h) << c.what;
  }
}

// With one picture the index stays 0 at every clock value. With seven the slideshow starts at the
// middle (3) and moves on every 7 seconds. At 28 s four steps take it from 3 to 7, which wraps to
// 0. With no pictures the index is still 0.
TEST(PreviewRules, PictureIndexHdAndSizes) {
  for (double t : {0.0, 6.9, 7.0, 1000.0}) EXPECT_EQ(preview_picture_index(t, 1), 0u) << t;
  EXPECT_EQ(preview_picture_index(0.0, 7), 3u);  // the middle one first
  EXPECT_EQ(preview_picture_index(6.99, 7), 3u);
  EXPECT_EQ(preview_picture_index(7.0, 7), 4u);
  EXPECT_EQ(preview_picture_index(28.0, 7), 0u);
  EXPECT_EQ(preview_picture_index(0.0, 4), 2u);
  EXPECT_EQ(preview_picture_index(5.0, 0), 0u);

  // A default GameSettings is the case where every condition holds; each case changes one field on
  // a copy.
  GameSettings on;
  struct Case {
    const char* what;
    void (*change)(GameSettings&);
    bool has_hd, want;
  };
  const Case cases[] = {
      {"all on", [](GameSettings&) {}, true, true},
      {"no HD picture", [](GameSettings&) {}, false, false},
      {"CRT never uses it", [](GameSettings& s) { s.filter = DisplayFilter::Crt; }, true, false},
      {"xBR does", [](GameSettings& s) { s.filter = DisplayFilter::Xbr; }, true, true},
      {"mods off", [](GameSettings& s) { s.enabled = false; }, true, false},
      {"HD pack off", [](GameSettings& s) { s.hd_pack = false; }, true, false},
      {"HD backdrops off", [](GameSettings& s) { s.hd_decors = false; }, true, false},
  };
  for (const auto& c : cases) {
    // Copying `on` keeps one case's change out of the next.
    GameSettings s = on;
    c.change(s);
    EXPECT_EQ(preview_hd_shown(s, c.has_hd), c.want) << c.what;
  }

  // An area 1280 wide is 674 high. Width 19 still gives 10, so the height has a floor.
  EXPECT_EQ(preview_area_height(1280.0f), 674.0f);
  EXPECT_EQ(preview_area_height(19.0f), 10.0f);
  // Points are scaled and then cut down, not rounded: 100.6 × 2 = 201.2 gives 201, and a negative
  // length gives 0.
  EXPECT_EQ(preview_pixels(100.6f, 1.0f), 100u);
  EXPECT_EQ(preview_pixels(100.6f, 2.0f), 201u);
  EXPECT_EQ(preview_pixels(-3.0f, 1.0f), 0u);
  // The divider is the pointer's share of the span minus one half: 50 on 0..200 gives 0.25 − 0.5 =
  // −0.25. Positions past either edge are held at ±0.5, and a zero-width span gives 0.
  EXPECT_FLOAT_EQ(preview_divider(50.0f, 0.0f, 200.0f), -0.25f);
  EXPECT_FLOAT_EQ(preview_divider(-10.0f, 0.0f, 200.0f), -0.5f);
  EXPECT_FLOAT_EQ(preview_divider(500.0f, 0.0f, 200.0f), 0.5f);
  EXPECT_FLOAT_EQ(preview_divider(5.0f, 0.0f, 0.0f), 0.0f);
}

// The view picks the slideshow's picture and its HD replacement when one
// was loaded for that index; the game's filters are inert while it runs.
TEST(PreviewRules, ViewPicksThePictureOfTheClock) {
  // Three pictures, but the HD list has only two slots and only slot 1 is filled. This covers both
  // an index with no HD image and an index past the end of the list.
  const std::vector<RgbaImage> pictures(3);
  std::vector<std::optional<RgbaImage>> hd(2);
  hd[1] = RgbaImage{};
  PreviewCardInputs in;
  // Default inputs have no picture list, so the view has no index and no picture.
  EXPECT_FALSE(preview_view(in).index);  // no pictures yet
  EXPECT_EQ(preview_view(in).picture, nullptr);
  in.pictures = &pictures;
  in.hd_pictures = &hd;
  struct Case {
    double time;
    std::size_t index;
    bool has_hd;
  } cases[] = {{0.0, 1, true}, {7.0, 2, false}, {14.0, 0, false}};  // index 2 lies past the HD list
  for (const auto& c : cases) {
    // The comma expression stores the case's time in `in` before the view is computed from it.
    const PreviewView v = preview_view((in.time = c.time, in));
    ASSERT_TRUE(v.index) << c.time;
    EXPECT_EQ(*v.index, c.index) << c.time;
    EXPECT_EQ(v.picture, &pictures[c.index]) << c.time;
    EXPECT_EQ(v.hd_picture != nullptr, c.has_hd) << c.time;
  }
  // The filters stay enabled until `game_running` is set.
  EXPECT_TRUE(preview_view(in).filters_enabled);
  in.game_running = true;
  EXPECT_FALSE(preview_view(in).filters_enabled);
}

// What the app renders before the card paints: the key names the slideshow's
// picture, the choices and the area in pixels, and the HD source only when
// the HD replacement is what shows.
TEST(PreviewRules, KeyAndAreaPrepareWhatTheCardPaints) {
  const std::vector<RgbaImage> pictures(3);
  std::vector<std::optional<RgbaImage>> hd(3);
  hd[1] = RgbaImage{};
  PreviewCardInputs in;
  // Without pictures there is no view to key, so no key is made, whatever the size.
  EXPECT_FALSE(preview_key(preview_view(in), 400, 200));  // no pictures: nothing to render
  in.pictures = &pictures;
  in.hd_pictures = &hd;
  in.hd_source = "pack";
  in.game_dir = fs::path("/cd");
  struct Case {
    const char* what;
    double time;  // 0: index 1, which has an HD picture; 7: index 2, which has none
    bool hd_wanted;
    PreviewChoices choices;
    bool hd;
  };
  const Case cases[] = {
      {"HD shown", 0.0, true, {DisplayFilter::Smooth, true, false, true}, true},
      {"CRT never shows HD", 0.0, true, {DisplayFilter::Crt, false, true, false}, false},
      {"HD not wanted", 0.0, false, {DisplayFilter::Xbr, false, false, false}, false},
      {"no HD picture at this index", 7.0, true, {DisplayFilter::Nearest, false, false, true}, false},
  };
  for (const auto& c : cases) {
    in.time = c.time;
    in.hd_wanted = c.hd_wanted;
    in.choices = c.choices;
    const auto key = preview_key(preview_view(in), 760, 400);
    ASSERT_TRUE(key) << c.what;
    EXPECT_EQ(key->index, c.time == 0.0 ? 1u : 2u) << c.what;
    EXPECT_EQ(key->filter, c.choices.filter) << c.what;
    EXPECT_EQ(key->aspect_43, c.choices.aspect_43) << c.what;
    EXPECT_EQ(key->zoom, c.choices.zoom) << c.what;
    EXPECT_EQ(key->compare, c.choices.compare) << c.what;
    EXPECT_EQ(key->hd, c.hd) << c.what;
    // The HD source goes into the key only when HD is actually shown. Otherwise the key holds an
    // empty string, so switching packs while HD is off does not change the key.
    EXPECT_EQ(key->hd_source, c.hd ? "pack" : "") << c.what;
    EXPECT_EQ(key->game_dir, fs::path("/cd")) << c.what;
    EXPECT_EQ(std::make_pair(key->width, key->height), std::make_pair(760u, 400u)) << c.what;
  }

  struct Area {
    float width, scale_x, scale_y;
    std::pair<std::uint32_t, std::uint32_t> want;
  };
  // A 380-point area is 200 high. A zero or negative scale counts as one pixel per point, and a
  // 0.5-point width gives 0 × 0.
  const Area areas[] = {
      {380.0f, 1.0f, 1.0f, {380, 200}},
      {380.0f, 2.0f, 2.0f, {760, 400}},
      {380.0f, 0.0f, -1.0f, {380, 200}},  // no scale known: one pixel per point
      {0.5f, 1.0f, 1.0f, {0, 0}},         // no room: nothing to render
  };
  for (const auto& a : areas)
    EXPECT_EQ(preview_area_pixels(a.width, a.scale_x, a.scale_y), a.want) << a.width << " × " << a.scale_x;
}

TEST(PreviewRules, Badges) {
  using B = std::vector<PreviewBadge>;
  // With neither compare nor HD there are no badges. HD alone gives one "HD" badge. In compare
  // mode "Original" comes first, and the second badge shows "HD" in place of the filter's own
  // name.
  EXPECT_EQ(preview_badges(false, false, DisplayFilter::Xbr, 0), B{});
  EXPECT_EQ(preview_badges(false, true, DisplayFilter::Xbr, 0), (B{{"HD", false, false}}));
  EXPECT_EQ(preview_badges(true, true, DisplayFilter::Nearest, 0),
            (B{{"Original", false, true}, {"HD", true, false}}));
  EXPECT_EQ(preview_badges(true, false, DisplayFilter::Smooth, 1),
            (B{{"Original", false, true}, {"Smooth", true, false}}));
  EXPECT_EQ(preview_badges(true, false, DisplayFilter::Nearest, 0),
            (B{{"Original", false, true}, {"Net", true, false}}));
  EXPECT_EQ(preview_badges(true, false, DisplayFilter::Crt, 0), (B{{"Original", false, true}, {"CRT", true, false}}));
}

// `render_preview` returns true only when it takes a new key into account. A side under 9 pixels
// is refused before anything is uploaded.
TEST(PreviewRender, OnlyWhenTheKeyChangesAndTheAreaIsLargeEnough) {
  test::FakeTextures fake;
  PreviewState st;
  const RgbaImage pic = picture(320, 140, 90);
  const RgbaImage hd = picture(1280, 560, 200);
  PreviewKey key;
  key.width = 8;
  key.height = 200;
  EXPECT_FALSE(render_preview(st, &fake, pic, nullptr, key));  // under 9 pixels
  key.width = 200;
  key.height = 8;
  EXPECT_FALSE(render_preview(st, &fake, pic, nullptr, key));
  EXPECT_EQ(fake.uploads(), 0u);

  key.height = 105;
  // The first usable key renders; the same key again does nothing.
  EXPECT_TRUE(render_preview(st, &fake, pic, nullptr, key));
  EXPECT_FALSE(render_preview(st, &fake, pic, nullptr, key));
  ASSERT_TRUE(st.preview);
  EXPECT_EQ((*st.preview)->name, "preview");
  EXPECT_EQ((*st.preview)->width, 200u);
  // The texture is uploaded with nearest filtering.
  EXPECT_EQ(fake.filters().back(), TextureFilter::Nearest);
  EXPECT_FALSE(st.original);

  // Each part of the key renders again, the picture's own identity too.
  std::vector<void (*)(PreviewKey&)> changes = {
      [](PreviewKey& k) { k.index = 1; },
      [](PreviewKey& k) { k.filter = DisplayFilter::Smooth; },
      [](PreviewKey& k) { k.width = 201; },
      [](PreviewKey& k) { k.aspect_43 = !k.aspect_43; },
      [](PreviewKey& k) { k.zoom = !k.zoom; },
      [](PreviewKey& k) { k.game_dir = "/games/other"; },
      [](PreviewKey& k) {
        k.hd = true;
        k.hd_source = "pack-a";
      },
      [](PreviewKey& k) { k.hd_source = "pack-b"; },
  };
  // Each change in the list differs from the key before it, so every call must render: 1 + 8 = 9
  // renders in all.
  for (auto change : changes) {
    change(key);
    EXPECT_TRUE(render_preview(st, &fake, pic, &hd, key));
  }
  EXPECT_EQ(st.renders, 1u + changes.size());
  // Each new preview releases the previous one, so only one texture is ever live.
  EXPECT_EQ(fake.live(), 1u);  // the old picture went each time

  // Compare mode adds the original; leaving it drops it.
  key.compare = true;
  // Compare mode uploads a second texture, "preview_orig", next to the preview; turning it off
  // releases that texture again.
  EXPECT_TRUE(render_preview(st, &fake, pic, &hd, key));
  ASSERT_TRUE(st.original);
  EXPECT_EQ((*st.original)->name, "preview_orig");
  EXPECT_EQ(fake.live(), 2u);
  key.compare = false;
  EXPECT_TRUE(render_preview(st, &fake, pic, &hd, key));
  EXPECT_FALSE(st.original);
  EXPECT_EQ(fake.live(), 1u);

  // A size the factory refuses is not tried again every frame.
  test::FakeTextures small(100);
  PreviewState st2;
  EXPECT_TRUE(render_preview(st2, &small, pic, nullptr, key));
  EXPECT_FALSE(st2.preview);
  EXPECT_FALSE(render_preview(st2, &small, pic, nullptr, key));
}

// A record whose game folder loaded `n` backdrops, drawn through the fake.
struct PreviewApp {
  // The test app draws through a shared fake factory, so the test can count what it uploads.
  std::unique_ptr<LauncherApp> app = test::make_test_app();
  std::shared_ptr<test::FakeTextures> fake = std::make_shared<test::FakeTextures>();
  explicit PreviewApp(std::size_t n = 3) {
    app->pictures.textures = fake;
    app->pictures.art.game_dir = "/games/vexwold";
    for (std::size_t i = 0; i < n; ++i) {
      // The backdrops are named LOC01, LOC02 and so on, and shaded 0, 40, 80… so each index gives
      // a different picture.
      app->pictures.art.backdrop_names.push_back("LOC0" + std::to_string(i + 1));
      app->pictures.art.backdrop_images.push_back(picture(320, 140, std::uint8_t(40 * i)));
    }
    // One empty HD slot per backdrop. The two keys are set to the same value.
    app->pictures.art.hd_images.resize(n);
    app->pictures.art.header_hd_key = "key";
    app->pictures.art.hd_images_key = "key";
  }
  // Counts only uploads named "preview", so compare-mode originals do not count as renders.
  std::size_t renders() const {
    std::size_t k = 0;
    for (const auto& n : fake->names()) k += n == "preview";
    return k;
  }
};

class PreviewCard : public ::testing::Test {
 protected:
  // Points CORVANE_DATA at this test's own scratch folder, so the card reads and writes nothing
  // shared.
  void SetUp() override {
    data_ = vxl_test::current_test_dir("preview_card");
    ::setenv("CORVANE_DATA", data_.c_str(), 1);
  }
  fs::path data_;
};

TEST_F(PreviewCard, RendersOncePerChangeAndFollowsItsControls) {
  test::UiDriver d;
  PreviewApp p;
  LauncherApp& app = *p.app;
  const test::UiDriver::Draw card = [&] { preview_section(app); };
  d.frame(app, card);
  EXPECT_EQ(p.renders(), 1u);
  ASSERT_TRUE(app.pictures.preview.key);
  // Three backdrops at clock 0 start on the middle one.
  EXPECT_EQ(app.pictures.preview.key->index, 1u);  // the middle of three at clock 0
  const ui::Control* area = d.find("preview_area");
  ASSERT_TRUE(area);
  // The key's width is the drawn area's width in pixels, at the driver's scale.
  EXPECT_EQ(app.pictures.preview.key->width, std::uint32_t(area->x1 - area->x0));
  // A hundred frames with nothing changed must not render again.
  for (int i = 0; i < 100; ++i) d.frame(app, card);
  EXPECT_EQ(p.renders(), 1u);

  ASSERT_TRUE(d.click(app, "xBR", 0, card));
  EXPECT_EQ(app.setup.game_settings.filter, DisplayFilter::Xbr);
  EXPECT_EQ(p.renders(), 2u);
  ASSERT_TRUE(d.click(app, "4:3", 0, card));
  EXPECT_EQ(p.renders(), 3u);
  ASSERT_TRUE(d.click(app, "Zoom ×4", 0, card));
  // Zoom starts on here, so the click turns it off and renders a fourth time.
  EXPECT_FALSE(app.setup.settings.preview_zoom);
  EXPECT_EQ(p.renders(), 4u);

  // While the game runs the filter group is disabled; zoom and compare are not.
  app.game.running = true;
  d.frame(app, card);
  for (const char* label : {"Net", "Lissé", "xBR", "CRT", "4:3"}) EXPECT_FALSE(d.find(label)->enabled) << label;
  EXPECT_TRUE(d.find("Zoom ×4")->enabled);
  EXPECT_TRUE(d.find("Comparer")->enabled);
  // A click on the disabled CRT button leaves the filter at xBR.
  d.click(app, "CRT", 0, card);
  EXPECT_EQ(app.setup.game_settings.filter, DisplayFilter::Xbr);
}

TEST_F(PreviewCard, CompareModeWithAnHdPack) {
  test::UiDriver d;
  PreviewApp p(1);
  LauncherApp& app = *p.app;
  // The single backdrop gets an HD replacement, so the first key shows HD.
  app.pictures.art.hd_images[0] = picture(1280, 560, 250);
  const test::UiDriver::Draw card = [&] { preview_section(app); };
  d.frame(app, card);
  ASSERT_TRUE(app.pictures.preview.key);
  EXPECT_TRUE(app.pictures.preview.key->hd);
  EXPECT_EQ(app.pictures.preview.key->index, 0u);

  ASSERT_TRUE(d.click(app, "Comparer", 0, card));
  EXPECT_TRUE(app.setup.settings.preview_compare);
  ASSERT_TRUE(app.pictures.preview.original);
  EXPECT_EQ((*app.pictures.preview.original)->name, "preview_orig");
  EXPECT_EQ(preview_badges(true, app.pictures.preview.key->hd, app.setup.game_settings.filter, 0)[1].text,
            "HD");

  // Dragging the divider to the area's left edge and past its right one.
  const ui::Control* area = d.find("preview_area");
  ASSERT_TRUE(area);
  ImGuiIO& io = d.io();
  // The pointer sits at a quarter of the area's width, which should give a divider of 0.25 − 0.5 =
  // −0.25 once it is dragged.
  io.MousePos = ImVec2(area->x0 + (area->x1 - area->x0) * 0.25f, (area->y0 + area->y1) * 0.5f);
  d.frame(app, card);
  // Two frames with the button held: the press is picked up first, then the drag moves the
  // divider.
  io.MouseDown[0] = true;
  d.frame(app, card);
  d.frame(app, card);
  EXPECT_NEAR(app.pictures.preview.divider, -0.25f, 0.01f);
  // Dragging 300 pixels past the right edge holds the divider at its maximum of 0.5.
  io.MousePos.x = area->x1 + 300.0f;
  d.frame(app, card);
  EXPECT_FLOAT_EQ(app.pictures.preview.divider, 0.5f);
  io.MouseDown[0] = false;
  d.frame(app, card);
  // Two renders: the first frame and compare mode. Moving the divider changes no key.
  EXPECT_EQ(p.renders(), 2u);  // the divider does not render again

  // CRT leaves the HD picture alone and names itself on the right badge.
  app.setup.game_settings.filter = DisplayFilter::Crt;
  d.frame(app, card);
  EXPECT_FALSE(app.pictures.preview.key->hd);
  // CRT turns HD off in the key, which renders a third time.
  EXPECT_EQ(p.renders(), 3u);
  // A new HD pack at the same index renders again.
  app.setup.game_settings.filter = DisplayFilter::Nearest;
  // Going back to Nearest turns HD on again (render 4). Changing `hd_images_key` then gives the
  // fifth.
  d.frame(app, card);
  app.pictures.art.hd_images_key = "another pack";
  d.frame(app, card);
  EXPECT_EQ(p.renders(), 5u);
}

TEST_F(PreviewCard, NarrowAreaKeepsTheLastPicture) {
  // A 1000 × 840 window, so the first frame has a full-width area to render into.
  test::UiDriver d(1000, 840);
  PreviewApp p;
  LauncherApp& app = *p.app;
  d.frame(app, [&] { preview_section(app); });
  EXPECT_EQ(p.renders(), 1u);
  // The area 8 pixels wide: nothing rendered, the old texture stays.
  d.frame(app, [&] {
    // Wrapping the card in an 8-pixel-wide child makes its area too narrow. The refused render
    // keeps the texture from the first frame.
    ImGui::BeginChild("narrow", ImVec2(8, 400));
    preview_section(app);
    ImGui::EndChild();
  });
  EXPECT_EQ(p.renders(), 1u);
  EXPECT_TRUE(app.pictures.preview.preview);
}

TEST_F(PreviewCard, IdleFullPageUploadsNothing) {
  test::UiDriver d;
  PreviewApp p;
  LauncherApp& app = *p.app;
  // With the setup view hidden, the first frames draw the whole page with the card in it.
  app.setup.project_root = data_;
  app.setup.shown = false;
  d.frame(app);
  d.frame(app);
  const std::size_t after_first = p.fake->uploads();
  EXPECT_GE(p.renders(), 1u);
  // The frame's bars settle their heights over the first frames, which may
  // resize the preview once; after that nothing changes.
  for (int i = 0; i < 5; ++i) d.frame(app);
  const std::size_t settled_uploads = p.fake->uploads();
  const std::size_t settled_releases = p.fake->releases();
  // At most one more upload after the first two frames, from the bars settling their heights.
  EXPECT_LE(settled_uploads, after_first + 1);
  for (int i = 0; i < 100; ++i) d.frame(app);
  // After that, a hundred idle frames neither upload nor release anything.
  EXPECT_EQ(p.fake->uploads(), settled_uploads);
  EXPECT_EQ(p.fake->releases(), settled_releases);
}

}  // namespace
