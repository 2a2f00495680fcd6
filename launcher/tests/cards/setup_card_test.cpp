// The set-up cards' rules and texts.
#include "setup_card.h"

#include <gtest/gtest.h>

#include "frame_model.h"

#include "saves_fixtures.h"
#include "unit_widths.h"
#include "version.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

// Everything a zig build needs, for a recognised French copy.
RequirementsReport ready() {
  // ready() marks the report as a finished check (done); a default-built report, as in the none
  // and before cases below, stands for the state before the first check. Each field set here is
  // cleared by some case below to see which rule depends on it.
  RequirementsReport r;
  r.done = true;
  r.build_dir = "/root/build";
  r.zig = fs::path("/root/third_party/zig-linux/zig");
  r.recompiler = fs::path("/root/bin/vxr-recomp");
  // Both libraries are set found in one chained assignment; the no SDL2 and no OpenGL cases each
  // clear one of them.
  r.sdl2_ok = r.gl_ok = true;
  r.game_dir = fs::path("/cd/PELLAM");
  // A known version is what lets building go ahead: the cases below swap it for a mismatch, an
  // unknown copy or no version, and expect the build refused while requirements_met stays true.
  r.version = VersionKnown{GameVersion::fr};
  return r;
}

// Starts from ready(), takes away the zig route's two tools and adds what the MSVC route checks
// (Python, capstone, the vcvars script), so route_in_use picks Msvc for this report.
RequirementsReport msvc_only() {
  RequirementsReport r = ready();
  r.zig.reset();
  r.recompiler.reset();
  r.python_version = "Python 3.12";
  r.capstone_version = "5.0";
  // Without this script the MSVC route is incomplete: the 'MSVC without its script' case expects
  // BuildRoute::None.
  r.vcvars = fs::path("C:/VS/vcvars64.bat");
  return r;
}

}  // namespace

// Table-driven: each case fixes a report, the use_msvc choice and whether a job runs, then checks
// three rules on it: which route is used, whether the requirements are met, and whether a build
// may start.
TEST(SetupRules, RouteRequirementsAndBuildPermission) {
  struct Case {
    std::string name;
    RequirementsReport r;
    bool use_msvc;
    // busy reaches only setup_can_build; route_in_use and requirements_met are called without it.
    bool busy;
    BuildRoute route;
    bool met;
    bool can_build;
  };
  std::vector<Case> cases;
  cases.push_back({"zig ready", ready(), false, false, BuildRoute::Zig, true, true});
  // A running job blocks building even with every requirement met: met stays true, can_build goes
  // false.
  cases.push_back({"busy", ready(), false, true, BuildRoute::Zig, true, false});
  {
    // r is reset from ready() before most cases so each changes one thing; the Case copies r, so
    // changing r afterwards leaves earlier entries as they were.
    RequirementsReport r = ready();
    r.recompiler.reset();
    // The zig route needs the translator and ready() carries no vcvars, so no route remains and
    // the requirements are not met.
    cases.push_back({"no translator", r, false, false, BuildRoute::None, false, false});
    r = ready();
    r.sdl2_ok = false;
    // The route stays Zig without SDL2 or OpenGL: the libraries count against the requirements,
    // not against the choice of route.
    cases.push_back({"no SDL2", r, false, false, BuildRoute::Zig, false, false});
    r = ready();
    r.gl_ok = false;
    cases.push_back({"no OpenGL", r, false, false, BuildRoute::Zig, false, false});
    r = ready();
    // A version problem leaves the requirements met but blocks the build.
    r.version = VersionIntroMismatch{GameVersion::de};
    cases.push_back({"INTRO.EXE of another CD", r, false, false, BuildRoute::Zig, true, false});
    // The three version cases reuse r without resetting it; only version differs, each assignment
    // replacing the one before.
    r.version = VersionUnknown{"0123"};
    cases.push_back({"unknown copy", r, false, false, BuildRoute::Zig, true, false});
    // reset() leaves no version at all, the report's state when no game has been chosen.
    r.version.reset();
    cases.push_back({"no game", r, false, false, BuildRoute::Zig, true, false});
  }
  cases.push_back({"MSVC only", msvc_only(), false, false, BuildRoute::Msvc, true, true});
  {
    RequirementsReport both = msvc_only();
    // Putting zig and the translator back on the MSVC report makes both routes complete: Zig when
    // use_msvc is false, Msvc when it is true.
    both.zig = ready().zig;
    both.recompiler = ready().recompiler;
    cases.push_back({"both, zig preferred", both, false, false, BuildRoute::Zig, true, true});
    cases.push_back({"both, MSVC asked for", both, true, false, BuildRoute::Msvc, true, true});
    RequirementsReport no_vcvars = msvc_only();
    no_vcvars.vcvars.reset();
    // MSVC is asked for, its script is missing and zig is absent too, so no route is left.
    cases.push_back({"MSVC without its script", no_vcvars, true, false, BuildRoute::None, false, false});
  }
  for (const auto& c : cases) {
    // SCOPED_TRACE adds the case name to any failure in this iteration, since the three checks
    // share one loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(route_in_use(c.r, c.use_msvc), c.route);
    EXPECT_EQ(requirements_met(c.r), c.met);
    EXPECT_EQ(setup_can_build(c.busy, c.r), c.can_build);
  }
}

