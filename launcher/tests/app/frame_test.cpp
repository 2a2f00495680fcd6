// The window frame: its view models by tables, and its painters through the
// headless driver (log toggle, setup toggle, Clear, Stop, language).
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "languages.h"
#include "i18n.h"
#include "card_widgets.h"
#include "frame.h"
#include "frame_model.h"
#include "jobs.h"
#include "jobs_start.h"
#include "page.h"
#include "mods_hdpack.h"
#include "scratch_files.h"
#include "text_fit.h"
#include "ui_driver.h"
#include "unit_widths.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

RequirementsReport full_report() {
  RequirementsReport r;
  r.game_dir = fs::path("/games/pellam");
  r.sdl2_ok = r.gl_ok = true;
  r.zig = fs::path("/zig");
  r.recompiler = fs::path("/vxr");
  r.built = true;
  r.done = true;
  return r;
}

TEST(StatusItems, DotsFollowTheReport) {
  struct Case {
    const char* what;
    std::function<void(RequirementsReport&)> edit;
    bool game, req, built;
  };
  const std::vector<Case> cases = {
      {"all there", [](RequirementsReport&) {}, true, true, true},
      {"no game", [](RequirementsReport& r) { r.game_dir.reset(); }, false, true, true},
      {"no SDL2", [](RequirementsReport& r) { r.sdl2_ok = false; }, true, false, true},
      {"no OpenGL", [](RequirementsReport& r) { r.gl_ok = false; }, true, false, true},
      {"zig without recompiler", [](RequirementsReport& r) { r.recompiler.reset(); }, true, false, true},
      {"MSVC route complete",
       [](RequirementsReport& r) {
         r.zig.reset();
         r.python_version = "3.11";
         r.capstone_version = "4.0";
         r.vcvars = fs::path("vcvars64.bat");
       },
       true, true, true},
      {"MSVC route without its script",
       [](RequirementsReport& r) {
         r.zig.reset();
         r.python_version = "3.11";
         r.capstone_version = "4.0";
       },
       true, false, true},
      {"not built", [](RequirementsReport& r) { r.built = false; }, true, true, false},
  };
  for (const auto& c : cases) {
    RequirementsReport r = full_report();
    c.edit(r);
    const auto items = status_items(r, r.game_path, true, 0);
    ASSERT_EQ(items.size(), 3u) << c.what;
    EXPECT_EQ(items[0].ok, c.game) << c.what;
    EXPECT_EQ(items[1].ok, c.req) << c.what;
    EXPECT_EQ(items[2].ok, c.built) << c.what;
    EXPECT_EQ(items[0].label, c.game ? "Jeu trouvé" : "Jeu introuvable") << c.what;
    EXPECT_EQ(items[1].label, "Prérequis") << c.what;
    EXPECT_EQ(items[2].label, c.built ? "Build prêt" : "Pas encore compilé") << c.what;
  }
  EXPECT_EQ(status_items(RequirementsReport{}, "", false, 1)[0].label, "Game not found");
  EXPECT_EQ(status_items(full_report(), "", true, 1)[2].label, "Build ready");
  // Until a report answers the box's text, the game's item is the checking
  // state (when a check can run at all).
  for (const auto& [report, box] : {std::pair(RequirementsReport{}, std::string()), {full_report(), "/cd"}}) {
    const auto items = status_items(report, box, true, 1);
    EXPECT_TRUE(items[0].checking);
    EXPECT_EQ(items[0].label, "Checking…");
    EXPECT_FALSE(status_items(report, box, false, 1)[0].checking);
  }
}

TEST(StatusItems, UpdateMarkRules) {
  UpdateInfo main_behind;
  main_behind.branch = "main";
  main_behind.behind = 2;
  UpdateInfo work_behind = main_behind;
  work_behind.branch = "work";
  UpdateInfo launcher_old;
  launcher_old.branch = "work";
  launcher_old.launcher_outdated = true;
  UpdateInfo game_old;
  game_old.game_outdated = true;
  UpdateInfo up_to_date;
  up_to_date.branch = "main";
  EXPECT_TRUE(update_mark_shown(true, std::nullopt));
  EXPECT_FALSE(update_mark_shown(false, std::nullopt));
  EXPECT_TRUE(update_mark_shown(false, main_behind));
  EXPECT_FALSE(update_mark_shown(false, work_behind));
  EXPECT_TRUE(update_mark_shown(false, launcher_old));
  EXPECT_TRUE(update_mark_shown(false, game_old));
  EXPECT_FALSE(update_mark_shown(false, up_to_date));
}

TEST(StatusItems, JobLabelForEveryJobName) {
  const std::vector<std::pair<JobKind, const char*>> fr = {
      {JobKind::Build, "Compilation en cours…"},   {JobKind::BuildNogen, "Compilation en cours…"},
      {JobKind::Update, "Mise à jour…"},           {JobKind::Launcher, "Compilation du launcher…"},
      {JobKind::Hd, "Création du pack HD…"},       {JobKind::HdExport, "Export des images…"},
      {JobKind::Sdl, "Compilation en cours…"},     {JobKind::Install, "Compilation en cours…"},
  };
  for (const auto& [job, label] : fr) EXPECT_EQ(job_label_text(job, 0), label) << job_name(job);
  EXPECT_EQ(job_label_text(JobKind::Hd, 1), "Creating the HD pack…");
  EXPECT_EQ(job_label_text(JobKind::Install, 1), "Working…");
}

// Widths: row, items, spacing 8, spinner 20, label, progress 200, Stop 60,
// "…" 10. Spinner, three gaps and Stop take 104 of any row.
TEST(StatusRow, JobPartGivesWayInOrder) {
  struct Case {
    float row, items, label;
    bool own_row;
    float label_room, progress;
  };
  const Case cases[] = {
      {1000, 300, 150, false, 150, 200},  // all on one row
      {762, 300, 150, false, 150, 200},   // exactly full: 300 + 8 + 104 + 150 + 200
      {761, 300, 150, true, 150, 200},    // one pixel short: a row of its own, whole
      {400, 300, 150, true, 96, 200},     // the label is cut to what is left
      {320, 300, 150, true, 16, 200},     // down to "…" and a little
      {300, 0, 150, true, 10, 186},       // then the progress bar gives way
      {100, 0, 150, true, 10, 0},         // nothing left for it
  };
  for (const Case& c : cases) {
    const JobRowPlan p = plan_job_row({c.row, c.items, 8, 20, c.label, 200, 60, 10});
    EXPECT_EQ(p.own_row, c.own_row) << c.row;
    EXPECT_EQ(p.label_room, c.label_room) << c.row;
    EXPECT_EQ(p.progress, c.progress) << c.row;
  }
}

