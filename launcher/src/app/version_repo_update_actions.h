// The self-update on the app record (GUI thread).
#pragma once

#include <filesystem>
#include <optional>

#include "version_repo.h"

namespace vxl {

struct LauncherApp;
struct SetupPart;
struct UpdatesPart;
class UiSender;

// The running program when it is the release build output of the project.
std::optional<std::filesystem::path> built_launcher_path(const SetupPart& setup, const UpdatesPart& updates);

// Starts the repository-check thread (one at a time, only with a root).
void spawn_update_check(UpdatesPart& updates, const SetupPart& setup, const UiSender& ui, bool fetch);

// Runs one step of the self-update the updates card asked for: the
// repository check, the pull, the launcher's rebuild or restart, the game's
// rebuild.
void run_update_step(LauncherApp& app, UpdateAction action);

}  // namespace vxl