// "Recompiler seulement" also needs the generated sources (the report says
// whether they are there: a folder, requirements_check_test).
TEST(SetupRules, RebuildOnlyNeedsGeneratedSources) {
  // ready() leaves generated_sources unset, so rebuild-only is refused here although a full build
  // would be allowed.
  RequirementsReport r = ready();
  EXPECT_FALSE(setup_can_rebuild_only(false, r));
  r.generated_sources = true;
  EXPECT_TRUE(setup_can_rebuild_only(false, r));
  // The first argument is the busy flag, as in setup_can_build: a running job refuses rebuild-only
  // too.
  EXPECT_FALSE(setup_can_rebuild_only(true, r));
  // A mismatching INTRO.EXE refuses rebuild-only even with the sources present and nothing
  // running.
  r.version = VersionIntroMismatch{GameVersion::fr};
  EXPECT_FALSE(setup_can_rebuild_only(false, r));
}

TEST(SetupTexts, SummaryAndGameStatus) {
  // Before the first report: three red dots and a spinner in step 1.
  const RequirementsReport none;
  // summary_rows takes the report, a flag left false in this test, and the language index: 0 gives
  // the French texts, 1 the English ones.
  const auto start = summary_rows(none, false, 0);
  ASSERT_EQ(start.size(), 3u);
  for (const auto& row : start) EXPECT_FALSE(row.ok) << row.label;
  EXPECT_EQ(start[0], (StatusRow{false, "Jeu original", ""}));
  // Even before a report, the requirements row names the zig route's tools.
  EXPECT_EQ(start[1].value, "zig · traducteur · SDL2");
  EXPECT_EQ(start[2], (StatusRow{false, "Jeu compilé", "build/pellam"}));
  // game_status takes the report, the text in the game box, the checking flag and the language;
  // without a report it gives no row, only the spinner.
  EXPECT_EQ(game_status(none, "", false, 0), (GameStatusView{std::nullopt, true}));

  RequirementsReport r = ready();
  // The built row is made from the last folder of build_dir and the built version: /root/build_de
  // and 1.2 give "build_de/pellam · 1.2".
  r.build_dir = "/root/build_de";
  r.built = true;
  r.built_version = "1.2";
  const auto rows = summary_rows(r, false, 1);
  EXPECT_EQ(rows[0], (StatusRow{true, "Original game", "/cd/PELLAM"}));
  EXPECT_EQ(rows[1], (StatusRow{true, "Requirements", "zig · translator · SDL2"}));
  EXPECT_EQ(rows[2], (StatusRow{true, "Game built", "build_de/pellam · 1.2"}));
  // The requirements row follows the route in use: for msvc_only it lists the MSVC tools instead
  // of zig and the translator.
  EXPECT_EQ(summary_rows(msvc_only(), false, 1)[1].value, "MSVC · Python · capstone · SDL2");

  // The spinner alone only before the first report; after it, the last
  // report's status stays while a check runs, the spinner beside it.
  RequirementsReport missing;
  // A finished report that found no game: the status shows the error unchanged, its "%s" included,
  // as a Text value rather than a path.
  missing.done = true;
  missing.game_error = "PELLAM.EXE / INTRO.EXE ? (/tmp/x%s##)";
  RequirementsReport unchosen;
  unchosen.done = true;
  unchosen.game_error = "";
  // The found row shows the report's game_dir, /cd/PELLAM from ready().
  const StatusRow found{true, "Jeu trouvé", "/cd/PELLAM"};
  // An error is a text: shown whole, wrapped; a folder is a path.
  const StatusRow not_found{false, "Jeu introuvable", "PELLAM.EXE / INTRO.EXE ? (/tmp/x%s##)", ValueKind::Text};
  const StatusRow choose{false, "Choisissez le jeu", ""};
  struct Case {
    const char* what;
    RequirementsReport report;
    bool checking;
    GameStatusView want;
  };
  // Each report is tried with and without a check running: only the spinner flag changes, and the
  // row from the last report stays.
  const std::vector<Case> cases = {
      {"no report, no check", none, false, {std::nullopt, true}},
      {"no report, first check", none, true, {std::nullopt, true}},
      {"game found", r, false, {found, false}},
      {"game found, checking again", r, true, {found, true}},
      {"error", missing, false, {not_found, false}},
      {"error, checking again", missing, true, {not_found, true}},
      {"nothing chosen", unchosen, false, {choose, false}},
      {"nothing chosen, checking", unchosen, true, {choose, true}},
  };
  // The box text passed is the report's own game_path, so the report counts as the answer for what
  // the box holds; the loop after it passes another text and expects no verdict.
  for (const auto& c : cases)
    EXPECT_EQ(game_status(c.report, c.report.game_path, c.checking, 0), c.want) << c.what;
  // A report for another text than the box's gives no verdict, checking or
  // not: the box's own check is on the way.
  for (const auto& c : cases)
    EXPECT_EQ(game_status(c.report, c.report.game_path + "x", c.checking, 0),
              (GameStatusView{std::nullopt, true}))
        << c.what;
}

