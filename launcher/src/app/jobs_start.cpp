// A job started from the window: the app record marked busy, the runner on a
// worker thread, its lines and its end posted to the GUI thread.
#include <thread>

#include "app.h"
#include "channel.h"
#include "jobs_start.h"

namespace vxl {

JobSink ui_job_sink(UiSender ui) {
  return {[ui](std::string line) { ui.post(msg::Log{std::move(line)}); },
          [ui](bool ok, bool stopped) { ui.post(msg::JobDone{ok, stopped}); }};
}

bool start_job(LauncherApp& app, JobKind kind, std::vector<std::string> commands) {
  if (!app.setup.project_root) return false;
  app.jobs.begin(kind, commands.size());
  app.log_visible = true;
  std::thread([control = app.jobs.control, sink = ui_job_sink(app.tx),
               commands = std::move(commands), root = *app.setup.project_root] {
    run_job_steps(*control, sink, commands, root);
  }).detach();
  return true;
}

}  // namespace vxl
