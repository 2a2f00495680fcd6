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

// Carries out one action of the updates card.
void carry_out_update_action(LauncherApp& app, UpdateAction action);

}  // namespace vxl