TEST(SetupTexts, RequirementsGrid) {
  // Paths under this root are shown relative to it; paths elsewhere are shown whole.
  const fs::path root = "/root";
  RequirementsReport r = ready();
  r.sdl2_ok = false;
  // Four rows in fixed order: zig, translator, SDL2, OpenGL; found tools use StatusRow's default
  // kind, the library rows a Text value.
  const auto rows = requirement_rows(r, root, 0);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (StatusRow{true, "zig", "third_party/zig-linux/zig"}));
  EXPECT_EQ(rows[1], (StatusRow{true, "Traducteur", "bin/vxr-recomp"}));
  EXPECT_EQ(rows[2], (StatusRow{false, "SDL2", "absente du système", ValueKind::Text}));
  EXPECT_EQ(rows[3], (StatusRow{true, "OpenGL", "libGL.so.1", ValueKind::Text}));

  // Without a project root the paths show whole; outside it too.
  r.zig = fs::path("/usr/local/bin/zig");
  // With no root, the translator path is shown whole.
  EXPECT_EQ(requirement_rows(r, std::nullopt, 0)[1].value, "/root/bin/vxr-recomp");
  // zig now lies outside /root, so its path is shown whole even with the root given.
  EXPECT_EQ(requirement_rows(r, root, 0)[0].value, "/usr/local/bin/zig");

  r.zig.reset();
  r.recompiler.reset();
  r.sdl2_ok = true;
  // In English, the missing translator row carries the commands that build it, as one Text value.
  const auto en = requirement_rows(r, root, 1);
  EXPECT_EQ(en[0], (StatusRow{false, "zig", "missing", ValueKind::Text}));
  EXPECT_EQ(en[1].kind, ValueKind::Text);
  EXPECT_EQ(en[1].label, "Translator");
  EXPECT_FALSE(en[1].ok);
  EXPECT_EQ(en[1].value, "missing (in the recomp folder: cmake -S . -B build/release -G Ninja "
                         "-DCMAKE_BUILD_TYPE=Release && cmake --build build/release)");
  EXPECT_EQ(en[2], (StatusRow{true, "SDL2", "libSDL2-2.0.so.0", ValueKind::Text}));

  // A complete MSVC route needs neither: green dots with the missing texts.
  const auto msvc = requirement_rows(msvc_only(), root, 0);
  EXPECT_EQ(msvc[0], (StatusRow{true, "zig", "absent", ValueKind::Text}));
  EXPECT_TRUE(msvc[1].ok);
  // rfind from position 0 returning 0 is a starts-with check, so only the beginning of the long
  // command text is pinned.
  EXPECT_EQ(msvc[1].value.rfind("absent (dans le dossier recomp : cmake ", 0), 0u);

  // route_note names the build script each route runs, in the language given.
  EXPECT_EQ(route_note(BuildRoute::Zig, 0), "Compilation par zig (build_zig.sh).");
  EXPECT_EQ(route_note(BuildRoute::Msvc, 1), "Built with MSVC (build.bat).");
  EXPECT_EQ(route_note(BuildRoute::None, 0), "");
}