TEST(StatusRow, LabelKeepsItsStartAndWholeLetters) {
  const auto bytes = [](std::string_view t) { return float(t.size()); };
  EXPECT_EQ(fit_text_start("Trwa kompilacja…", 100, bytes), "Trwa kompilacja…");
  EXPECT_EQ(fit_text_start("abcdef", 6, bytes), "abcdef");
  EXPECT_EQ(fit_text_start("abcdef", 5, bytes), "ab…");  // "…" is three bytes
  // "é" (two bytes) is kept whole or dropped whole.
  EXPECT_EQ(fit_text_start("Créée", 4, bytes), "C…");
  EXPECT_EQ(fit_text_start("Créée", 6, bytes), "Cr…");
  EXPECT_EQ(fit_text_start("Créées", 7, bytes), "Cré…");
  EXPECT_EQ(fit_text_start("abcdef", 1, bytes), "…");
}

TEST(LogColours, CaseSensitiveRulesInOrder) {
  const std::vector<std::pair<const char*, LogColour>> cases = {
      {"> sh build_zig.sh '/x'", LogColour::Yellow},
      {"> cc: error: nope", LogColour::Yellow},  // the echo wins over the error word
      {"!! could not start", LogColour::Red},
      {"build: error: missing", LogColour::Red},
      {"erreur : objets", LogColour::Red},
      {"== ÉCHEC / FAILED ==", LogColour::Red},
      {"Error with a capital", LogColour::Normal},
      {"ERREUR", LogColour::Normal},
      {" > not an echo", LogColour::Normal},
      {">no blank", LogColour::Normal},
      {"== OK ==", LogColour::Normal},
      {"", LogColour::Normal},
  };
  for (const auto& [line, colour] : cases) EXPECT_EQ(log_line_color(line), colour) << line;
}

TEST(HeaderClock, AnimatesOnlyWithFocusNoGameAndRecentInput) {
  double last = 0.0;
  float clock = 0.0f;
  // First frame with input: animates.
  EXPECT_TRUE(advance_header_clock(1.0, true, true, false, last, clock));
  EXPECT_EQ(last, 1.0);
  EXPECT_FLOAT_EQ(clock, 1.0f);
  EXPECT_TRUE(advance_header_clock(30.0, false, true, false, last, clock));
  EXPECT_FLOAT_EQ(clock, 30.0f);
  // A minute without input freezes it where it was.
  EXPECT_FALSE(advance_header_clock(61.0, false, true, false, last, clock));
  EXPECT_FLOAT_EQ(clock, 30.0f);
  // Input brings it back.
  EXPECT_TRUE(advance_header_clock(62.0, true, true, false, last, clock));
  EXPECT_FLOAT_EQ(clock, 62.0f);
  // Without focus, or while the game runs, it stays frozen even with input.
  EXPECT_FALSE(advance_header_clock(63.0, true, false, false, last, clock));
  EXPECT_FALSE(advance_header_clock(64.0, true, true, true, last, clock));
  EXPECT_FLOAT_EQ(clock, 62.0f);
  EXPECT_EQ(last, 64.0);  // input is still recorded
}

TEST(Slideshow, IndexFadeAndFocusAtGivenClocks) {
  struct Case {
    float clock;
    std::size_t n, index, next;
    float focus, fade, next_focus;
  };
  const std::vector<Case> cases = {
      // One backdrop: always index 0, the fade paints it over itself.
      {0.0f, 1, 0, 0, -1.0f, 0.0f, 3.0f},
      {6.25f, 1, 0, 0, 0.785714f, 0.5f, 1.214286f},
      {13.0f, 1, 0, 0, 0.714286f, 0.333333f, 1.285714f},
      // Three backdrops: the focus sweeps the other way on odd pictures.
      {3.5f, 3, 0, 1, 0.0f, 0.0f, 2.0f},
      {7.0f, 3, 1, 2, 1.0f, 0.0f, -3.0f},
      {12.5f, 3, 1, 2, -0.571429f, 0.0f, -1.428571f},
      {13.25f, 3, 1, 2, -0.785714f, 0.5f, -1.214286f},
      {20.0f, 3, 2, 0, 0.714286f, 0.333333f, 1.285714f},
      {21.0f, 3, 0, 1, -1.0f, 0.0f, 3.0f},  // wraps round
  };
  for (const auto& c : cases) {
    const SlideFrame f = slideshow_at(c.clock, c.n);
    EXPECT_EQ(f.index, c.index) << c.clock;
    EXPECT_EQ(f.next, c.next) << c.clock;
    EXPECT_NEAR(f.focus, c.focus, 1e-4) << c.clock;
    EXPECT_NEAR(f.fade, c.fade, 1e-4) << c.clock;
    EXPECT_NEAR(f.next_focus, c.next_focus, 1e-4) << c.clock;
  }
}

TEST(HeaderShade, RowsAreTheirBandsAlone) {
  // Band alphas: 255 (k/32)^1.6, whole numbers.
  EXPECT_EQ(shade_band_alpha(0), 0);
  EXPECT_EQ(shade_band_alpha(1), 0);
  EXPECT_EQ(shade_band_alpha(2), 3);
  EXPECT_EQ(shade_band_alpha(16), 84);
  EXPECT_EQ(shade_band_alpha(30), 229);
  EXPECT_EQ(shade_band_alpha(31), 242);

  // A 220-row header: bands from row 77 (35 %) down, 4.46875 rows each,
  // their edges rounded to whole rows.
  const ShadeRows r = shade_rows(0.0f, 220.0f);
  EXPECT_EQ(r.first_row, 77);
  ASSERT_EQ(r.alpha.size(), 143u);
  const auto row = [&](int y) { return int(r.alpha[std::size_t(y - r.first_row)]); };
  EXPECT_EQ(row(77), 0);     // band 0
  EXPECT_EQ(row(86), 3);     // band 2 from 85.94
  EXPECT_EQ(row(148), 75);   // band 15 up to 148.5
  EXPECT_EQ(row(149), 84);   // band 16 from there
  EXPECT_EQ(row(215), 229);  // band 30 up to 215.53
  EXPECT_EQ(row(216), 242);  // band 31 alone: no row under two bands
  EXPECT_EQ(row(219), 242);
  // Each row as dark as the one above or darker.
  EXPECT_TRUE(std::is_sorted(r.alpha.begin(), r.alpha.end()));

  // A zoomed header starting between pixels; nothing for an empty one.
  const ShadeRows z = shade_rows(10.25f, 263.25f);
  EXPECT_EQ(z.first_row, 99);  // 10.25 + 88.55 = 98.8
  EXPECT_EQ(z.first_row + int(z.alpha.size()), 263);
  EXPECT_TRUE(std::is_sorted(z.alpha.begin(), z.alpha.end()));
  EXPECT_TRUE(shade_rows(5.0f, 5.0f).alpha.empty());
}

