// Jobs: a fixed name and a list of shell commands run one after the other on
// a worker thread in the project root, their output streamed line by line
// into the log; the Stop action; and the progress shown while a job runs.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat.h"

namespace vxl {

// ---- Names -----------------------------------------------------------------

inline constexpr std::array<std::string_view, 8> kJobNames = {"build", "build-nogen", "update", "launcher",
                                                              "hd",    "hd-export",   "sdl",    "install"};

// The status bar's label of a running job, as a (French, English) pair for tr.
struct JobLabel {
  std::string_view fr;
  std::string_view en;
};
JobLabel job_label(std::string_view job_name);

// ---- Process-wide state ----------------------------------------------------

// The process id of the job command now running, 0 when none.
extern std::atomic<std::int32_t> running_child_pid;
// Set by Stop, cleared when a job starts.
extern std::atomic<bool> stop_requested;

// ---- Progress ----------------------------------------------------------------

// `job_progress` of the application record, present exactly while a job runs.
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


// ---- Running -----------------------------------------------------------------

// Where the runner's lines and result go: the window's channel, or a test.
struct JobSink {
  std::function<void(std::string)> log;
  std::function<void(bool)> done;
};

// The job thread's body: every command in order, the end line, then done.
void run_job_steps(const JobSink& sink, const std::vector<std::string>& commands,
                   const std::filesystem::path& root);
// Runs one command; true when it ran and exited with status 0.
bool run_logged(const JobSink& sink, const std::filesystem::path& root, const std::string& command);

// The environment added to every job command.
std::vector<std::pair<std::string, std::string>> job_environment();

// `sh -c <command>` in a process group of its own (so Stop ends everything it
// started), standard input from the null device, standard output piped and
// standard error on that same pipe. Used by the runner and by --prepare.
Command shell_command(const std::string& command);

// Ends a whole process group: `kill -TERM -- -<pid>`; result ignored.
void kill_process_group(std::int32_t pid);

// The Stop action: no further command runs, and the running command's whole
// process group is ended.
void request_stop();

}  // namespace vxl
