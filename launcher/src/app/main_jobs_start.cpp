// A job started from the window: the app record marked busy, the runner on a
// worker thread, its lines and its end posted to the GUI thread.
#include <unistd.h>

#include <thread>

#include "main_app.h"
#include "main_channel.h"
#include "main_jobs_start.h"

namespace vxl {

void stop_job(LauncherApp& app) {
  request_stop();
  app.open_after_job.reset();
}

JobSink ui_job_sink(UiSender ui) {
  return {[ui](std::string line) { ui.post(msg::Log{std::move(line)}); },
          // The runner ends a job as stopped exactly when a stop was asked
          // for, and only a new job clears the request.
          [ui](bool ok) { ui.post(msg::JobDone{ok, !ok && stop_requested}); }};
}

void pump_child_output(const UiSender& ui, int fd) {
  for_each_output_line(fd, [&](std::string line) { ui.post(msg::Log{std::move(line)}); });
  ::close(fd);
}

void start_job(LauncherApp& app, std::string_view name, std::vector<std::string> commands) {
  if (!app.setup.project_root) return;
  app.busy = BusyState::running(std::string(name));
  app.last_job_ok.reset();
  app.last_job_stopped = false;
  app.log_visible = true;
  stop_requested = false;
  app.job_progress = new_job_progress(commands.size());
  std::thread([sink = ui_job_sink(app.tx), commands = std::move(commands), root = *app.setup.project_root] {
    run_job_steps(sink, commands, root);
  }).detach();
}

}  // namespace vxl