// The title logo keeps apart from the chooser rows at any width from the
// window's least, with its proportions; where 0.62 × width fits, it is that
// wide (or 150 high).
TEST(HeaderLayout, LogoKeepsApartFromTheChoosers) {
  const auto apart = [](const HeaderBox& l, const HeaderBox& r) { return l.x1 <= r.x0 || l.y1 <= r.y0 || r.y1 <= l.y0; };
  struct Case {
    float width, zoom, lang_row, scale_row, logo_w, logo_h;
    float want_logo_w;  // 0: shrunk to the room left of the rows
  };
  const Case cases[] = {
      {760, 1, 215, 195, 300, 90, 0},      // the title animation's logo: 0.62 × 760 would reach 615
      {760, 1, 215, 210, 320, 200, 240},  // 150 high is narrow enough
      {1000, 1, 215, 200, 600, 90, 0},     // 620 wide would run under the rows
      {1000, 1, 215, 200, 320, 200, 240},  // 150 high is narrow enough
      {1600, 1, 215, 200, 300, 90, 500},   // 150 high
      {3000, 1, 215, 200, 1200, 90, 1860},
      {760, 1.5f, 320, 300, 300, 90, 0},   // zoomed
      {760, 1, 250, 250, 300, 90, 0},
      {900, 1, 400, 100, 300, 90, 0},      // a row wider than its area keeps to 250
  };
  for (const Case& c : cases) {
    const HeaderPlaces p = header_places(c.width, c.zoom, c.lang_row, c.scale_row, c.logo_w, c.logo_h);
    const std::string what = std::to_string(c.width) + " × " + std::to_string(c.zoom);
    EXPECT_TRUE(apart(p.logo, p.lang) && apart(p.logo, p.scale)) << what;
    EXPECT_GE(std::min(p.lang.x0, p.scale.x0) - p.logo.x1, 12.0f * c.zoom - 1e-3f) << what;
    EXPECT_NEAR(p.logo.x0 + p.logo.x1, c.width, 1e-3f) << what << ": centred";
    EXPECT_NEAR((p.logo.x1 - p.logo.x0) * c.logo_h, (p.logo.y1 - p.logo.y0) * c.logo_w, 1e-2f) << what;
    EXPECT_FLOAT_EQ(p.logo.y0, 18.0f * c.zoom) << what;
    EXPECT_LE(p.logo.y1 - p.logo.y0, 150.0f * c.zoom + 1e-3f) << what;
    EXPECT_GE(p.lang.x0, c.width - 260.0f * c.zoom - 1e-3f) << what;
    EXPECT_FLOAT_EQ(p.lang.x1, c.width - 10.0f * c.zoom) << what;
    if (c.want_logo_w > 0) EXPECT_NEAR(p.logo.x1 - p.logo.x0, c.want_logo_w, 1e-2f) << what;
    else EXPECT_NEAR(std::min(p.lang.x0, p.scale.x0) - p.logo.x1, 12.0f * c.zoom, 1e-3f) << what << ": uses its room";
  }
  // No logo: nothing placed for it.
  const HeaderPlaces none = header_places(760, 1, 215, 195, 0, 0);
  EXPECT_EQ(none.logo.x1 - none.logo.x0, 0.0f);
}

// The chooser labels' plate keeps them readable on the brightest and the
// darkest backdrop: contrast of at least 4.5:1 with the label's colour.
TEST(HeaderLayout, LabelPlateGivesContrast) {
  ImGuiStyle style;
  apply_launcher_visuals(style);
  const ImVec4 text = style.Colors[ImGuiCol_Text];
  const auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  const auto luminance = [&](float r, float g, float b) {
    return 0.2126f * linear(r) + 0.7152f * linear(g) + 0.0722f * linear(b);
  };
  const float a = kLabelPlateRgba[3] / 255.0f;
  for (const float backdrop : {1.0f, 0.75f, 0.5f, 0.0f}) {
    float plate[3];
    for (int c = 0; c < 3; ++c) plate[c] = (kLabelPlateRgba[c] / 255.0f) * a + backdrop * (1.0f - a);
    const float lt = luminance(text.x, text.y, text.z), lp = luminance(plate[0], plate[1], plate[2]);
    const float contrast = (std::max(lt, lp) + 0.05f) / (std::min(lt, lp) + 0.05f);
    EXPECT_GE(contrast, 4.5f) << "backdrop " << backdrop;
  }
}

TEST(HeaderHd, FlagKeyAndUse) {
  GameSettings gs;
  gs.enabled = true;
  gs.hd_pack = true;
  gs.hd_decors = true;
  EXPECT_TRUE(header_hd_flag(gs));
  EXPECT_TRUE(header_uses_hd(gs));
  gs.filter = DisplayFilter::Crt;
  EXPECT_TRUE(header_hd_flag(gs));
  EXPECT_FALSE(header_uses_hd(gs));  // CRT shows the game's own pictures
  gs.filter = DisplayFilter::Nearest;
  gs.enabled = false;
  EXPECT_FALSE(header_hd_flag(gs));
  EXPECT_FALSE(header_uses_hd(gs));

  const auto base = header_hd_key(fs::path("/g"), true, {"a"}, {"m:3:fr"}, "fr");
  EXPECT_NE(base, header_hd_key(fs::path("/h"), true, {"a"}, {"m:3:fr"}, "fr"));
  EXPECT_NE(base, header_hd_key(fs::path("/g"), false, {"a"}, {"m:3:fr"}, "fr"));
  EXPECT_NE(base, header_hd_key(fs::path("/g"), true, {}, {"m:3:fr"}, "fr"));
  EXPECT_NE(base, header_hd_key(fs::path("/g"), true, {"a"}, {"m:4:fr"}, "fr"));
  EXPECT_NE(base, header_hd_key(fs::path("/g"), true, {"a"}, {"m:3:fr"}, "en"));
  EXPECT_NE(header_hd_key(std::nullopt, true, {"a,b"}, {}, "fr"), header_hd_key(std::nullopt, true, {"a", "b"}, {}, "fr"));
  EXPECT_EQ(base, header_hd_key(fs::path("/g"), true, {"a"}, {"m:3:fr"}, "fr"));
}

