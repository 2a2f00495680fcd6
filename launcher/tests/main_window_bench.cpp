// Speed of the launcher's window under a private Xvfb with software OpenGL:
// the time of one frame of the empty window against a bare frame of the same
// toolkit, and the processor an idle launcher uses over 10 seconds.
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
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main_update.h"
#include "main_window.h"

extern char** environ;
namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Starts Xvfb with -displayfd pointing at the write end of a pipe; Xvfb prints its chosen display
// number and a newline there, which is read byte by byte and turned into ":N". Returns -1 when
// nothing arrives.
pid_t start_xvfb(std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string fd = std::to_string(fds[1]);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  // The child gets only the write end; its copy of the read end is closed.
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                        "-nolisten", "tcp", nullptr};
  pid_t pid = -1;
  // On a failed spawn pid stays -1, and the read below sees end of file at once because no writer
  // is left.
  if (posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write end must be closed before reading, or a server that exits without printing
  // would leave the read blocked forever.
  close(fds[1]);
  std::string number;
  char ch;
  while (read(fds[0], &ch, 1) == 1 && ch != '\n') number.push_back(ch);
  close(fds[0]);
  display = ":" + number;
  return number.empty() ? -1 : pid;
}

// Processor time of a process, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may itself hold spaces or ')', so fields are counted from the
  // last ')'. The +2 skips ") " to field 3, the state. A missing file gives empty text and 0
  // seconds.
  const auto close_paren = text.rfind(')');
  if (close_paren == std::string::npos) return 0;
  std::istringstream rest(text.substr(close_paren + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    // Fields 14 and 15 are user and system time in clock ticks; at 100 ticks per second, 150 + 100
    // ticks give 2.5 s.
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Milliseconds per frame, over `frames` frames of `body`.
template <typename F>
double time_frames(int frames, F&& body) {
  // Five untimed frames come first, so one-time setup work stays out of the average.
  for (int i = 0; i < 5; ++i) body();  // warm up
  const auto t0 = clock_type::now();
  for (int i = 0; i < frames; ++i) body();
  // For example, 200 frames in 1600 ms give 8 ms per frame.
  return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count() / frames;
}

}  // namespace

int main() {
  std::string display;
  const pid_t xvfb = start_xvfb(display);
  if (xvfb < 0) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  char tmpl[] = "/tmp/vxl_window_bench_XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "frames");
  // The frames measured here write their own launcher.ini; the program
  // measured later gets a folder of its own.
  ::setenv("CORVANE_DATA", (dir / "frames").c_str(), 1);

  // ---- One frame, in this process ----
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 1000, 840, SDL_WINDOW_OPENGL);
  SDL_GLContext gl = SDL_GL_CreateContext(w);
  // A swap interval of 0 keeps frames from waiting for the display's refresh.
  SDL_GL_SetSwapInterval(0);
  ImGui::CreateContext();
  // With no ini file name the toolkit reads and writes no layout file.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(w, gl);
  ImGui_ImplOpenGL3_Init("#version 130");

  // Captured by reference, so setting it from clear_colour later changes the colour of the
  // launcher's frames only.
  ImVec4 clear(0, 0, 0, 1);
  const auto frame = [&](auto&& draw) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) ImGui_ImplSDL2_ProcessEvent(&e);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    glViewport(0, 0, 1000, 840);
    glClearColor(clear.x, clear.y, clear.z, clear.w);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(w);
    // Waits until the software renderer has finished, so each timed frame includes its drawing and
    // not just its queuing.
    glFinish();
  };
  // Baseline: the toolkit's default font and nothing drawn.
  const double bare_ms = time_frames(200, [&] { frame([] {}); });

  // The new fonts change the atlas after the backend built its texture, so the texture is
  // destroyed and rebuilt from it.
  vxl::build_ui_fonts(1.0f);
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  vxl::LauncherApp app;  // no project root: the empty window with its notice
  vxl::apply_launcher_visuals(ImGui::GetStyle());
  vxl::apply_launcher_spacing(ImGui::GetStyle());
  clear = vxl::clear_colour();
  vxl::WindowInfo info;
  info.maximized = false;
  info.inner_size = std::pair{1000.0f, 840.0f};
  info.outer_pos = std::pair{0.0f, 0.0f};
  app.settings.ui_scale = 100;
  app.settings_saved = app.settings;
  const double launcher_ms = time_frames(200, [&] { frame([&] { vxl::update(app, info, vxl::draw_window); }); });

  // Everything is torn down in the reverse order of creation before the real program opens its own
  // window on the same display.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(w);
  SDL_Quit();

  // ---- Idle processor use of the real program ----
  // A copy outside the project tree, so no background check runs.
  const fs::path program = dir / "VexwoldLauncher";
  fs::copy_file(VXL_LAUNCHER_PROGRAM, program);
  ::setenv("CORVANE_DATA", (dir / "data").c_str(), 1);
  pid_t launcher = -1;
  {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // The child starts with the temporary folder as its working directory.
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&launcher, argv[0], &fa, nullptr, argv, environ) != 0) launcher = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  // Both stay -1 when the launcher did not start, and -1 fails the exit check below.
  double idle_percent = -1, xvfb_percent = -1;
  if (launcher > 0) {
    const auto deadline = clock_type::now() + 60s;
    while (!fs::exists(dir / "data" / "launcher.ini") && clock_type::now() < deadline) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(2s);  // settle frames after start
    const double c0 = cpu_seconds(launcher), x0 = cpu_seconds(xvfb);
    const auto t0 = clock_type::now();
    std::this_thread::sleep_for(10s);
    const double wall = std::chrono::duration<double>(clock_type::now() - t0).count();
    // Processor seconds over wall seconds: 0.15 s over 10 s gives 1.5% of one core.
    idle_percent = 100.0 * (cpu_seconds(launcher) - c0) / wall;
    xvfb_percent = 100.0 * (cpu_seconds(xvfb) - x0) / wall;
    kill(launcher, SIGTERM);
    // Reaps the child so it leaves no zombie.
    waitpid(launcher, nullptr, 0);
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing.
  fs::remove_all(dir, ec);

  std::printf("empty launcher frame: %.3f ms (bare toolkit frame %.3f ms, ratio %.2f; budget 8 ms, %.2f of it)\n",
              launcher_ms, bare_ms, launcher_ms / bare_ms, launcher_ms / 8.0);
  std::printf("idle launcher over 10 s: %.2f%% of one core (X server %.2f%%; budget 2%%, %.2f of it)\n", idle_percent,
              xvfb_percent, idle_percent / 2.0);
  // The run passes only with a launcher frame of at most 8 ms and a measured idle use below 2%.
  return (launcher_ms <= 8.0 && idle_percent >= 0 && idle_percent < 2.0) ? 0 : 1;
}