TEST(SetupTexts, VersionLineAndBuildOutcome) {
  RequirementsReport r;
  // With no version the line's kind is None and its text a dash.
  EXPECT_EQ(version_line(r, 0).kind, VersionLine::Kind::None);
  EXPECT_EQ(version_line(r, 0).text, "—");
  r.version = VersionKnown{GameVersion::pl};
  EXPECT_EQ(version_line(r, 1).kind, VersionLine::Kind::Known);
  EXPECT_EQ(version_line(r, 1).text, "Polski");
  EXPECT_EQ(version_line(r, 1).version, 4);
  // An unknown copy's hash is left out of the line and shown in its hover, after the PELLAM.EXE
  // name.
  r.version = VersionUnknown{"00112233445566778899aabbccddeeff"};
  EXPECT_EQ(version_line(r, 0).text, "non reconnue");
  EXPECT_EQ(version_line(r, 0).hover, "PELLAM.EXE : MD5 00112233445566778899aabbccddeeff");
  // The language named is that of PELLAM.EXE.
  r.version = VersionIntroMismatch{GameVersion::es};
  // The language name is appended in its own form, the same in the French and English sentences.
  EXPECT_EQ(version_line(r, 0).text,
            "INTRO.EXE ne correspond pas à cette version : prenez les fichiers d'un même CD. (Español)");
  EXPECT_EQ(version_line(r, 1).text, "INTRO.EXE does not match this version: use files from a single CD. (Español)");

  // build_outcome takes the busy state and the last build's end, if any; JobEnd's two flags are ok
  // and stopped, in that order.
  EXPECT_EQ(build_outcome(BusyState::idle(), std::nullopt), BuildOutcome::Nothing);
  // A running build shows Running whatever the last build's end was.
  EXPECT_EQ(build_outcome(BusyState::running(JobKind::Build), JobEnd{false, false}), BuildOutcome::Running);
  // A check after a failed build keeps the failure shown.
  EXPECT_EQ(build_outcome(BusyState::checking(), JobEnd{false, false}), BuildOutcome::Failed);
  EXPECT_EQ(build_outcome(BusyState::idle(), JobEnd{true, false}), BuildOutcome::Done);
  // A job the player stopped did not fail.
  EXPECT_EQ(build_outcome(BusyState::idle(), JobEnd{false, true}), BuildOutcome::Stopped);
  // Stopped outlasts a check the same way Failed does.
  EXPECT_EQ(build_outcome(BusyState::checking(), JobEnd{false, true}), BuildOutcome::Stopped);
}

