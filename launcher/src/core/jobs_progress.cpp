// The running job's progress as text and fill: steps, pictures done and the
// time left.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "i18n.h"
#include "jobs.h"

namespace vxl {

// Hours take two-digit minutes, so 65 gives "1 h 05" and 60 gives "1 h 00".
std::string minutes_text(std::uint64_t minutes) {
  if (minutes == 0) return {};
  if (minutes > 59) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llu h %02llu", static_cast<unsigned long long>(minutes / 60),
                  static_cast<unsigned long long>(minutes % 60));
    return buf;
  }
  return std::to_string(minutes) + " min";
}

ProgressView progress_view(const JobProgress& p, double elapsed_seconds, std::uint8_t lang) {
  std::string prefix;
  // The step prefix appears only for jobs of two or more commands; before the first "> " line,
  // step 0 shows as 1.
  if (p.steps >= 2) {
    prefix = tr(lang, "étape", "step") + " " + std::to_string(std::max<std::uint64_t>(p.step, 1)) + "/" +
             std::to_string(p.steps) + " · ";
  }
  if (p.total == 0) return {prefix + tr(lang, "préparation…", "preparing…"), std::nullopt};
  // Done is clamped to the total, so neither the text nor the fill passes it.
  const std::uint64_t d = std::min(p.done, p.total);
  std::string text = prefix + std::to_string(d) + " / " + std::to_string(p.total);
  // The estimate appears only after three pictures and before the last one. It is the remaining
  // count times the average seconds per picture: 10 of 40 done in 300 s gives 30 × 30 s, which is
  // 15 min.
  if (d > 2 && d < p.total) {
    // A non-finite or non-positive elapsed time counts as zero, which yields "under a minute".
    const double elapsed = std::isfinite(elapsed_seconds) && elapsed_seconds > 0 ? elapsed_seconds : 0.0;
    const double left = static_cast<double>(p.total - d) * (elapsed / static_cast<double>(d)) / 60.0;
    // A rounded value of 0 minutes (for example 0.4) takes the "under a minute" branch.
    const long long rounded = std::llround(left);
    const std::uint64_t minutes = rounded > 0 ? static_cast<std::uint64_t>(rounded) : 0;
    if (minutes != 0)
      text += subst(tr(lang, " · encore ≈ {d}", " · ≈ {d} left"), "{d}", minutes_text(minutes));
    else
      text += tr(lang, " · moins d'une minute", " · under a minute");
  }
  const float fraction = std::min(1.0f, static_cast<float>(static_cast<double>(d) / static_cast<double>(p.total)));
  return {text, fraction};
}

std::optional<ProgressView> running_progress_view(const JobsState& jobs, std::uint8_t lang) {
  if (!jobs.progress) return std::nullopt;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - jobs.progress->step_started).count();
  return progress_view(*jobs.progress, elapsed, lang);
}

}  // namespace vxl
