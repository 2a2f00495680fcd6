// Jobs on the app record: started from the window, their lines and end
// posted to the GUI thread (the status panel draws their progress bar).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jobs.h"

namespace vxl {

struct LauncherApp;
class UiSender;

// Starts the job on a detached thread, or drops it without a trace when the
// project root is unknown (false then). Does not look for a running job.
bool start_job(LauncherApp& app, JobKind kind, std::vector<std::string> commands);

// The runner's sink that posts to the window's channel.
JobSink ui_job_sink(UiSender ui);

}  // namespace vxl