// The cards' views: what the requirements card notes, and which build
// buttons are live, from the report and the window's state.
TEST(SetupViews, RequirementsNotesAndBuildButtons) {
  struct Case {
    std::string name;
    RequirementsReport r;
    BusyState busy;
    bool rebuild_possible;
    // Expected view flags: requirement rows shown, no-picker note, archive note, spinner in the
    // requirements card.
    bool rows, no_picker, archive, checking;
    bool can_build, can_rebuild;
  };
  // A default report under BusyState::checking(): no rows, only the spinner.
  RequirementsReport before;  // no report yet
  RequirementsReport picker = ready();
  // ready() has no folder picker, which is why the second case expects the no-picker note and this
  // one does not.
  picker.folder_picker = true;
  // Without zig, and with no vcvars in ready(), the card shows the archive note and refuses every
  // build.
  RequirementsReport no_tools = picker;
  no_tools.zig.reset();
  RequirementsReport unknown = picker;
  unknown.version = VersionUnknown{"00"};
  const Case cases[] = {
      {"before the first report", before, BusyState::checking(), false, false, false, false, true, false, false},
      {"ready, no chooser program", ready(), BusyState::idle(), false, true, true, false, false, true, false},
      {"ready, generated sources", picker, BusyState::idle(), true, true, false, false, false, true, true},
      {"a job runs", picker, BusyState::running(JobKind::Build), true, true, false, false, false, false, false},
      {"no zig", no_tools, BusyState::idle(), true, true, false, true, false, false, false},
      {"unknown copy", unknown, BusyState::idle(), true, true, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupCardInputs in;
    // English texts for every view in this test.
    in.lang = 1;
    in.busy = c.busy;
    in.rebuild_only_possible = c.rebuild_possible;
    // report points into the case array, which outlives each iteration's view calls.
    in.report = &c.r;
    const SetupRequirementsView req = setup_requirements_view(in);
    EXPECT_EQ(!req.rows.empty(), c.rows);
    EXPECT_EQ(req.no_picker_note, c.no_picker);
    EXPECT_EQ(req.archive_note, c.archive);
    EXPECT_EQ(req.checking, c.checking);
    // The requirements view's busy flag is the negation of BusyState::is_idle.
    EXPECT_EQ(req.busy, !c.busy.is_idle());
    EXPECT_EQ(req.install_command, c.r.install_command);
    const SetupBuildView build = setup_build_view(in);
    EXPECT_EQ(build.can_build, c.can_build);
    EXPECT_EQ(build.can_rebuild_only, c.can_rebuild);
    // The unknown-version note is tied to the case name: only "unknown copy" expects it.
    EXPECT_EQ(build.unknown_version_note, c.name == "unknown copy");
    EXPECT_EQ(build.built, built_row(c.r, 1));
    // The game view is compared with game_status given the case's expected checking flag, so it
    // must agree with the requirements card's spinner.
    EXPECT_EQ(setup_game_view(in).status, game_status(c.r, in.game_path, c.checking, 1));
  }
}

// Step 3 tells how the build went: the window's other jobs (pictures, HD
// packs, updates) neither spin there nor leave their result there.
TEST(SetupViews, BuildOutcomeIsTheBuildsOwn) {
  // Defaults make {K::Build} a build that ended well and was not stopped.
  struct Job {
    JobKind kind;
    bool ok = true;
    bool stopped = false;
  };
  struct Case {
    std::string name;
    std::vector<Job> ended;        // jobs run to their end, in order
    std::optional<JobKind> running;  // a job still running after them
    BuildOutcome outcome;
  };
  using K = JobKind;
  using O = BuildOutcome;
  const Case cases[] = {
      {"nothing yet", {}, std::nullopt, O::Nothing},
      {"a build runs", {}, K::Build, O::Running},
      {"a rebuild runs", {}, K::BuildNogen, O::Running},
      {"built", {{K::Build}}, std::nullopt, O::Done},
      {"build failed", {{K::Build, false}}, std::nullopt, O::Failed},
      {"build stopped", {{K::Build, false, true}}, std::nullopt, O::Stopped},
      {"rebuilt", {{K::BuildNogen}}, std::nullopt, O::Done},
      {"picture export, never built", {{K::HdExport}}, std::nullopt, O::Nothing},
      {"failed picture export, never built", {{K::HdExport, false}}, std::nullopt, O::Nothing},
      {"an HD pack runs, never built", {}, K::Hd, O::Nothing},
      {"an HD pack runs after a build", {{K::Build}}, K::Hd, O::Done},
      {"failed build, then an update", {{K::Build, false}, {K::Update}}, std::nullopt, O::Failed},
      {"built, then a failed export", {{K::Build}, {K::HdExport, false}}, std::nullopt, O::Done},
      {"built, then a failed rebuild", {{K::Build}, {K::BuildNogen, false}}, std::nullopt, O::Failed},
      {"failed build, then a build runs", {{K::Build, false}}, K::Build, O::Running},
      {"a stopped install after a build", {{K::Build}, {K::Install, false, true}}, std::nullopt, O::Done},
  };
  // The report is fixed; only the job history changes between cases.
  const RequirementsReport r = ready();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh JobsState per case: each ended job is begun and ended in order, then one more is
    // begun and left running if the case names one.
    JobsState jobs;
    for (const Job& j : c.ended) {
      jobs.begin(j.kind, 1);
      jobs.end(j.ok, j.stopped);
    }
    if (c.running) jobs.begin(*c.running, 1);
    SetupCardInputs in;
    // Only busy and last_build pass from the jobs: other kinds of job, running or ended, are
    // expected to leave the build's outcome as it was.
    in.busy = jobs.busy;
    in.last_build = jobs.last_build;
    in.report = &r;
    EXPECT_EQ(setup_build_view(in).outcome, c.outcome);
  }
}

// A text cut to one line keeps its start (what it says comes first); a path
// keeps its end (what tells paths apart).
TEST(SetupTexts, CutTextsKeepTheirStartAndPathsTheirEnd) {
  // unit_width gives one unit per character, so the widths below count characters, é as one.
  const auto width = vxl_test::unit_width;  // one unit a character
  EXPECT_EQ(fit_text_start("absent (cmake)", 14, width), "absent (cmake)");
  // Nine units hold eight characters and the ellipsis.
  EXPECT_EQ(fit_text_start("absent (cmake)", 9, width), "absent (…");
  // Four units hold three characters and the ellipsis; é is two bytes in UTF-8 but is never split.
  EXPECT_EQ(fit_text_start("échec évident", 4, width), "éch…");  // whole characters only
  // With zero width the result is the ellipsis alone.
  EXPECT_EQ(fit_text_start("abc", 0, width), "…");
  // A Path value is cut at the front: the ellipsis and the last eight characters.
  EXPECT_EQ(fit_shown(ValueKind::Path, "/tests/failing-recomp", 9, width), "…g-recomp");
  // A Text value is cut at the end as fit_text_start does, the trailing space kept.
  EXPECT_EQ(fit_shown(ValueKind::Text, "missing (in recomp)", 9, width), "missing …");
}
