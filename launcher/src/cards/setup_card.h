// The set-up cards of the left column: step 1 the original game, step 2 the
// build requirements (with the installer of missing libraries), step 3 the
// build, and outside the set-up view a one-card summary of the three. The
// rules and texts are apart from the drawing so tables test them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "card_actions.h"
#include "card_widgets.h"
#include "jobs.h"
#include "version_requirements.h"

namespace vxl {

// ---- Rules -----------------------------------------------------------------

// The build route and whether the requirements are met come from the
// report's own rules (version_requirements.h).

// Idle, requirements met and a recognised
// version whose INTRO.EXE matches.
bool setup_can_build(bool busy, const RequirementsReport& r);
// The same, and the report found the generated sources of an earlier build.
bool setup_can_rebuild_only(bool busy, const RequirementsReport& r);

// ---- Texts -------------------------------------------------------------------

// A status line: dot, label, weak value.
struct StatusRow {
  bool ok = false;
  std::string label;
  std::string value;
  ValueKind kind = ValueKind::Path;  // how a value too long is shown
  bool operator==(const StatusRow&) const = default;
};

// The summary's three rows: original game, requirements, game built.
std::vector<StatusRow> summary_rows(const RequirementsReport& r, bool use_msvc, std::uint8_t lang);
// The "Jeu compilé" row, shared by the summary and step 3.
StatusRow built_row(const RequirementsReport& r, std::uint8_t lang);

// Step 1's status: the last report's row, with a spinner beside it while a
// check runs; the spinner alone until a report answers the text now in the
// box (`game_path`).
struct GameStatusView {
  std::optional<StatusRow> row;
  bool spinner = false;
  bool operator==(const GameStatusView&) const = default;
};
GameStatusView game_status(const RequirementsReport& r, std::string_view game_path, bool checking,
                           std::uint8_t lang);

// Step 2's grid: zig, translator, SDL2, OpenGL. Paths are shown relative
// to the project root when they lie under it.
std::vector<StatusRow> requirement_rows(const RequirementsReport& r, const std::optional<std::filesystem::path>& root,
                                        std::uint8_t lang);
// The translator's missing value: what to run, and where.
std::string translator_missing_text(std::uint8_t lang);
// The small note naming the route in use (empty without one).
std::string route_note(BuildRoute route, std::uint8_t lang);

// Step 3's version line.
struct VersionLine {
  enum class Kind : std::uint8_t { None, Known, Unknown, Mismatch };
  Kind kind = Kind::None;
  std::uint8_t version = 0;  // the flag's language index (Known)
  std::string text;          // the strong name, the warning, or "—"
  std::string hover;         // Unknown: "PELLAM.EXE : MD5 <digest>"
};
VersionLine version_line(const RequirementsReport& r, std::uint8_t lang);

// What step 3 shows under its buttons: the build's own outcome, a spinner
// while a build runs; the window's other jobs change nothing there.
enum class BuildOutcome : std::uint8_t { Nothing, Running, Done, Failed, Stopped };
BuildOutcome build_outcome(const BusyState& busy, const std::optional<JobEnd>& last_build);

// ---- Views ----------------------------------------------------------------

// What the set-up cards are drawn from, read at the start of the frame.
struct SetupCardInputs {
  std::uint8_t lang = 0;
  BusyState busy;  // a job or the check runs unless idle
  bool use_msvc = false;
  // setup_can_rebuild_only, worked out by the caller.
  bool rebuild_only_possible = false;
  std::optional<JobEnd> last_build;  // how the last build ended (JobsState)
  std::optional<std::filesystem::path> project_root;
  // A chooser's answer refused for not being text (SetupPart::refused_path).
  std::optional<std::string> refused_path;
  // The game card's two fields as the settings hold them.
  std::string game_path;
  std::string install_dir;
  // The report the column reads all frame long; the inputs only point at it.
  const RequirementsReport* report = nullptr;
};

struct SetupSummaryView {
  std::uint8_t lang = 0;
  std::vector<StatusRow> rows;
};
SetupSummaryView setup_summary_view(const SetupCardInputs& in);

struct SetupGameView {
  std::uint8_t lang = 0;
  GameStatusView status;
  std::optional<std::string> refusal;  // why the last pick changed nothing
  std::string game_path;
  std::string install_dir;
};
SetupGameView setup_game_view(const SetupCardInputs& in);

struct SetupRequirementsView {
  std::uint8_t lang = 0;
  bool busy = false;      // "Vérifier" and "Installer…" are dimmed
  bool checking = false;  // the spinner beside "Vérifier"
  std::vector<StatusRow> rows;  // none before the first report
  std::optional<std::string> install_command;
  bool no_picker_note = false;  // neither zenity nor kdialog
  bool archive_note = false;    // no complete tool chain: extract the whole zip
  std::string route_note;
};
SetupRequirementsView setup_requirements_view(const SetupCardInputs& in);

struct SetupBuildView {
  std::uint8_t lang = 0;
  VersionLine version;
  bool unknown_version_note = false;
  bool can_build = false;
  bool can_rebuild_only = false;
  BuildOutcome outcome = BuildOutcome::Nothing;
  StatusRow built;
};
SetupBuildView setup_build_view(const SetupCardInputs& in);

// ---- Cards -------------------------------------------------------------------

// Each draws its card inside the caller's frame and returns what was clicked
// or typed (a text field's new text).
std::optional<SetupAction> setup_summary_card(const SetupSummaryView& v);
std::optional<SetupAction> setup_game_card(const SetupGameView& v);
std::optional<SetupAction> setup_requirements_card(const SetupRequirementsView& v);
std::optional<SetupAction> setup_build_card(const SetupBuildView& v);
// True when it showed a hover text of its own (the unknown digest).
bool game_version_line(const VersionLine& line, std::uint8_t lang);

}  // namespace vxl
