// How the project's checkout stands against its repository, the build stamp
// written beside each engine build, and the launcher's self-update.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vxl {

// The last repository check, as the updates card shows it.
struct UpdateInfo {
  std::string version;     // VERSION in the project root, trimmed
  std::string branch;      // git rev-parse --abbrev-ref HEAD
  std::string short_hash;  // git rev-parse --short HEAD
  std::optional<std::string> fetch_error;
  std::uint32_t behind = 0;  // commits of origin/main not in HEAD
  bool is_git = false;
  bool launcher_changed = false;
  bool engine_changed = false;
  bool local_edits = false;
  bool launcher_outdated = false;
  bool game_outdated = false;

  bool operator==(const UpdateInfo&) const = default;
};

// What the updates card asked for in one frame.
enum class UpdateAction : std::uint32_t {
  None = 0,
  Check = 1,
  Update = 2,
  RebuildLauncher = 3,
  RestartLauncher = 4,
  RebuildGame = 5,
};

// Output of a command that may fail: `ok` with the trimmed output, or the
// error text.
struct GitResult {
  bool ok = false;
  std::string text;
};

// Runs git with an argument list in `folder`, never prompting, stdin from
// /dev/null. Success: stdout trimmed. Failure: stderr's first line trimmed,
// "git" when stderr is empty, or the start error.
GitResult git_output(const std::filesystem::path& folder, const std::vector<std::string>& args);

// VERSION in the root, trimmed, when readable (even empty); else
// `git describe --tags --always`; else empty.
std::string project_version(const std::filesystem::path& root);

// commit.txt (git rev-parse HEAD) and version.txt (project_version) in the
// build folder; each only when its value is known; write errors ignored.
void write_build_stamp(const std::filesystem::path& root, const std::filesystem::path& build_dir);

// The two path lists the upstream changes are tested against.
const std::vector<std::string>& launcher_paths();
const std::vector<std::string>& engine_paths();

// True when one line of a git file list equals a path or lies below it.
bool touches_paths(std::string_view list, const std::vector<std::string>& paths);

// True for exactly 40 hexadecimal digits: the only commit text handed to git
// from a file or the build, so it can never be read as an option.
bool is_commit_id(std::string_view text);

// git diff --name-only <commit> HEAD -- <paths>: true when anything changed.
// A commit that is not a 40-digit id is an error.
GitResult changed_files(const std::filesystem::path& root, std::string_view commit,
                        const std::vector<std::string>& paths, bool* changed);

// The commit the running launcher was built from (40 hex digits), empty when
// it was built outside a checkout (and in programs other than the launcher).
std::string_view launcher_build_commit();

// Blocking repository check. `own_commit` is the launcher's build commit
// (the first overload uses launcher_build_commit()).
UpdateInfo check_repository(const std::filesystem::path& root, const std::filesystem::path& build_dir,
                            bool fetch);
UpdateInfo check_repository(const std::filesystem::path& root, const std::filesystem::path& build_dir,
                            bool fetch, std::string_view own_commit);

// ---- Self-update ----

// The launcher's release build output: launcher/build/release/VexwoldLauncher.
std::filesystem::path release_launcher_path(const std::filesystem::path& root);

// The launcher's own release build command, run in `launcher`.
std::string launcher_release_build_command();

// The one step of the Launcher job (changes into `launcher` first).
std::vector<std::string> launcher_job_commands();


// `running` when it is the release build output of `root`: both canonical
// and equal. None otherwise.
std::optional<std::filesystem::path> built_launcher_path(const std::optional<std::filesystem::path>& root,
                                                         const std::optional<std::filesystem::path>& running);

// VexwoldLauncher.old beside a program.
std::filesystem::path old_launcher_path(const std::filesystem::path& program);

// Before a rebuild: deletes an old VexwoldLauncher.old, renames the program to
// it. Returns the new path, or the system's error in `error` (worded in the
// player's language by the line that shows it).
std::optional<std::filesystem::path> move_launcher_aside(const std::filesystem::path& program,
                                                         std::error_code* error);

// After a failed rebuild: removes whatever (partial) file stands at the
// program's path, then moves `old` back. True when the old program is back.
bool restore_old_launcher(const std::filesystem::path& old, const std::filesystem::path& program);

// At start-up: deletes VexwoldLauncher.old beside the running program, but
// only when the running program is not that file itself (a launcher started
// from .old after a failed rebuild must not delete itself).
void remove_old_launcher(const std::filesystem::path& running_program);

// Starts `program` with `cwd` as working folder, inheriting streams and
// environment, no arguments. False when it could not start.
bool start_detached(const std::filesystem::path& program, const std::filesystem::path& cwd);

}  // namespace vxl
