// A job started from the window: the app record marked busy, the runner on a
// worker thread, its lines and its end posted to the GUI thread.
#include <unistd.h>

#include <thread>

#include "main_app.h"
#include "main_channel.h"
#include "main_jobs_start.h"

namespace vxl {

JobSink ui_job_sink(UiSender ui, std::shared_ptr<const JobControl> control) {
  return {[ui](std::string line) { ui.post(msg::Log{std::move(line)}); },
          // The runner ends a job as stopped exactly when a stop was asked
          // for; each job has a control of its own.
          [ui, control = std::move(control)](bool ok) {
            ui.post(msg::JobDone{ok, !ok && control->stop_requested()});
          }};
}

void pump_child_output(const UiSender& ui, int fd) {
  for_each_output_line(fd, [&](std::string line) { ui.post(msg::Log{std::move(line)}); });
  ::close(fd);
}

void start_job(LauncherApp& app, JobKind kind, std::vector<std::string> commands) {
  if (!app.project_root) return;
  app.jobs.begin(kind, commands.size());
  app.log_visible = true;
  std::thread([control = app.jobs.control, sink = ui_job_sink(app.tx, app.jobs.control), commands = std::move(commands),
               root = *app.project_root] { run_job_steps(*control, sink, commands, root); })
      .detach();
}

}  // namespace vxl
