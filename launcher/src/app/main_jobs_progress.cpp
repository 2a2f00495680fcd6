// The running job's progress bar in the window.
#include <imgui.h>

#include "main_card_widgets.h"
#include "main_jobs.h"
#include "main_jobs_start.h"

namespace vxl {

void job_progress(const JobsState& jobs, std::uint8_t lang, float width) {
  if (!jobs.progress) return;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - jobs.progress->step_started).count();
  progress_line(progress_view(*jobs.progress, elapsed, lang), width);
}

}  // namespace vxl