TEST(TopBarSlot, HysteresisBetweenFitAndNot) {
  float w = 280.0f;
  bool fit = false;
  // Not fitting yet: 60 px of room besides the slot are needed.
  EXPECT_FALSE(update_slot_fit(339.0f, 280.0f, w, fit));
  EXPECT_FALSE(fit);
  EXPECT_TRUE(update_slot_fit(340.0f, 280.0f, w, fit));
  EXPECT_TRUE(fit);
  // Once fitting, it stays until less than 24 px remain.
  EXPECT_FALSE(update_slot_fit(304.0f, 280.0f, w, fit));
  EXPECT_TRUE(update_slot_fit(303.0f, 280.0f, w, fit));
  EXPECT_FALSE(fit);
  // A measured width that moved by more than half a pixel is stored.
  EXPECT_TRUE(update_slot_fit(0.0f, 281.0f, w, fit));
  EXPECT_FLOAT_EQ(w, 281.0f);
  EXPECT_FALSE(update_slot_fit(0.0f, 281.4f, w, fit));
}

TEST(HeaderChoosers, Texts) {
  EXPECT_EQ(ui_scale_text(0), "Auto");
  EXPECT_EQ(ui_scale_text(100), "100 %");
  EXPECT_EQ(ui_scale_text(125), "125 %");
  EXPECT_EQ(vxr::language_name(0), "Français");
  EXPECT_EQ(vxr::language_name(3), "Español");
  EXPECT_EQ(vxr::language_name(4), "Polski");
}

TEST(ModsRequests, ScriptCommandsQuoteEveryValue) {
  EXPECT_EQ(repair_command("/g/PELLAM", "/m/hd_x", "digital-art-4x", std::nullopt),
            "python3 -I tools/hd_export.py '/g/PELLAM' '/m/hd_x/hd' --reparer --upscayl='digital-art-4x'");
  EXPECT_EQ(repair_command("/g", "/m/p", "m", fs::path("/opt/up scayl/upscayl-bin")),
            "python3 -I tools/hd_export.py '/g' '/m/p/hd' --reparer --upscayl='m' "
            "--upscayl-bin='/opt/up scayl/upscayl-bin'");
  const auto [first, second] = export_commands("/x$(touch PWNED)`id`\"", "/m/_decors_originaux");
  EXPECT_EQ(first, "python3 -I tools/hd_export.py '/x$(touch PWNED)`id`\"' '/m/_decors_originaux'");
  EXPECT_EQ(second, first + " --sans-decors --planches --sprites");
}

TEST(CardWidgets, ResolutionCandidates) {
  GameSettings s;
  s.window_scale = 3;
  s.aspect_43 = false;
  s.window_width = 1920;  // width alone does not count
  s.window_height = 0;
  EXPECT_EQ(current_window_size(s), (Size2{960, 600}));
  const auto unknown = resolution_candidates(s, std::nullopt);
  EXPECT_EQ(unknown.size(), 17u);
  EXPECT_EQ(unknown.front(), (Size2{960, 600}));  // just before 960 x 720
  EXPECT_EQ(unknown[1], (Size2{960, 720}));
  for (const auto& size : unknown) EXPECT_EQ(resolution_text(size, std::nullopt, 0).find("écran"), std::string::npos);

  s.window_width = 1280;
  s.window_height = 720;
  const auto hd = resolution_candidates(s, Size2{1920, 1080});
  EXPECT_EQ(hd, (std::vector<Size2>{{960, 720}, {1280, 720}, {1280, 800}, {1280, 960}, {1440, 1080}, {1600, 900},
                                    {1680, 1050}, {1920, 1080}}));
  EXPECT_EQ(resolution_text({1920, 1080}, Size2{1920, 1080}, 0), "1920 × 1080 (écran)");
  EXPECT_EQ(resolution_text({1920, 1080}, Size2{1920, 1080}, 1), "1920 × 1080 (screen)");
  EXPECT_EQ(resolution_text({1280, 720}, Size2{1920, 1080}, 0), "1280 × 720");
  s.window_width = 1000;
  s.window_height = 700;
  const auto odd = resolution_candidates(s, Size2{1920, 1080});
  EXPECT_EQ(odd.size(), 9u);
  EXPECT_EQ(odd[1], (Size2{1000, 700}));
}

TEST(CardWidgets, FitUvCropsAroundTheFocus) {
  const std::array<float, 4> whole = {0, 0, 1, 1};
  // 320 x 200 shown as 4:3: a 400 x 300 rectangle shows it whole.
  auto f = fit_uv(400, 300, 320, 200, whole, 0.7f);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(f[i], whole[i], 1e-6);
  // A wide rectangle crops vertically: k = (4/3) / 4 = 1/3.
  f = fit_uv(1200, 300, 320, 200, whole, 0.0f);
  EXPECT_NEAR(f[1], 1.0f / 3.0f, 1e-5);
  EXPECT_NEAR(f[3], 2.0f / 3.0f, 1e-5);
  f = fit_uv(1200, 300, 320, 200, whole, -1.0f);
  EXPECT_NEAR(f[1], 0.0f, 1e-6);
  EXPECT_NEAR(f[3], 1.0f / 3.0f, 1e-5);
  // A tall rectangle crops horizontally, inside the given uv region.
  f = fit_uv(100, 300, 320, 200, {0.5f, 0.0f, 1.0f, 1.0f}, 1.0f);
  EXPECT_NEAR(f[2], 1.0f, 1e-6);
  EXPECT_NEAR(f[0], 1.0f - 0.5f * (1.0f / 3.0f) / (2.0f / 3.0f) * 1.0f, 1e-5);
  EXPECT_EQ(opacity_byte(2.0f), 255);
  EXPECT_EQ(opacity_byte(-1.0f), 0);
  EXPECT_EQ(opacity_byte(0.5f), 127);
}

