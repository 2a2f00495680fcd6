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

// Writes the pack's mod.ini and starts the Hd job: a new pack when `pack`
// is none, else these parts added to that pack. Does nothing without a game
// folder, a project root or any part.
void start_hd_pack(LauncherApp& app, const std::optional<std::filesystem::path>& pack,
                   const std::vector<HdPart>& parts);

// The card's line once the job ended: done, with the folder it filled
// (green); failed, with the log to read, or stopped (red).
ResultLine mods_job_line(const ModsJob& job, bool ok, bool stopped);

}  // namespace vxl
