// The job runner: one worker thread per job, each command a shell in its own
// process group, output streamed to the log, Stop ending the whole group.
#include "jobs.h"

#include <unistd.h>

namespace vxl {

std::string_view job_name(JobKind kind) {
  switch (kind) {
    case JobKind::Build: return "build";
    case JobKind::BuildNogen: return "build-nogen";
    case JobKind::Update: return "update";
    case JobKind::Launcher: return "launcher";
    case JobKind::Hd: return "hd";
    case JobKind::HdExport: return "hd-export";
    case JobKind::Sdl: return "sdl";
    case JobKind::Install: return "install";
  }
  return {};
}

bool is_build_job(JobKind kind) { return kind == JobKind::Build || kind == JobKind::BuildNogen; }

JobLabel job_label(JobKind kind) {
  switch (kind) {
    case JobKind::Hd: return {"Création du pack HD…", "Creating the HD pack…"};
    case JobKind::Update: return {"Mise à jour…", "Updating…"};
    case JobKind::Launcher: return {"Compilation du launcher…", "Building the launcher…"};
    case JobKind::HdExport: return {"Export des images…", "Exporting pictures…"};
    case JobKind::Build:
    case JobKind::BuildNogen:
    case JobKind::Sdl:
    case JobKind::Install: break;
  }
  return {"Compilation en cours…", "Working…"};
}

std::vector<std::pair<std::string, std::string>> job_environment() {
  return {{"VSLANG", "1033"}, {"PYTHONUTF8", "1"}, {"PYTHONIOENCODING", "utf-8"}, {"GIT_TERMINAL_PROMPT", "0"}};
}

Command shell_command(const std::string& command) {
  Command c;
  c.program = "sh";
  c.args = {"-c", command};
  c.in = Stdio::Null;
  c.out = Stdio::Pipe;
  // The shell's own standard error is the output pipe, so every command of
  // a list reports its errors (an appended "2>&1" would only cover the last
  // one, and a trailing comment would swallow it).
  c.err = Stdio::SameAsStdout;
  c.new_process_group = true;
  // The launcher waits for this work: killed, it takes the work with it.
  c.end_with_launcher = true;
  return c;
}

void kill_process_group(std::int32_t pid) {
  Command c;
  c.program = "kill";
  // The negative pid names the whole process group.
  c.args = {"-TERM", "--", std::to_string(-static_cast<std::int64_t>(pid))};
  c.in = c.out = c.err = Stdio::Null;
  auto r = spawn_process(c);
  if (auto* child = std::get_if<ChildProcess>(&r)) child->wait();
}

void JobControl::stop() {
  stop_ = true;
  std::lock_guard lock(mutex_);
  if (pid_ != 0) kill_process_group(pid_);
}

std::int32_t JobControl::running_pid() const {
  std::lock_guard lock(mutex_);
  return pid_;
}

void JobControl::publish(std::int32_t pid) {
  std::lock_guard lock(mutex_);
  pid_ = pid;
  // A Stop that came after the runner's last look at the flag but before
  // the pid was published found nothing to signal: do it here.
  if (stop_) kill_process_group(pid);
}

void JobControl::clear() {
  std::lock_guard lock(mutex_);
  pid_ = 0;
}

JobProgress new_job_progress(std::uint64_t steps) {
  JobProgress p;
  p.step_started_wall = std::chrono::system_clock::now();
  p.step_started = std::chrono::steady_clock::now();
  p.steps = steps;
  return p;
}

void JobsState::begin(JobKind kind, std::uint64_t steps) {
  busy = BusyState::running(kind);
  last_ok.reset();
  last_stopped = false;
  if (is_build_job(kind)) last_build.reset();
  control = std::make_shared<JobControl>();
  progress = new_job_progress(steps);
}

std::optional<JobKind> JobsState::end(bool ok, bool stopped) {
  const std::optional<JobKind> job = busy.job();
  progress.reset();
  last_ok = ok;
  last_stopped = stopped;
  if (job && is_build_job(*job)) last_build = JobEnd{ok, stopped};
  busy = BusyState::idle();
  return job;
}

void JobsState::stop() {
  control->stop();
  open_after_job.reset();
}

bool run_logged(JobControl& control, const JobSink& sink, const std::filesystem::path& root, const std::string& command) {
  sink.log("> " + command);
  Command c = shell_command(command);
  c.cwd = root;
  c.env = job_environment();
  auto started = spawn_process(c);
  if (auto* err = std::get_if<std::string>(&started)) {
    sink.log("!! " + *err);
    return false;
  }
  ChildProcess child = std::move(std::get<ChildProcess>(started));
  control.publish(child.pid());
  const int fd = child.take_stdout();
  for_each_output_line(fd, [&](std::string line) { sink.log(std::move(line)); });
  ::close(fd);
  child.wait_ended();
  control.clear();
  const auto status = child.wait();
  return status && status->success();
}

void run_job_steps(JobControl& control, const JobSink& sink, const std::vector<std::string>& commands,
                   const std::filesystem::path& root) {
  bool ok = true;
  for (const auto& command : commands) {
    if (control.stop_requested() || !run_logged(control, sink, root, command)) {
      ok = false;
      break;
    }
  }
  const bool stopped = control.stop_requested();
  const char* end = stopped ? "== ARRÊTÉ / STOPPED ==" : ok ? "== OK ==" : "== ÉCHEC / FAILED ==";
  sink.log(end);
  sink.done(ok && !stopped, stopped);
}

}  // namespace vxl
