// The mods card's picture jobs: the HD pack (new, or added to), its repair
// and the picture export, and the card's line once one of them ended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jobs.h"
#include "mods_hdpack.h"
#include "mods_part.h"

namespace vxl {

struct LauncherApp;

// Starts one of the card's picture jobs: the line of the card's last action
// goes, and the job is kept until its end (`mods_job_line`) tells how it
// went. Nothing without a project root.
void start_mods_job(LauncherApp& app, ModsJob job, JobKind kind, std::vector<std::string> commands);

// Starts the Hd job: a new pack when `pack` is none, else these parts added
// to that pack. A new pack is made under a hidden name and its mod.ini
// written at the job's end (HdPackFinish). Does nothing without a game
// folder, a project root or any part.
void start_hd_pack(LauncherApp& app, const std::optional<std::filesystem::path>& pack,
                   const std::vector<HdPart>& parts);

// The card's line once the job ended: done, with the folder it filled
// (green); failed, with the log to read, or stopped (red).
ResultLine mods_job_line(const ModsJob& job, bool ok, bool stopped);

// The end of the card's picture job, when it started the one that ended: a
// pack's last steps done (or its half made copy removed), then the card's
// line. A pack that cannot be put in place counts as failed, the reason in
// the log.
void end_mods_job(LauncherApp& app, bool ok, bool stopped);

}  // namespace vxl
