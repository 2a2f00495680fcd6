// Speed of the launcher's window under a private Xvfb with software OpenGL:
// the time of one frame of the whole main page (and of the window without a
// project, as before the page existed) against a bare frame of the same
// toolkit, median and 95th percentile; the processor time the page costs
// while its header animates with the seven backdrops, against bare frames
// at the same pace; the repaint rate while the header animates; and the
// processor an idle launcher uses once it has stopped. Targets: a page
// frame within 4 ms (median), the animated page within 25 % of one core,
// no more repaints than the 25 a second asked for (a frame every 38 ms at
// the least), an idle launcher within 1 % of one core.
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fcntl.h>
#include <imgui.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "draw.h"
#include "loop.h"
#include "page_fixture.h"
#include "present_gl.h"
#include "textures_gl.h"
#include "frame_update.h"
#include "xvfb_window.h"

extern char** environ;
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Processor time of a process, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close_paren = text.rfind(')');
  if (close_paren == std::string::npos) return 0;
  std::istringstream rest(text.substr(close_paren + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Processor time of this whole process, every thread of the software
// renderer included, in seconds.
double own_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct CpuUse {
  double percent = 0;       // of one core, this process
  double xvfb_percent = 0;  // the X server showing the frames
  double interval_ms = 0;   // wall time from one frame to the next
};

// Frames paced as the launcher paces them while its header animates (a
// frame, then 40 ms of waiting) for `seconds`: the processor time they cost
// per second.
template <typename F>
CpuUse paced_cpu(double seconds, pid_t xvfb, F&& body) {
  for (int i = 0; i < 5; ++i) body();  // warm up
  const double c0 = own_cpu_seconds(), x0 = cpu_seconds(xvfb);
  const auto t0 = clock_type::now();
  int frames = 0;
  while (std::chrono::duration<double>(clock_type::now() - t0).count() < seconds) {
    body();
    ++frames;
    std::this_thread::sleep_for(40ms);
  }
  const double wall = std::chrono::duration<double>(clock_type::now() - t0).count();
  return {100.0 * (own_cpu_seconds() - c0) / wall, 100.0 * (cpu_seconds(xvfb) - x0) / wall, 1000.0 * wall / frames};
}

struct FrameTimes {
  double median = 0, p95 = 0;
};

// Milliseconds per frame over `frames` frames of `body`: median and 95th
// percentile.
template <typename F>
FrameTimes time_frames(int frames, F&& body) {
  for (int i = 0; i < 5; ++i) body();  // warm up
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    const auto t0 = clock_type::now();
    body();
    ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

// The frame number of the trace the test build writes.
std::uint64_t trace_frame(const fs::path& trace) {
  std::ifstream in(trace);
  std::string word;
  std::uint64_t n = 0;
  in >> word >> n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  // --frames-only: skip the minute the real program is watched for.
  const bool frames_only = argc > 1 && std::string(argv[1]) == "--frames-only";
  char tmpl[] = "/tmp/vxl_window_bench_XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  vxl_test::Xvfb server(dir, "1600x1000x24");
  const pid_t xvfb = server.pid();
  if (server.display().empty())
    return vxr_bench::could_not_measure("Xvfb did not start (scripts/setup installs xvfb)");
  ::setenv("DISPLAY", server.display().c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "frames");
  // The frames measured here write their own launcher.ini; the program
  // measured later gets a folder of its own.
  ::setenv("CORVANE_DATA", (dir / "frames").c_str(), 1);

  // ---- One frame, in this process ----
  vxl::keep_frame_memory();  // as the launcher does before opening its window
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    return vxr_bench::could_not_measure(std::string("SDL could not start: ") + SDL_GetError());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 1000, 840, SDL_WINDOW_OPENGL);
  SDL_GLContext gl = w ? SDL_GL_CreateContext(w) : nullptr;
  if (!gl) return vxr_bench::could_not_measure(std::string("no OpenGL 3.0 window: ") + SDL_GetError());
  SDL_GL_SetSwapInterval(0);
  std::printf("OpenGL: %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(w, gl);
  ImGui_ImplOpenGL3_Init("#version 130");

  ImVec4 clear(0, 0, 0, 1);
  // The frame's draw data, as the launcher makes it.
  const auto build = [](auto&& draw) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) ImGui_ImplSDL2_ProcessEvent(&e);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    vxl::drop_clipped_triangles(ImGui::GetDrawData());
  };
  const auto clear_screen = [&] {
    glViewport(0, 0, 1000, 840);
    glClearColor(clear.x, clear.y, clear.z, clear.w);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  const auto frame = [&](auto&& draw) {
    build(draw);
    clear_screen();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(w);
    glFinish();
  };
  // Baseline: the toolkit's default font and nothing drawn.
  const FrameTimes bare = time_frames(200, [&] { frame([] {}); });

  vxl::build_ui_fonts(1.0f);
  vxl::upload_font_texture();
  vxl::LauncherApp app;  // no project root: the empty window with its notice
  app.pictures.textures = vxl::make_gl_texture_factory();  // as the launcher's window has
  vxl::apply_launcher_visuals(ImGui::GetStyle());
  vxl::apply_launcher_spacing(ImGui::GetStyle());
  clear = vxl::clear_colour();
  vxl::WindowInfo info;
  info.maximized = false;
  info.inner_size = std::pair{1000.0f, 840.0f};
  info.outer_pos = std::pair{0.0f, 0.0f};
  app.setup.settings.ui_scale = 100;
  app.setup.settings_saved = app.setup.settings;
  const FrameTimes empty = time_frames(200, [&] { frame([&] { vxl::update(app, info, vxl::draw_window); }); });

  // The whole main page: a project, a found and built game, the normal view
  // with its cards, a few log lines.
  vxl::LauncherApp page;
  page.pictures.textures = vxl::make_gl_texture_factory();
  vxl_test::show_built_main_page(page, dir);
  for (int i = 0; i < 40; ++i) page.log.push_back(i % 3 ? "plain line " + std::to_string(i) : "> sh build_zig.sh");
  page.log_visible = true;
  const auto draw_page = [&] { vxl::update(page, info, vxl::draw_window); };
  const FrameTimes full = time_frames(300, [&] { frame(draw_page); });
  // The same without handing the frame to OpenGL: what the page costs the
  // processor, apart from the software rasteriser.
  const FrameTimes cpu = time_frames(300, [&] { build(draw_page); });
  std::size_t vertices = 0, commands = 0, triangles = 0;
  for (int i = 0; i < ImGui::GetDrawData()->CmdListsCount; ++i) {
    vertices += std::size_t(ImGui::GetDrawData()->CmdLists[i]->VtxBuffer.Size);
    commands += std::size_t(ImGui::GetDrawData()->CmdLists[i]->CmdBuffer.Size);
    triangles += std::size_t(ImGui::GetDrawData()->CmdLists[i]->IdxBuffer.Size) / 3;
  }
  // Where a frame's time goes, each stage waited for: handing the frame to
  // OpenGL (the software renderer sets up and bins every triangle on this
  // thread), rasterising (its worker threads), and showing the picture.
  std::vector<double> hand, raster, show;
  for (int i = 0; i < 300; ++i) {
    build(draw_page);
    clear_screen();
    const auto t0 = clock_type::now();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    const auto t1 = clock_type::now();
    glFinish();
    const auto t2 = clock_type::now();
    SDL_GL_SwapWindow(w);
    glFinish();
    const auto t3 = clock_type::now();
    hand.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    raster.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    show.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };

  // Processor time while the header animates, frames paced as the launcher
  // paces them. Each backdrop shows for 7 s, the next fading in over its
  // last 1.5 s: the page with pictures is watched for whole cycles.
  const auto paced_frame = [&](auto&& draw) {
    build(draw);
    clear_screen();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(w);
  };
  const auto animated_page = [&](vxl::LauncherApp& p, const fs::path& folder, bool pictures) {
    p.pictures.textures = vxl::make_gl_texture_factory();
    vxl_test::show_built_main_page(p, folder);
    if (pictures) vxl_test::add_header_pictures(p, folder);
    p.last_input_time = ImGui::GetTime();  // input just now: the header animates for a minute
  };
  // As the launcher shows a frame: with a software renderer, drawing again
  // only what changed.
  const auto presented_frame = [&](vxl::FramePresenter& presenter, vxl::LauncherApp& p) {
    const std::uint64_t changes = vxl::texture_changes(p.pictures.textures.get());
    build([&] { vxl::update(p, info, vxl::draw_window); });
    presenter.draw(ImGui::GetDrawData(), clear, vxl::texture_changes(p.pictures.textures.get()) != changes);
    presenter.show(w);
  };
  const CpuUse bare_cpu = paced_cpu(3.0, xvfb, [&] { paced_frame([] {}); });
  vxl::LauncherApp plain, pictured;
  animated_page(plain, dir / "plain", false);
  animated_page(pictured, dir / "pictured", true);
  vxl::FramePresenter plain_presenter(vxl::draw_in_place_here()), pictured_presenter(vxl::draw_in_place_here());
  const CpuUse plain_whole =
      paced_cpu(3.0, xvfb, [&] { paced_frame([&] { vxl::update(plain, info, vxl::draw_window); }); });
  const CpuUse plain_cpu = paced_cpu(3.0, xvfb, [&] { presented_frame(plain_presenter, plain); });
  const float clock0 = pictured.pictures.header_clock;
  const CpuUse pictured_whole =
      paced_cpu(7.0, xvfb, [&] { paced_frame([&] { vxl::update(pictured, info, vxl::draw_window); }); });
  const CpuUse pictured_cpu = paced_cpu(7.0, xvfb, [&] { presented_frame(pictured_presenter, pictured); });
  const bool pictured_animated =
      pictured.pictures.header_clock > clock0 + 12.0f && pictured.pictures.art.backdrop_textures.size() == 7;

  vxl::release_window_textures(app.pictures, app.f12);
  vxl::release_window_textures(page.pictures, page.f12);
  vxl::release_window_textures(plain.pictures, plain.f12);
  vxl::release_window_textures(pictured.pictures, pictured.f12);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(w);
  SDL_Quit();

  // ---- The real program: repaint rate while animating, then idle ----
  // A copy outside the project tree, so no background check runs. The test
  // build writes a trace per frame, which counts the frames.
  const fs::path program = dir / "VexwoldLauncher";
  fs::copy_file(VXL_LAUNCHER_PROGRAM, program);
  ::setenv("CORVANE_DATA", (dir / "data").c_str(), 1);
  ::setenv("VXL_UI_TRACE", (dir / "trace.txt").c_str(), 1);
  ::unsetenv("VXR_ROOT");
  pid_t launcher = -1;
  if (!frames_only) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&launcher, argv[0], &fa, nullptr, argv, environ) != 0) launcher = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  double idle_percent = -1, xvfb_percent = -1, animate_interval_ms = -1, animate_percent = -1;
  if (launcher > 0 && !frames_only) {
    const auto started = clock_type::now();
    const auto deadline = started + 60s;
    while (!fs::exists(dir / "data" / "launcher.ini") && clock_type::now() < deadline) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(2s);  // settle frames after start
    // The header animates during the first minute: one frame per 40 ms.
    const std::uint64_t f0 = trace_frame(dir / "trace.txt");
    const double ac0 = cpu_seconds(launcher);
    const auto a0 = clock_type::now();
    std::this_thread::sleep_for(10s);
    const std::uint64_t f1 = trace_frame(dir / "trace.txt");
    const double animate_wall = std::chrono::duration<double>(clock_type::now() - a0).count();
    animate_percent = 100.0 * (cpu_seconds(launcher) - ac0) / animate_wall;
    animate_interval_ms = 1000.0 * animate_wall / double(std::max<std::uint64_t>(1, f1 - f0));
    // A minute without input stops it; then the window only waits.
    std::this_thread::sleep_until(started + 64s);
    const double c0 = cpu_seconds(launcher), x0 = cpu_seconds(xvfb);
    const auto t0 = clock_type::now();
    std::this_thread::sleep_for(10s);
    const double wall = std::chrono::duration<double>(clock_type::now() - t0).count();
    idle_percent = 100.0 * (cpu_seconds(launcher) - c0) / wall;
    xvfb_percent = 100.0 * (cpu_seconds(xvfb) - x0) / wall;
    kill(launcher, SIGTERM);
    waitpid(launcher, nullptr, 0);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);

  std::printf("bare toolkit frame: median %.3f ms, p95 %.3f ms\n", bare.median, bare.p95);
  std::printf("window without a project: median %.3f ms, p95 %.3f ms (%.2f x bare)\n", empty.median, empty.p95,
              empty.median / bare.median);
  std::printf(
      "full main page at 1000x840: median %.3f ms, p95 %.3f ms (%.2f x bare, %.2f x the window without a "
      "project)\n",
      full.median, full.p95, full.median / bare.median, full.median / empty.median);
  std::printf("  of which building the frame (no OpenGL): median %.3f ms, p95 %.3f ms; %zu vertices, %zu triangles, %zu "
              "draw commands\n",
              cpu.median, cpu.p95, vertices, triangles, commands);
  std::printf("  stages, medians: handing to OpenGL %.3f ms, rasterising %.3f ms, showing %.3f ms\n", median(hand),
              median(raster), median(show));
  std::printf("processor while the header animates, frames paced as the launcher's (this process, all threads; X "
              "server apart):\n");
  std::printf("  bare toolkit frames: %.1f%% of one core (X server %.1f%%), a frame every %.1f ms\n", bare_cpu.percent,
              bare_cpu.xvfb_percent, bare_cpu.interval_ms);
  std::printf("  main page at 1000x840 without pictures: %.1f%% (X server %.1f%%; %.2f x bare); drawn whole each frame "
              "%.1f%%\n",
              plain_cpu.percent, plain_cpu.xvfb_percent, plain_cpu.percent / bare_cpu.percent, plain_whole.percent);
  std::printf(
      "  main page at 1000x840 with the seven backdrops: %.1f%% of one core (X server %.1f%%; %.2f x bare)\n",
      pictured_cpu.percent, pictured_cpu.xvfb_percent, pictured_cpu.percent / bare_cpu.percent);
  std::printf("    the same drawn whole each frame: %.1f%% (X server %.1f%%; %.2f x bare)\n", pictured_whole.percent,
              pictured_whole.xvfb_percent, pictured_whole.percent / bare_cpu.percent);
  if (frames_only) {
    std::printf("(--frames-only: the launcher program was not watched)\n");
  } else if (launcher > 0) {
    std::printf(
        "while the header animates: one frame every %.1f ms (asked: 40 ms); the program (no project, no "
        "pictures) %.1f%% of one core\n",
        animate_interval_ms, animate_percent);
    std::printf("idle launcher over 10 s: %.2f%% of one core (X server %.2f%%)\n", idle_percent,
                xvfb_percent);
  }

  vxr_bench::report(vxr_bench::Figure("window without a project, median frame", empty.median, "ms")
                        .against(empty.median / bare.median, "bare frame"));
  vxr_bench::report(vxr_bench::Figure("main page frame at 1000x840, median", full.median, "ms")
                        .against(full.median / bare.median, "bare frame")
                        .at_most(4.0));
  // The figures below mean nothing unless the header really animated.
  if (!pictured_animated)
    return vxr_bench::could_not_measure("the header did not animate with its seven backdrops");
  vxr_bench::report(
      vxr_bench::Figure("processor, page animating with seven backdrops", pictured_cpu.percent, "%")
          .against(pictured_cpu.percent / bare_cpu.percent, "bare frames")
          .at_most(25.0));
  if (frames_only) return 0;
  if (launcher <= 0) return vxr_bench::could_not_measure("the launcher program did not start");
  vxr_bench::report(
      vxr_bench::Figure("repaints while the header animates", 1000.0 / animate_interval_ms, "/s")
          .against(40.0 / animate_interval_ms, "asked 25/s")
          .at_most(1000.0 / 38.0));
  vxr_bench::report(vxr_bench::Figure("idle launcher over 10 s, processor", idle_percent, "%").at_most(1.0));
  return 0;
}
