/*
 * Tests the per-frame update's rule functions by calling them directly on hand-built state, with
 * no window. They cover reading progress out of job log lines, the log's length cap, the zoom
 * chosen for the screen, copying window geometry into settings, counting new pictures in a job's
 * output folder, and how soon a repaint is asked for. Each case sets fields, makes one call and
 * checks the fields it expects changed or left alone. The folder scan test writes real files with
 * set timestamps under the test scratch folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <fcntl.h>

#include <cmath>
#include <fstream>

#include "frame_update.h"

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using std::chrono::system_clock;
using vxl::JobProgress;

namespace {

// Starts from a default JobProgress and reads every line in order with one shared wall and steady
// time, so a test sees the combined effect of the sequence.
JobProgress feed(std::initializer_list<std::string_view> lines) {
  JobProgress p;
  const auto wall = system_clock::now();
  const auto now = steady_clock::now();
  for (auto l : lines) vxl::read_progress_line(p, l, wall, now);
  return p;
}

}  // namespace

TEST(JobProgressLines, EchoThenUpscaylThenCounts) {
  const JobProgress p = feed({"> python3 tools/hd_export.py", "Upscayl (digital-art-4x) : 40 images -> /tmp/out/hd",
                              "3/40", "2/40", "5/41"});
  // The single "> " echo line is the only step seen, so the step counter reads 1.
  EXPECT_EQ(p.step, 1u);
  EXPECT_EQ(p.total, 40u);
  EXPECT_EQ(p.done, 3u);  // a smaller count does not lower it; another total is ignored
  EXPECT_EQ(p.watch_dir, fs::path("/tmp/out/hd"));
}

TEST(JobProgressLines, UpscaylLineForms) {
  struct Case {
    std::string_view line;
    std::uint64_t total;
    std::optional<fs::path> dir;
  };
  // Each starts from total 7 and done 2 with a watched folder "/before".
  const Case cases[] = {
      {"Upscayl (m) : many images -> /x", 7, fs::path("/before")},  // not a number: nothing changes
      {"Upscayl (m) 12 -> /x", 7, fs::path("/before")},             // no ") : "
      {"Upscayl (m) : +12", 12, std::nullopt},                      // plus sign, no arrow: no folder
      // The folder is everything after the first arrow that follows the count:
      // a mod folder may hold " -> ", a model name too.
      {"  Upscayl (m) : 12 pics -> /a -> /b/c  ", 12, fs::path("/a -> /b/c")},
      {"Upscayl (m) : 3 images -> /x/mods/old -> new/hd/SPRITES", 3, fs::path("/x/mods/old -> new/hd/SPRITES")},
      {"Upscayl (a -> b) : 4 images -> /m/hd", 4, fs::path("/m/hd")},
      {"Upscayl (m) : 5 -> /m/hd", 5, fs::path("/m/hd")},
      {"Upscayl (m) : 99999999999999999999999 -> /x", 7, fs::path("/before")},  // too big
      {"Upscayl (", 7, fs::path("/before")},
      // ASCII white space is trimmed around the line, the count and the
      // folder; other white space is not white space here.
      {"\fUpscayl (m) : \t\v8 -> \t/m/hd\v\r\n", 8, fs::path("/m/hd")},
      {"Upscayl (m) : 6 -> /m/hd\xC2\xA0", 6, fs::path("/m/hd\xC2\xA0")},
      {"\xC2\xA0Upscayl (m) : 9 -> /x", 7, fs::path("/before")},
      {"Upscayl (m) : \xC2\xA0+10 -> /x", 7, fs::path("/before")},
  };
  // Every case starts from the same state, so a total other than 7 shows the line was accepted.
  for (const auto& c : cases) {
    JobProgress p;
    p.total = 7;
    p.done = 2;
    p.watch_dir = fs::path("/before");
    const auto wall = system_clock::now();
    vxl::read_progress_line(p, c.line, wall, steady_clock::now());
    EXPECT_EQ(p.total, c.total) << c.line;
    EXPECT_EQ(p.watch_dir, c.dir) << c.line;
    // An accepted line resets done to 0 and sets the step's wall start two seconds before the wall
    // time passed in; for example, with total 12 the start is wall minus 2 s. A rejected line
    // leaves done at 2.
    if (c.total != 7) {
      EXPECT_EQ(p.done, 0u) << c.line;
      EXPECT_EQ(p.step_started_wall, wall - std::chrono::seconds(2)) << c.line;
    } else {
      EXPECT_EQ(p.done, 2u) << c.line;
    }
  }
}

// A count line is digits, an optional plus on each side, and a slash with no inner spaces, and
// only ASCII white space is trimmed. "16/040" is taken because its total parses as 40. Every
// rejected form leaves done at its default 0.
TEST(JobProgressLines, CountLineForms) {
  struct Case {
    std::string_view line;
    std::uint64_t done;
  };
  const Case cases[] = {
      {"10/40", 10}, {"+11/+40", 11}, {"  12/40  ", 12}, {"13 / 40", 0}, {"14/40 done", 0},
      {"-1/40", 0},  {"/40", 0},      {"15/", 0},        {"16/040", 16},
      {"\v17/40\f\r", 17}, {"\xC2\xA0+18/40", 0}, {"19/40\xE3\x80\x80", 0},
  };
  for (const auto& c : cases) {
    JobProgress p;
    p.total = 40;
    vxl::read_progress_line(p, c.line, system_clock::now(), steady_clock::now());
    EXPECT_EQ(p.done, c.done) << c.line;
  }
}

// A leading blank or a missing blank after ">" does not count as an echo. A real echo begins a new
// step and clears total, done and the watched folder.
TEST(JobProgressLines, EchoNeedsTheBlankBeforeTrimming) {
  JobProgress p;
  p.total = 5;
  p.done = 4;
  p.watch_dir = fs::path("/w");
  vxl::read_progress_line(p, " > not an echo", system_clock::now(), steady_clock::now());
  EXPECT_EQ(p.step, 0u);
  vxl::read_progress_line(p, ">x", system_clock::now(), steady_clock::now());
  EXPECT_EQ(p.step, 0u);
  vxl::read_progress_line(p, "> sh build_zig.sh", system_clock::now(), steady_clock::now());
  EXPECT_EQ(p.step, 1u);
  EXPECT_EQ(p.total, 0u);
  EXPECT_EQ(p.done, 0u);
  EXPECT_EQ(p.watch_dir, std::nullopt);
}

// After 5001 appends with a cap of 5000, only the oldest line, "0", has been dropped.
TEST(Log, KeepsTheLast5000Lines) {
  vxl::LauncherApp app;
  for (int i = 0; i < 5001; ++i) vxl::append_log(app, std::to_string(i));
  ASSERT_EQ(app.log.size(), 5000u);
  EXPECT_EQ(app.log.front(), "1");
  EXPECT_EQ(app.log.back(), "5000");
}

// wanted_zoom returns a zoom to apply, or nothing when the current one stays. It also updates the
// remembered monitor size through its last argument.
TEST(InterfaceScale, FixedAndAutomatic) {
  struct Case {
    std::uint32_t ui_scale;
    float zoom;
    std::optional<std::pair<float, float>> inner;
    std::optional<std::pair<std::int32_t, std::int32_t>> monitor_before;
    std::optional<float> want;
    std::optional<std::pair<std::int32_t, std::int32_t>> monitor_after;
  };
  using P = std::pair<std::int32_t, std::int32_t>;
  // With ui_scale 150 the zoom is fixed at 1.5 and the remembered size is cleared. With 0 the zoom
  // follows the window's pixel size, which is points times the current zoom, and is clamped to 1
  // through 2. A returned zoom records the rounded size, as does an unchanged one (2700.4 by
  // 1439.6 against 2700 by 1440).
  const Case cases[] = {
      {150, 1.0f, std::pair{1000.f, 800.f}, P{1, 1}, 1.5f, std::nullopt},
      {150, 1.5f, std::pair{3000.f, 2000.f}, std::nullopt, std::nullopt, std::nullopt},  // stays on resize
      {150, 1.505f, std::nullopt, std::nullopt, std::nullopt, std::nullopt},  // within 0.01
      {0, 1.0f, std::pair{2700.f, 1440.f}, std::nullopt, 2.0f, P{2700, 1440}},
      {0, 1.0f, std::pair{1350.f, 720.f}, std::nullopt, std::nullopt, std::nullopt},
      {0, 1.0f, std::pair{5000.f, 5000.f}, std::nullopt, 2.0f, P{5000, 5000}},  // clamped to 2
      {0, 1.5f, std::pair{760.f, 600.f}, std::nullopt, 1.0f, P{760, 600}},       // and to 1
      {0, 2.0f, std::pair{760.f, 600.f}, std::nullopt, 1.15f, P{760, 600}},      // sizes are in points
      {0, 1.0f, std::pair{1450.f, 780.f}, std::nullopt, std::nullopt, std::nullopt},  // 1.074: within 0.08
      {0, 1.0f, std::pair{1600.f, 900.f}, std::nullopt, 1.2f, P{1600, 900}},  // 1.185 to the nearest 0.05
      {0, 1.0f, std::pair{2700.4f, 1439.6f}, P{2700, 1440}, std::nullopt, P{2700, 1440}},  // same size seen
      {0, 1.3f, std::nullopt, P{9, 9}, std::nullopt, P{9, 9}},  // size unknown: nothing
  };
  for (const auto& c : cases) {
    // Copied because wanted_zoom writes through this reference; the copy is then compared with
    // monitor_after.
    auto monitor = c.monitor_before;
    const auto got = vxl::wanted_zoom(c.ui_scale, c.zoom, c.inner, monitor);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.ui_scale << " " << (c.inner ? c.inner->first : -1);
    if (got) {
      EXPECT_FLOAT_EQ(*got, *c.want);
    }
    EXPECT_EQ(monitor, c.monitor_after) << c.ui_scale << " " << (c.inner ? c.inner->first : -1);
  }
}

TEST(WindowGeometry, CopiedOnlyInAPlainWindowState) {
  vxl::WindowInfo plain;
  plain.maximized = false;
  plain.inner_size = std::pair{500.4f, 400.5f};
  plain.outer_pos = std::pair{-10.25f, 20.0f};
  plain.pixels_per_point = 2.0f;

  vxl::LauncherSettings s;
  vxl::copy_window_geometry(s, plain, 2.0f);
  // Sizes are points times pixels_per_point, rounded: 500.4 × 2 = 1000.8 gives 1001.
  EXPECT_EQ(s.window_width, 1001u);
  EXPECT_EQ(s.window_height, 801u);  // 801.0
  EXPECT_EQ(s.window_x, -21);        // -20.5 rounds away from zero
  EXPECT_EQ(s.window_y, 40);
  EXPECT_FALSE(s.maximized);

  // When maximised, only the flag is stored and the size and position keep their defaults.
  vxl::WindowInfo maxi = plain;
  maxi.maximized = true;
  vxl::LauncherSettings m;
  vxl::copy_window_geometry(m, maxi, 2.0f);
  EXPECT_TRUE(m.maximized);
  EXPECT_EQ(m.window_width, 0u);
  EXPECT_EQ(m.window_x, std::nullopt);

  // An unknown maximised state, a minimised window or a fullscreen window each leave the settings
  // exactly as they were, preset flag included.
  for (auto tweak : {+[](vxl::WindowInfo& w) { w.maximized.reset(); }, +[](vxl::WindowInfo& w) { w.minimized = true; },
                     +[](vxl::WindowInfo& w) { w.fullscreen = true; }}) {
    vxl::WindowInfo w = plain;
    tweak(w);
    vxl::LauncherSettings u;
    u.maximized = true;
    vxl::copy_window_geometry(u, w, 2.0f);
    EXPECT_EQ(u, [] {
      vxl::LauncherSettings x;
      x.maximized = true;
      return x;
    }());
  }
  // The rounding helpers clamp to the target type's range, and NaN gives 0.
  EXPECT_EQ(vxl::round_to_u32(-3.0), 0u);
  EXPECT_EQ(vxl::round_to_u32(5e10), 4294967295u);
  EXPECT_EQ(vxl::round_to_i32(std::nan("")), 0);
  EXPECT_EQ(vxl::round_to_i32(-5e10), -2147483647 - 1);
}

namespace {
// Writes a one-byte file, then sets both its access and modification times to t with nanosecond
// precision, so files can be placed just before or after a step's start.
void touch(const fs::path& p, system_clock::time_point t) {
  std::ofstream(p) << "x";
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = ns / 1000000000;
  times[0].tv_nsec = times[1].tv_nsec = ns % 1000000000;
  ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}
}  // namespace

// count_new_pngs counts entries with a ".png" extension in any letter case whose time is at or
// after start, following links and including folders. Here that is a.png, b.PNG and sub.png, and a
// missing folder gives 0.
TEST(JobFolderScan, CountsNewPngsAtMostOnceASecond) {
  const fs::path dir = fs::path(VXR_TEST_TMP) / "update_rules" / "scan";
  fs::remove_all(dir);
  fs::create_directories(dir / "sub.png");  // a folder named like a picture still counts
  const auto start = system_clock::now() - std::chrono::hours(1);
  touch(dir / "a.png", start);                             // exactly at the start
  touch(dir / "b.PNG", start + std::chrono::seconds(5));  // any letter case
  touch(dir / "old.png", start - std::chrono::seconds(1));
  touch(dir / ".png", start + std::chrono::seconds(5));  // no extension
  touch(dir / "c.png.txt", start + std::chrono::seconds(5));
  touch(dir / "d.jpg", start + std::chrono::seconds(5));
  fs::create_symlink(dir / "old.png", dir / "link.png");  // followed: old
  fs::last_write_time(dir / "sub.png", fs::file_time_type::clock::now());

  EXPECT_EQ(vxl::count_new_pngs(dir, start), 3u);
  EXPECT_EQ(vxl::count_new_pngs(dir / "missing", start), 0u);

  JobProgress p;
  p.watch_dir = dir;
  p.step_started_wall = start;
  p.done = 1;
  const auto t0 = steady_clock::now();
  // The first scan runs at once. Later scans wait until 1000 ms of steady time have passed since
  // the last one, and a scan only ever raises done.
  vxl::scan_job_folder(p, t0);
  EXPECT_EQ(p.done, 3u);
  touch(dir / "e.png", start + std::chrono::seconds(9));
  vxl::scan_job_folder(p, t0 + std::chrono::milliseconds(999));
  EXPECT_EQ(p.done, 3u);  // too soon
  vxl::scan_job_folder(p, t0 + std::chrono::milliseconds(1000));
  EXPECT_EQ(p.done, 4u);
  p.done = 10;
  vxl::scan_job_folder(p, t0 + std::chrono::milliseconds(2500));
  EXPECT_EQ(p.done, 10u);  // never lowered
}

// An idle launcher asks for no repaint and a running game for one within 1 s. A running job asks
// for 0.2 s, which wins because it is the earlier deadline.
TEST(RepaintRequests, EarliestDeadlineWins) {
  vxl::LauncherApp app;
  vxl::request_repaints(app.ctx, app.jobs, app.game);
  EXPECT_EQ(app.ctx.repaint_after, std::nullopt);
  app.game.running = true;
  vxl::request_repaints(app.ctx, app.jobs, app.game);
  EXPECT_EQ(app.ctx.repaint_after, 1.0);
  app.jobs.busy = vxl::BusyState::running(vxl::JobKind::Build);
  vxl::request_repaints(app.ctx, app.jobs, app.game);
  EXPECT_EQ(app.ctx.repaint_after, 0.2);
}
