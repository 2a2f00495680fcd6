#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app.h"
#include "loop.h"
#include "recomp_modes.h"

int main(int argc, char** argv) {
  // The windowless modes decide first; they end the process themselves.
  const vxl::CliOutcome outcome = vxl::cli_mode(argc, argv);
  if (outcome.kind == vxl::CliOutcome::Kind::Exit) return outcome.code;

  const vxl::LauncherSettings settings = vxl::load_settings();
  vxl::WindowOptions options = vxl::window_options(settings);
#ifdef VXL_UI_TRACE_FILE
  // Test build only: the controls of each frame, for tests that click the
  // real window.
  if (const char* trace = std::getenv("VXL_UI_TRACE"); trace && *trace) options.trace_file = trace;
#endif
  const auto error = vxl::run_window(options, [](std::function<void()> wake) { return vxl::create_app(std::move(wake)); });
  if (error) {
    std::fprintf(stderr, "Error: %s\n", error->c_str());
    return 1;
  }
  // Worker threads are not joined: end without running static destructors
  // they might still be using.
  std::fflush(nullptr);
  _exit(0);
}
