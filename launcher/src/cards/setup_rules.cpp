// The set-up cards' rules and texts, apart from their drawing.
#include <variant>

#include "i18n.h"
#include "setup_card.h"
#include "card_widgets.h"
#include "frame_model.h"
#include "rows.h"
#include "settings.h"
#include "version_repo.h"
#include "visit_overloaded.h"

namespace vxl {
namespace fs = std::filesystem;

namespace {

// With a root, relative_path_text decides the text, fallback included; without one, the full path
// or the fallback, e.g. no root and no zig gives "absent"/"missing".
std::string shown_path(const std::optional<fs::path>& root, const std::optional<fs::path>& path,
                       std::string_view fallback) {
  if (root) return relative_path_text(*root, path, fallback);
  return path ? path->string() : std::string(fallback);
}

}  // namespace

// All three must hold: while busy the answer is false whatever the report says.
bool setup_can_build(bool busy, const RequirementsReport& r) {
  return !busy && requirements_met(r) && recognised_version(r).has_value();
}

// Implies setup_can_build, so rebuild-only is never offered when a full build is not.
bool setup_can_rebuild_only(bool busy, const RequirementsReport& r) {
  return setup_can_build(busy, r) && r.generated_sources;
}

StatusRow built_row(const RequirementsReport& r, std::uint8_t lang) {
  // The kind stays the default Path, so a long title is shortened like a path.
  return {r.built, tr(lang, "Jeu compilé", "Game built"), built_game_title(r)};
}

// Always three rows in this order; the requirements value names the route's tools, while the row's
// dot alone shows whether they are met.
std::vector<StatusRow> summary_rows(const RequirementsReport& r, bool use_msvc, std::uint8_t lang) {
  std::vector<StatusRow> rows;
  rows.push_back({r.game_dir.has_value(), tr(lang, "Jeu original", "Original game"),
                  r.game_dir ? r.game_dir->string() : std::string()});
  rows.push_back({requirements_met(r), tr(lang, "Prérequis", "Requirements"),
                  route_in_use(r, use_msvc) == BuildRoute::Msvc
                      ? std::string("MSVC · Python · capstone · SDL2")
                      : tr(lang, "zig · traducteur · SDL2", "zig · translator · SDL2")});
  rows.push_back(built_row(r, lang));
  return rows;
}

// Three verdicts once the report answers the text: the found folder, the report's error as
// wrapping Text, or a prompt; an empty error string counts as no error.
GameStatusView game_status(const RequirementsReport& r, std::string_view game_path, bool checking,
                           std::uint8_t lang) {
  // No verdict for another text than the box's: its own check is on the way.
  if (!report_answers(r, game_path)) return {std::nullopt, true};
  GameStatusView v;
  v.spinner = checking;
  if (r.game_dir)
    v.row = StatusRow{true, tr(lang, "Jeu trouvé", "Game found"), r.game_dir->string()};
  else if (r.game_error && !r.game_error->empty())
    v.row = StatusRow{false, tr(lang, "Jeu introuvable", "Game not found"), *r.game_error, ValueKind::Text};
  else
    v.row = StatusRow{false, tr(lang, "Choisissez le jeu", "Choose the game"), ""};
  return v;
}

std::string translator_missing_text(std::uint8_t lang) {
  // The release build command replaces the "{s}" placeholder inside the translated text.
  return subst(tr(lang, "absent (dans le dossier recomp : {s})", "missing (in the recomp folder: {s})"), "{s}",
               launcher_release_build_command());
}

// With a complete Msvc route the zig and translator rows are green even when absent, though their
// values still read as missing.
std::vector<StatusRow> requirement_rows(const RequirementsReport& r, const std::optional<fs::path>& root,
                                        std::uint8_t lang) {
  // A complete MSVC route needs neither zig nor the translator.
  const bool msvc = msvc_route_complete(r);
  const std::string missing_lib = tr(lang, "absente du système", "missing from the system");
  std::vector<StatusRow> rows;
  // Found tools are Path, shortened on one line; missing ones are Text, so the message wraps in
  // grid_status_row instead of being cut.
  const auto kind_of = [](const std::optional<fs::path>& p) { return p ? ValueKind::Path : ValueKind::Text; };
  rows.push_back({r.zig || msvc, "zig", shown_path(root, r.zig, tr(lang, "absent", "missing")), kind_of(r.zig)});
  rows.push_back({r.recompiler || msvc, tr(lang, "Traducteur", "Translator"),
                  shown_path(root, r.recompiler, translator_missing_text(lang)), kind_of(r.recompiler)});
  // SDL2 and OpenGL show fixed library names when found and one shared message when not.
  rows.push_back(
      {r.sdl2_ok, "SDL2", r.sdl2_ok ? std::string("libSDL2-2.0.so.0") : missing_lib, ValueKind::Text});
  rows.push_back({r.gl_ok, "OpenGL", r.gl_ok ? std::string("libGL.so.1") : missing_lib, ValueKind::Text});
  return rows;
}

std::string route_note(BuildRoute route, std::uint8_t lang) {
  switch (route) {
    case BuildRoute::Zig: return tr(lang, "Compilation par zig (build_zig.sh).", "Built with zig (build_zig.sh).");
    case BuildRoute::Msvc: return tr(lang, "Compilation par MSVC (build.bat).", "Built with MSVC (build.bat).");
    case BuildRoute::None: break;
  }
  // BuildRoute::None gives an empty note.
  return {};
}

VersionLine version_line(const RequirementsReport& r, std::uint8_t lang) {
  VersionLine line;
  // No version yet: kind None with a dash as its text.
  if (!r.version) {
    line.text = "—";
    return line;
  }
  std::visit(Overloaded{
                 [&](const VersionKnown& v) {
                   line.kind = VersionLine::Kind::Known;
                   line.version = static_cast<std::uint8_t>(version_index(v.version));
                   line.text = std::string(game_language_name(v.version));
                 },
                 [&](const VersionUnknown& v) {
                   line.kind = VersionLine::Kind::Unknown;
                   line.text = tr(lang, "non reconnue", "not recognised");
                   // Only Unknown fills hover; the other kinds leave it empty.
                   line.hover = "PELLAM.EXE : MD5 " + v.digest;
                 },
                 [&](const VersionIntroMismatch& v) {
                   line.kind = VersionLine::Kind::Mismatch;
                   line.version = static_cast<std::uint8_t>(version_index(v.version));
                   line.text =
                       tr(lang,
                          "INTRO.EXE ne correspond pas à cette version : prenez les fichiers d'un même CD.",
                          "INTRO.EXE does not match this version: use files from a single CD.") +
                       " (" + std::string(game_language_name(v.version)) + ")";
                 },
             },
             *r.version);
  return line;
}

BuildOutcome build_outcome(const BusyState& busy, const std::optional<JobEnd>& last_build) {
  // A running build job comes before any earlier outcome; other jobs fall through to the last
  // build's end.
  if (const auto job = busy.job(); job && is_build_job(*job)) return BuildOutcome::Running;
  if (!last_build) return BuildOutcome::Nothing;
  if (last_build->ok) return BuildOutcome::Done;
  // Only a build that did not succeed can be Stopped or Failed; stopped decides between the two.
  return last_build->stopped ? BuildOutcome::Stopped : BuildOutcome::Failed;
}

SetupSummaryView setup_summary_view(const SetupCardInputs& in) {
  // Every view builder dereferences in.report without a check, so the caller must set it first.
  return {in.lang, summary_rows(*in.report, in.use_msvc, in.lang)};
}

SetupGameView setup_game_view(const SetupCardInputs& in) {
  SetupGameView v{in.lang, game_status(*in.report, in.game_path, in.busy.is_checking(), in.lang),
                  std::nullopt, in.game_path, in.install_dir};
  // The refusal text is built only when a chooser's answer was refused.
  if (in.refused_path) v.refusal = path_text_refusal(*in.refused_path, in.lang);
  return v;
}

SetupRequirementsView setup_requirements_view(const SetupCardInputs& in) {
  const RequirementsReport& r = *in.report;
  SetupRequirementsView v;
  v.lang = in.lang;
  // Any job or check counts as busy here, while checking is the check alone.
  v.busy = !in.busy.is_idle();
  v.checking = in.busy.is_checking();
  // Before the first report nothing is known yet: no red rows.
  if (r.done) v.rows = requirement_rows(r, in.project_root, in.lang);
  v.install_command = r.install_command;
  // Whether a chooser program exists is known only once the check has looked.
  v.no_picker_note = r.done && !r.folder_picker;
  // The archive note shows only after a check found neither build route complete.
  v.archive_note = r.done && !zig_route_complete(r) && !msvc_route_complete(r);
  v.route_note = route_note(route_in_use(r, in.use_msvc), in.lang);
  return v;
}

SetupBuildView setup_build_view(const SetupCardInputs& in) {
  const RequirementsReport& r = *in.report;
  SetupBuildView v;
  v.lang = in.lang;
  v.version = version_line(r, in.lang);
  // The note is only for an unrecognised executable, not for an INTRO mismatch.
  v.unknown_version_note = r.version && std::holds_alternative<VersionUnknown>(*r.version);
  v.can_build = setup_can_build(!in.busy.is_idle(), r);
  // Combines the frame's can_build with the caller's precomputed flag rather than calling
  // setup_can_rebuild_only again.
  v.can_rebuild_only = v.can_build && in.rebuild_only_possible;
  v.outcome = build_outcome(in.busy, in.last_build);
  v.built = built_row(r, in.lang);
  return v;
}

}  // namespace vxl