TEST(CardWidgets, LongValuesKeepTheirEnd) {
  const auto width = vxl_test::unit_width;  // one unit a character
  EXPECT_EQ(fit_text_end("/games/PELLAM", 13, width), "/games/PELLAM");
  EXPECT_EQ(fit_text_end("/games/PELLAM", 8, width), "…/PELLAM");
  EXPECT_EQ(fit_text_end("/jeux/été/PELLAM", 11, width), "…été/PELLAM");  // whole characters only
  EXPECT_EQ(fit_text_end("abc", 0, width), "…");
}

TEST(CardWidgets, ResumeTextsAndRelativePaths) {
  EXPECT_EQ(resume_slot_text(99, 12, 3, 0), "Sauvegarde automatique · lieu 12");
  EXPECT_EQ(resume_slot_text(3, 12, 3, 0), "Partie 3 · lieu 12  (dernière)");
  EXPECT_EQ(resume_slot_text(0, 5, 7, 1), "The last one played");
  EXPECT_EQ(resume_slot_text(4, 5, 4, 1), "Save 4 · location 5  (last)");
  EXPECT_EQ(relative_path_text("/root/proj", fs::path("/root/proj/build/pellam"), "-"), "build/pellam");
  EXPECT_EQ(relative_path_text("/root/proj", fs::path("/root/project/x"), "-"), "/root/project/x");
  EXPECT_EQ(relative_path_text("/root/proj/", fs::path("/root/proj/x"), "-"), "x");
  EXPECT_EQ(relative_path_text("/root/proj", std::nullopt, "introuvable"), "introuvable");
}

// ---- Through the headless driver ---------------------------------------------

class FrameDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vxl_test::current_test_dir("main_frame");
    fs::create_directories(dir_ / "config");
    fs::create_directories(dir_ / "root");
    ::setenv("CORVANE_DATA", (dir_ / "config").c_str(), 1);
    app_ = test::make_test_app(dir_ / "root");
  }
  void TearDown() override { ::unsetenv("CORVANE_DATA"); }
  fs::path dir_;
  std::unique_ptr<LauncherApp> app_;
};

// A control goes beside the previous one only when it ends before the
// card's content edge, which a part inside the card (a notice's box) moves
// in with its wrap column; else it starts the next line at the indent.
TEST(CardWidgets, SameLineFitsEndsAtTheCardsContentEdge) {
  auto app = test::make_test_app();
  test::UiDriver d;
  struct Case {
    float inset;  // how far the part's wrap column is inside the card's
    float slack;  // the second control's width past the room left
    bool beside;
  };
  const Case cases[] = {{0, -1, true}, {0, 1, false}, {px(40), -1, true}, {px(40), 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("inset " + std::to_string(c.inset) + " slack " + std::to_string(c.slack));
    std::optional<bool> fits;
    const test::UiDriver::Draw draw = [&] {
      ImGui::BeginChild("narrow", ImVec2(px(360), 0));
      {
        CardFrame frame;
        const float edge = card_content_right() - c.inset;
        ImGui::PushTextWrapPos(edge - ImGui::GetWindowPos().x);
        ui::button("first");
        const float room = edge - (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x);
        fits = same_line_fits(room + c.slack);
        ui::button("second");
        ImGui::PopTextWrapPos();
      }
      ImGui::EndChild();
    };
    d.frames(*app, 2, &draw);
    EXPECT_EQ(fits, c.beside);
    const ui::Control* first = d.trace().find("first");
    const ui::Control* second = d.trace().find("second");
    ASSERT_TRUE(first && second);
    if (c.beside) {
      EXPECT_EQ(second->y0, first->y0);
      EXPECT_EQ(second->x0, first->x1 + ImGui::GetStyle().ItemSpacing.x);
    } else {
      EXPECT_EQ(second->x0, first->x0);
      EXPECT_GT(second->y0, first->y1);
    }
  }
}

TEST_F(FrameDriverTest, LogAndSetupToggles) {
  test::UiDriver d;
  d.frame(*app_);
  ASSERT_TRUE(d.find("Journal"));
  EXPECT_TRUE(d.find("Replier la configuration"));  // undecided counts as the setup view
  EXPECT_FALSE(app_->log_visible);
  ASSERT_TRUE(d.click(*app_, "Journal"));
  EXPECT_TRUE(app_->log_visible);
  d.frame(*app_);
  EXPECT_TRUE(d.find("Masquer le journal"));
  EXPECT_TRUE(d.find("Effacer"));
  ASSERT_TRUE(d.click(*app_, "Masquer le journal"));
  EXPECT_FALSE(app_->log_visible);

  ASSERT_TRUE(d.click(*app_, "Replier la configuration"));
  EXPECT_EQ(app_->setup.shown, std::optional<bool>(false));
  d.frame(*app_);
  ASSERT_TRUE(d.click(*app_, "Configurer"));
  EXPECT_EQ(app_->setup.shown, std::optional<bool>(true));
}

// A switch of view, from the status bar or the summary's button, shows the
// new view from its top however far the old one was scrolled.
TEST_F(FrameDriverTest, ViewSwitchShowsTheNewViewFromItsTop) {
  struct Case {
    const char* what;
    std::optional<bool> before;  // the view scrolled down
    const char* press;
    bool after;
  };
  const std::vector<Case> cases = {
      {"setup view folded", true, "Replier la configuration", false},
      {"normal view to setup", false, "Configurer", true},
      {"summary's button", false, "Configurer / recompiler…", true},
  };
  for (const auto& c : cases) {
    app_ = test::make_test_app(dir_ / "root");
    app_->setup.report = full_report();
    app_->setup.shown = c.before;
    test::UiDriver d(1000.0f, 600.0f);
    d.frames(*app_, 2);  // the second knows the page's height
    const auto page = d.visible_area("##main_scroll");
    ASSERT_TRUE(page) << c.what;
    // The player scrolls down (the summary's button is on the way).
    d.io().MousePos = ImVec2(page->GetCenter().x, page->Min.y + 10.0f);
    // A bar's button is pressed at the page's end, the summary's a little
    // way down, still in sight.
    const bool in_page = std::string_view(c.press) == "Configurer / recompiler…";
    for (int i = 0; i < (in_page ? 1 : 40) && d.scroll("##main_scroll")->y < d.scroll("##main_scroll")->max;
         ++i) {
      d.io().MouseWheel = in_page ? -0.2f : -1.0f;
      d.frame(*app_);
      d.io().MouseWheel = 0.0f;
      d.frame(*app_);
    }
    ASSERT_GT(d.scroll("##main_scroll")->y, 0.0f) << c.what;
    if (in_page) {
      ASSERT_GE(d.find(c.press)->y0, page->Min.y) << c.what;
    }

    ASSERT_TRUE(d.click(*app_, c.press)) << c.what;
    EXPECT_EQ(app_->setup.shown, std::optional<bool>(c.after)) << c.what;
    d.pointer_away(*app_);
    d.frame(*app_);
    EXPECT_EQ(d.scroll("##main_scroll")->y, 0.0f) << c.what;
    EXPECT_NE(d.find(c.after ? "1. Jeu original" : "Installation"), nullptr) << c.what;
  }
}

// Through the header's painter: with a wide title logo, at the window's
// least width and at 1000, in the languages with the longest labels, the
// logo as drawn stays left of the choosers and their labels (plates
// included) and keeps its proportions.
TEST_F(FrameDriverTest, HeaderLogoStaysLeftOfTheChoosers) {
  const Texture logo{reinterpret_cast<void*>(std::uintptr_t(0x10601)), 600, 90, "logo"};
  app_->pictures.art.logo = std::shared_ptr<const Texture>(&logo, [](const Texture*) {});
  app_->setup.settings.ui_scale = 100;
  for (const float width : {760.0f, 1000.0f})
    for (const std::uint8_t lang : {std::uint8_t(4), std::uint8_t(2), std::uint8_t(0)}) {
      app_->setup.settings.lang = lang;
      app_->setup.settings_saved = app_->setup.settings;
      test::UiDriver d(width, 840.0f);
      d.frames(*app_, 2);
      const std::string what = std::to_string(int(width)) + " px, language " + std::to_string(lang);
      // The logo's quad, from the frame's draw data.
      ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
      const ImDrawData* data = ImGui::GetDrawData();
      ASSERT_TRUE(data) << what;
      for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
          if (cmd.TextureId != logo.id) continue;
          for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            const ImVec2 v = list->VtxBuffer[list->IdxBuffer[int(cmd.IdxOffset + i)] + int(cmd.VtxOffset)].pos;
            lo = ImVec2(std::min(lo.x, v.x), std::min(lo.y, v.y));
            hi = ImVec2(std::max(hi.x, v.x), std::max(hi.y, v.y));
          }
        }
      }
      ASSERT_LT(lo.x, hi.x) << what << ": no logo drawn";
      EXPECT_NEAR((hi.x - lo.x) * 90.0f, (hi.y - lo.y) * 600.0f, 600.0f * 0.05f) << what;
      EXPECT_NEAR(lo.x + hi.x, width, 0.5f) << what << ": centred";
      // The choosers and their labels: everything traced in the header's
      // top 80 px right of its middle.
      const std::string scale_label = tr(lang, "Interface", "Interface");
      int found = 0;
      for (const ui::Control& c : d.trace().controls) {
        if (c.y0 > 80.0f || c.x0 < width * 0.5f) continue;
        const bool label = c.label == "Language" || c.label == scale_label;
        found += label;
        const float left = c.x0 - (label ? 4.0f : 0.0f);  // a label's plate
        EXPECT_LE(hi.x, left) << what << ": the logo runs under \"" << c.label << "\"";
      }
      EXPECT_EQ(found, 2) << what;
    }
}

