// Jobs: a kind and a list of shell commands run one after the other on a
// worker thread in the project root, their output streamed line by line into
// the log; the Stop action; and the progress shown while a job runs.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat_process.h"

namespace vxl {

// ---- Kinds -----------------------------------------------------------------

// What a job does; the status bar's label and the work done at its end
// depend on it.
enum class JobKind : std::uint8_t { Build, BuildNogen, Update, Launcher, Hd, HdExport, Sdl, Install };

inline constexpr std::array<JobKind, 8> kJobKinds = {JobKind::Build, JobKind::BuildNogen, JobKind::Update,
                                                     JobKind::Launcher, JobKind::Hd, JobKind::HdExport,
                                                     JobKind::Sdl, JobKind::Install};

// The two builds of the game ("build", "build-nogen"), apart from the
// window's other jobs.
bool is_build_job(JobKind kind);

// The job's short name ("build", "build-nogen", "update", "launcher", "hd",
// "hd-export", "sdl", "install"), for messages.
std::string_view job_name(JobKind kind);

// The status bar's label of a running job, as a (French, English) pair for tr.
struct JobLabel {
  std::string_view fr;
  std::string_view en;
};
JobLabel job_label(JobKind kind);

// Idle, a requirements check running, or a job of some kind running.
struct BusyState {
  enum class Kind : std::uint8_t { Idle, Checking, Job };
  Kind kind = Kind::Idle;
  JobKind running_job = JobKind::Build;  // meaningful when kind is Job

  static BusyState idle() { return {}; }
  static BusyState checking() { return {Kind::Checking}; }
  static BusyState running(JobKind job) { return {Kind::Job, job}; }
  bool is_idle() const { return kind == Kind::Idle; }
  bool is_checking() const { return kind == Kind::Checking; }
  bool is_job() const { return kind == Kind::Job; }
  // The running job's kind, none when no job runs.
  std::optional<JobKind> job() const { return is_job() ? std::optional<JobKind>(running_job) : std::nullopt; }
  bool operator==(const BusyState&) const = default;
};

// ---- Control -----------------------------------------------------------------

// One job's Stop flag and the process id of its running command, shared by
// the window and the job's worker thread (which may outlive the window).
class JobControl {
 public:
  // The Stop action: no further command runs, and the running command's
  // whole process group is ended.
  void stop();
  bool stop_requested() const { return stop_; }
  // The process id of the command now running, 0 when none.
  std::int32_t running_pid() const;

  // The runner's side: publishes the command just started (ending it at once
  // when a Stop came first), and forgets it before it is reaped.
  void publish(std::int32_t pid);
  void clear();

 private:
  // Held while the pid is published or cleared and while Stop signals it:
  // the pid is cleared before the child is reaped, so a pid (and its
  // process group) is never signalled once it may be reused.
  mutable std::mutex mutex_;
  std::int32_t pid_ = 0;
  std::atomic<bool> stop_{false};
};

// ---- Progress ----------------------------------------------------------------

// The progress of the running job, present exactly while a job runs.
struct JobProgress {
  std::optional<std::filesystem::path> watch_dir;  // folder whose new PNG files count as done
  // Files modified at or after this wall-clock time count as done.
  std::chrono::system_clock::time_point step_started_wall;
  std::chrono::steady_clock::time_point step_started;  // the estimate measures from it
  std::optional<std::chrono::steady_clock::time_point> last_scan;
  std::uint64_t step = 0;   // commands begun ("> " lines seen)
  std::uint64_t steps = 0;  // commands in the job
  std::uint64_t total = 0;  // pictures announced for this step, 0 = unknown
  std::uint64_t done = 0;   // pictures done in this step
};

// A new progress record for a job of `steps` commands, started now.
JobProgress new_job_progress(std::uint64_t steps);

// The progress bar's text and fill; `fraction` is none while the total is
// unknown (the text then says "preparing"). `elapsed_seconds` is the time
// since `step_started`.
struct ProgressView {
  std::string text;
  std::optional<float> fraction;
};
ProgressView progress_view(const JobProgress& p, double elapsed_seconds, std::uint8_t lang);

// The time-left text: "6 min", "1 h 05"; empty when the estimate is under a
// minute (the caller then says so).
std::string minutes_text(std::uint64_t minutes);

// ---- The window's jobs -------------------------------------------------------

// How a job ended: well, or not, and then whether by the player's Stop.
struct JobEnd {
  bool ok = false;
  bool stopped = false;
  bool operator==(const JobEnd&) const = default;
};

// The job part of the application record: what runs, its progress, how the
// last job ended, the folder to open after it, and the running job's control.
struct JobsState {
  BusyState busy;
  std::optional<JobProgress> progress;  // present exactly while a job runs
  std::optional<bool> last_ok;
  bool last_stopped = false;  // the last job ended by Stop
  // How the last build of the game ended, whatever ran since: step 3 shows
  // the build's own outcome, not a picture export's.
  std::optional<JobEnd> last_build;
  std::optional<std::filesystem::path> open_after_job;
  // Each job gets a control of its own, so a late Stop of one never reaches
  // the next.
  std::shared_ptr<JobControl> control = std::make_shared<JobControl>();

  // A job of `steps` commands starts: marked running with a fresh control,
  // the last job's outcome forgotten (and the last build's, for a build).
  void begin(JobKind kind, std::uint64_t steps);
  // The window's Stop: the job's, and no folder opens afterwards.
  void stop();
  // Records the job's end and goes idle; the kind that ran, none when no
  // job did.
  std::optional<JobKind> end(bool ok, bool stopped);
};

// The running job's progress bar as it reads now; none when no job runs.
std::optional<ProgressView> running_progress_view(const JobsState& jobs, std::uint8_t lang);

// ---- Running -----------------------------------------------------------------

// Where the runner's lines and result go: the window's channel, or a test.
struct JobSink {
  std::function<void(std::string)> log;
  // Whether the job succeeded, and whether a Stop ended it: the runner's
  // own reading, the same one its end line was written from.
  std::function<void(bool ok, bool stopped)> done;
};

// The job thread's body: every command in order (none after a Stop), the end
// line, then done.
void run_job_steps(JobControl& control, const JobSink& sink, const std::vector<std::string>& commands,
                   const std::filesystem::path& root);
// Runs one command under `control`; true when it ran and exited with status 0.
bool run_logged(JobControl& control, const JobSink& sink, const std::filesystem::path& root,
                const std::string& command);

// The environment added to every job command.
std::vector<std::pair<std::string, std::string>> job_environment();

// `sh -c <command>` in a process group of its own (so Stop ends everything it
// started) that ends with the launcher however it ends (end_with_launcher),
// standard input from the null device, standard output piped and standard
// error on that same pipe. Used by the runner and by --prepare.
Command shell_command(const std::string& command);

// Ends a whole process group: `kill -TERM -- -<pid>`; result ignored.
void kill_process_group(std::int32_t pid);

}  // namespace vxl
