// The job runner: one worker thread per job, each command a shell in its own
// process group, output streamed to the log, Stop ending the whole group.
#include "main_jobs.h"

#include <unistd.h>

#include <mutex>
#include <thread>


namespace vxl {

std::atomic<std::int32_t> running_child_pid{0};
std::atomic<bool> stop_requested{false};

namespace {

// Held while `running_child_pid` is published or cleared and while Stop
// signals it: the job thread clears the pid before it reaps the child, so a
// pid (and its process group) is never signalled once it may be reused.
std::mutex& child_pid_mutex() {
  static auto* m = new std::mutex;  // never destroyed: detached threads may outlive main
  return *m;
}

}  // namespace

JobLabel job_label(std::string_view name) {
  if (name == "hd") return {"Création du pack HD…", "Creating the HD pack…"};
  if (name == "update") return {"Mise à jour…", "Updating…"};
  if (name == "launcher") return {"Compilation du launcher…", "Building the launcher…"};
  if (name == "hd-export") return {"Export des images…", "Exporting pictures…"};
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

void request_stop() {
  stop_requested = true;
  std::lock_guard lock(child_pid_mutex());
  if (const std::int32_t pid = running_child_pid.load(); pid != 0) kill_process_group(pid);
}

bool run_logged(const JobSink& sink, const std::filesystem::path& root, const std::string& command) {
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
  {
    std::lock_guard lock(child_pid_mutex());
    running_child_pid = child.pid();
    // A Stop that came after the runner's last look at the flag but before
    // the pid was published found nothing to signal: do it here.
    if (stop_requested) kill_process_group(child.pid());
  }
  const int fd = child.take_stdout();
  for_each_output_line(fd, [&](std::string line) { sink.log(std::move(line)); });
  ::close(fd);
  child.wait_ended();
  {
    std::lock_guard lock(child_pid_mutex());
    running_child_pid = 0;
  }
  const auto status = child.wait();
  return status && status->success();
}

void run_job_steps(const JobSink& sink, const std::vector<std::string>& commands,
                   const std::filesystem::path& root) {
  bool ok = true;
  for (const auto& command : commands) {
    if (stop_requested || !run_logged(sink, root, command)) {
      ok = false;
      break;
    }
  }
  const bool stopped = stop_requested;
  const char* end = stopped ? "== ARRÊTÉ / STOPPED ==" : ok ? "== OK ==" : "== ÉCHEC / FAILED ==";
  sink.log(end);
  sink.done(ok && !stopped);
}

}  // namespace vxl