TEST_F(FrameDriverTest, ClearEmptiesTheLogAndLinesShowAsWritten) {
  app_->log_visible = true;
  app_->log = {"> sh build_zig.sh", "%s%n ## 100%", "!! boom"};
  test::UiDriver d;
  d.frame(*app_);
  ASSERT_TRUE(d.click(*app_, "Effacer"));
  EXPECT_TRUE(app_->log.empty());
}

TEST_F(FrameDriverTest, StopEndsTheRunningJobAndItsProcessGroup) {
  test::UiDriver d;
  start_job(*app_, JobKind::Build, {"sleep 30 & sleep 30; wait", "echo never"});
  std::int32_t pid = 0;
  for (int i = 0; i < 200 && (pid = app_->jobs.control->running_pid()) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(pid, 0);
  d.frame(*app_);
  EXPECT_TRUE(d.find("Compilation en cours…"));
  ASSERT_TRUE(d.click(*app_, "Arrêter"));
  EXPECT_TRUE(app_->jobs.control->stop_requested());
  for (int i = 0; i < 500 && app_->jobs.busy.is_job(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d.frame(*app_);
  }
  EXPECT_FALSE(app_->jobs.busy.is_job());  // the requirements check that follows a job may run
  EXPECT_EQ(app_->jobs.last_ok, std::optional<bool>(false));
  EXPECT_EQ(app_->log.back(), "== ARRÊTÉ / STOPPED ==");
  // The whole group is gone (give the kernel a moment to reap the sleeps).
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    gone = ::kill(-pid, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
  for (const auto& line : app_->log) EXPECT_NE(line, "never");
}

TEST_F(FrameDriverTest, StopWithoutARunningStepOnlySetsTheFlag) {
  app_->jobs.open_after_job = dir_ / "open";
  ASSERT_EQ(app_->jobs.control->running_pid(), 0);
  ASSERT_FALSE(app_->jobs.control->stop_requested());
  stop_running_job(*app_);
  EXPECT_TRUE(app_->jobs.control->stop_requested());
  EXPECT_FALSE(app_->jobs.open_after_job);
}

TEST_F(FrameDriverTest, ChoosingALanguageChangesTheTextsAndWritesTheSettingsOnce) {
  test::UiDriver d;
  d.frame(*app_);
  const fs::path ini = dir_ / "config" / "launcher.ini";
  ASSERT_TRUE(d.find("Vérification…"));  // no report yet: the first check runs
  ASSERT_TRUE(d.click(*app_, "lang"));
  d.frame(*app_);
  ASSERT_TRUE(d.find("Polski"));
  fs::remove(ini);
  ASSERT_TRUE(d.click(*app_, "Polski"));
  EXPECT_EQ(app_->setup.settings.lang, 4);
  ASSERT_TRUE(fs::exists(ini));
  EXPECT_NE(vxl_test::slurp(ini).find("lang=pl"), std::string::npos);
  fs::remove(ini);
  d.frames(*app_, 3);
  EXPECT_FALSE(fs::exists(ini));  // written once, not every frame
  EXPECT_FALSE(d.find("Vérification…"));
  EXPECT_TRUE(d.find("Sprawdzanie…"));
  EXPECT_TRUE(d.find("Dziennik") || d.find(tr(4, "Journal", "Log")));
  EXPECT_EQ(app_->game.music.track, 4u);
}

TEST_F(FrameDriverTest, NoProjectRootShowsOnlyTheMessage) {
  app_->setup.project_root.reset();
  test::UiDriver d;
  d.frame(*app_);
  EXPECT_TRUE(d.find("Journal"));  // header and bars stay usable
  EXPECT_FALSE(d.find("Générer et compiler"));
}

// Every job in every language at the narrowest window and a common one:
// Stop and the progress bar stay whole inside the window and clear of the
// right-hand group, with the widest status row there is (nothing found, an
// update mark).
TEST_F(FrameDriverTest, StopAndProgressStayInsideTheWindow) {
  const JobKind jobs[] = {JobKind::Build, JobKind::BuildNogen, JobKind::Install, JobKind::Sdl,
                         JobKind::Hd,    JobKind::Update,     JobKind::Launcher, JobKind::HdExport};
  for (float width : {float(kMinWidth), 1000.0f}) {
    for (std::uint8_t lang = 0; lang < 5; ++lang) {
      for (const JobKind job : jobs) {
        SCOPED_TRACE(std::string(job_name(job)) + " in " + std::string(vxr::language_name(lang)) + " at " +
                     std::to_string(int(width)));
        auto app = test::make_test_app(dir_ / "root");
        app->setup.settings.lang = lang;
        app->setup.settings_saved = app->setup.settings;
        app->updates.launcher_rebuilt = true;
        app->jobs.busy = BusyState::running(job);
        app->jobs.progress = new_job_progress(2);
        app->jobs.progress->total = 10;
        app->jobs.progress->done = 3;
        test::UiDriver d(width, 840.0f);
        d.frames(*app, 3);  // the bar's height settles
        const ui::Control* stop = d.find(tr(lang, "Arrêter", "Stop"));
        const ui::Control* bar = d.find("job_progress");
        ASSERT_TRUE(stop);
        ASSERT_TRUE(bar);
        for (const ui::Control* c : {stop, bar}) {
          EXPECT_GE(c->x0, 0.0f) << c->label;
          EXPECT_LE(c->x1, width) << c->label << " ends at " << c->x1;
          for (const std::string& other : {tr(lang, "Journal", "Log"), tr(lang, "Replier la configuration", "Collapse setup")}) {
            const ui::Control* o = d.find(other);
            ASSERT_TRUE(o) << other;
            const bool overlap = c->x0 < o->x1 && o->x0 < c->x1 && c->y0 < o->y1 && o->y0 < c->y1;
            EXPECT_FALSE(overlap) << c->label << " over " << other;
          }
        }
        // The job's label shows whole, or cut with the whole text on hover.
        const std::string label = job_label_text(job, lang);
        if (!d.find(label)) {
          const auto& cs = d.trace().controls;
          const auto cut = std::find_if(cs.begin(), cs.end(), [&](const ui::Control& c) {
            return c.label.size() > 3 && c.label.ends_with("…") && label.starts_with(c.label.substr(0, c.label.size() - 3));
          });
          ASSERT_NE(cut, cs.end()) << label;
          const std::string shown = cut->label;
          ASSERT_TRUE(d.hover(*app, shown));
          EXPECT_TRUE(d.find(label)) << "no whole text on hover of " << shown;
        }
      }
    }
  }
}

// The export confirmation holds the whole window: a click outside its box
// closes it and reaches nothing under it; a click inside keeps it open.
TEST_F(FrameDriverTest, ExportConfirmationIsModal) {
  test::UiDriver d;
  app_->mods.export_confirm_open = true;
  d.frames(*app_, 2);
  ASSERT_TRUE(d.find("Lancer l'export"));
  // Inside the box: its title is no way out.
  ASSERT_TRUE(d.click(*app_, "Exporter les images d'origine ?"));
  EXPECT_TRUE(app_->mods.export_confirm_open);
  // "Journal" under the layer: the box closes, the log stays closed.
  d.frame(*app_);
  ASSERT_TRUE(d.click(*app_, "Journal"));
  EXPECT_FALSE(app_->mods.export_confirm_open);
  EXPECT_FALSE(app_->log_visible);
  d.frame(*app_);
  EXPECT_FALSE(d.find("Lancer l'export"));
  // A click at once, the pointer still, is the rest of the gesture that
  // closed the box: "Journal", bared under the pointer, takes nothing.
  ASSERT_TRUE(d.click(*app_, "Journal"));
  EXPECT_FALSE(app_->log_visible);
  // Then the page is live again.
  d.frames(*app_, 25);
  ASSERT_TRUE(d.click(*app_, "Journal"));
  EXPECT_TRUE(app_->log_visible);

  // The same over the header's language chooser: its pop-up stays shut.
  app_->mods.export_confirm_open = true;
  d.frames(*app_, 2);
  ASSERT_TRUE(d.click(*app_, "lang"));
  EXPECT_FALSE(app_->mods.export_confirm_open);
  d.frame(*app_);
  ASSERT_TRUE(d.find("lang"));
  EXPECT_FALSE(d.find("lang")->active);
  EXPECT_FALSE(d.find("Polski"));
}

// A double click on "Exporter les images d'origine": the first click opens
// the confirmation, whose dimmed layer and box come under the still
// pointer; the second click neither cancels it nor starts the export.
TEST_F(FrameDriverTest, DoubleClickOnExportLeavesTheConfirmationOpen) {
  app_->setup.report.game_dir = dir_ / "game";
  app_->setup.report.python_version = "3.11";
  app_->setup.report.done = true;
  app_->setup.shown = false;
  test::UiDriver d(1000.0f, 1600.0f);
  d.frames(*app_, 2);
  const ui::Control* button = d.find("Exporter les images d'origine");
  ASSERT_TRUE(button && button->enabled);
  ASSERT_TRUE(d.double_click(*app_, "Exporter les images d'origine"));
  d.frame(*app_);
  EXPECT_TRUE(app_->mods.export_confirm_open);
  EXPECT_TRUE(app_->jobs.busy.is_idle());
  EXPECT_TRUE(d.find("Lancer l'export"));
}

// Every control drawn in a card keeps inside the card's inner margin (14 on
// each side): section headers, the preview's area and its row of choices,
// in both views, at the narrowest window and a common one, in the languages
// with the longest texts.
TEST_F(FrameDriverTest, CardContentStaysInsideTheInnerMargin) {
  for (const bool setup_view : {true, false}) {
    for (float width : {float(kMinWidth), 1000.0f}) {
      for (std::uint8_t lang : {0, 2, 4}) {
        SCOPED_TRACE(std::string(setup_view ? "setup" : "normal") + " view in " + std::string(vxr::language_name(lang)) +
                     " at " + std::to_string(int(width)));
        auto app = test::make_test_app(dir_ / "root");
        app->setup.settings.lang = lang;
        app->setup.settings_saved = app->setup.settings;
        app->setup.shown = setup_view;
        app->setup.report.game_dir = dir_ / "game";
        app->setup.report.done = true;
        app->pictures.art.backdrop_images.push_back(
            RgbaImage{std::vector<std::uint8_t>(320 * 200 * 4, 90), 320, 200});
        test::UiDriver d(width, 2400.0f);
        d.frames(*app, 3);
        const auto& cards = d.trace().cards;
        ASSERT_GE(cards.size(), 3u);
        std::size_t checked = 0;
        for (const auto& c : d.trace().controls) {
          const float cx = (c.x0 + c.x1) * 0.5f, cy = (c.y0 + c.y1) * 0.5f;
          for (const auto& card : cards) {
            if (cx < card.x0 || cx > card.x1 || cy < card.y0 || cy > card.y1) continue;
            ++checked;
            // The toolkit rounds a text's width up to a whole pixel.
            EXPECT_GE(c.x0, card.x0 + 14.0f - 1.0f) << c.kind << " " << c.label;
            EXPECT_LE(c.x1, card.x1 - 14.0f + 1.0f) << c.kind << " " << c.label;
          }
        }
        EXPECT_GT(checked, 20u);
        if (!setup_view) {
          EXPECT_TRUE(d.find("preview_area"));
        }
      }
    }
  }
}

// The status bar reserves a slot beside its items when they leave room for
// it, and measures it anew when that changes; its painter reports one action
// a frame. A click on the frame of a new measure is reported there and the
// measure on the next frame: neither is lost.
TEST_F(FrameDriverTest, StatusBarClickOnTheFrameOfANewMeasureIsKept) {
  StatusView short_row;
  short_row.items = {StatusItem{true, "Jeu"}};
  short_row.log_button = "Journal";
  short_row.setup_button = "Configurer";
  short_row.support_hover = "café";
  // A first row that leaves the right-hand group its place on it, but no
  // room for the slot: the label ends 150 points before the group.
  StatusView long_row = short_row;
  {
    test::UiDriver measure;
    measure.frame(*app_, [&] { status_panel(short_row); });
    const ui::Control* group = measure.find(std::string("By ") + kAuthorName);
    const ui::Control* dot_label = measure.find("Jeu");
    ASSERT_TRUE(group && dot_label);
    std::string label = "x";
    measure.frame(*app_, [&] {
      while (ImGui::CalcTextSize(label.c_str()).x < group->x0 - dot_label->x0 - 150.0f) label += 'x';
    });
    long_row.items = {StatusItem{true, label}};
  }

  test::UiDriver d;
  const StatusView* view = &long_row;
  std::vector<std::optional<StatusAction>> got;
  const test::UiDriver::Draw draw = [&] { got.push_back(status_panel(*view)); };
  d.frames(*app_, 2, &draw);
  ASSERT_EQ(got, (std::vector<std::optional<StatusAction>>{std::nullopt, std::nullopt}));
  got.clear();
  // Hover and press on the long row, release on the short one.
  ASSERT_TRUE(d.click(*app_, "Journal", 0, [&] {
    if (got.size() == 2) view = &short_row;
    draw();
  }));
  d.frames(*app_, 2, &draw);
  using A = std::optional<StatusAction>;
  EXPECT_EQ(got, (std::vector<A>{std::nullopt, std::nullopt, A(status_act::ToggleLog{}),
                                 A(status_act::Relayout{}), std::nullopt}));
}

// The interface-scale pop-up shows its nine entries without scrolling.
TEST_F(FrameDriverTest, InterfaceScaleListShowsEveryEntry) {
  test::UiDriver d;
  d.frame(*app_);
  ASSERT_TRUE(d.click(*app_, "ui_scale"));
  d.frame(*app_);
  ASSERT_TRUE(d.find("200 %"));
  const ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->ScrollMax.y, 0.0f);
  EXPECT_LE(d.find("200 %")->y1, popup->Pos.y + popup->Size.y);
  ASSERT_TRUE(d.click(*app_, "200 %"));
  EXPECT_EQ(app_->setup.settings.ui_scale, 200u);
}

// A link in a disabled area fades like the controls around it.
TEST_F(FrameDriverTest, DisabledLinkIsFaded) {
  test::UiDriver d;
  const auto yellow_alphas = [&](bool disabled) {
    d.frame(*app_, [&] {
      ImGui::BeginDisabled(disabled);
      ui::link("Guide des textures HD", ui::kYellow);
      ImGui::EndDisabled();
    });
    std::set<unsigned> alphas;
    const ImDrawData* dd = ImGui::GetDrawData();
    for (int i = 0; i < dd->CmdListsCount; ++i)
      for (const ImDrawVert& v : dd->CmdLists[i]->VtxBuffer)
        if ((v.col & ~IM_COL32_A_MASK) == (ui::kYellow & ~IM_COL32_A_MASK)) alphas.insert(v.col >> IM_COL32_A_SHIFT);
    return alphas;
  };
  EXPECT_EQ(yellow_alphas(false), std::set<unsigned>{255});
  const auto faded = yellow_alphas(true);
  ASSERT_FALSE(faded.empty());
  EXPECT_LE(*faded.rbegin(), unsigned(255.0f * ImGui::GetStyle().DisabledAlpha + 1.0f));
}

TEST(MusicFollowsLanguage, StoppedMusicOnlyChangesTheTrack) {
  MusicPlayer m;
  m.track = 0;
  music_follow_language(m, 2);
  EXPECT_EQ(m.track, 2u);
  EXPECT_FALSE(m.playing);
  EXPECT_FALSE(m.open);
}

}  // namespace
