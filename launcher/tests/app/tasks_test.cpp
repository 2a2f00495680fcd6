// What the build button runs, and when requirements checks run.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <cstdlib>
#include <thread>

#include "app.h"
#include "tasks.h"
#include "frame_update.h"
#include "scratch_files.h"

namespace fs = std::filesystem;
using namespace vxl;

namespace {

// Sets the game folder, a known version, zig and the recompiler and marks the report done. The
// build tests start from this report and then remove or spoil one field to see plan_build refuse.
RequirementsReport ready_report(const std::string& game, GameVersion v) {
  RequirementsReport r;
  r.game_dir = game;
  r.version = VersionKnown{v};
  r.zig = "/z/zig";
  r.recompiler = "/z/vxr-recomp";
  r.done = true;
  return r;
}

// Returns an empty folder under VXR_TEST_TMP/background_tasks/name. It is removed first so that
// files left by an earlier run of the same test cannot change what the test sees.
fs::path temp_dir(const char* name) {
  const fs::path d = fs::path(VXR_TEST_TMP) / "background_tasks" / name;
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// The ofstream temporary is flushed and closed at the end of its statement, before the owner read,
// write and execute bits are added. The script can then be run by name through PATH.
void write_script(const fs::path& file, const std::string& body) {
  std::ofstream(file) << "#!/bin/sh\n" << body;
  fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
}

// Takes every queued message without blocking. The jobs in these tests are called on this thread
// and have returned before drain runs, so their messages are already queued.
std::vector<WorkerMsg> drain(UiReceiver& rx) {
  std::vector<WorkerMsg> out;
  while (auto m = rx.try_recv()) out.push_back(std::move(*m));
  return out;
}

// PATH replaced by one folder of stand-in programs for the test's life.
class StandInPath {
 public:
  // Keeps the old PATH, or an empty string if it was unset, and sets PATH to dir alone. Only
  // programs placed in dir can then be found by name.
  explicit StandInPath(fs::path dir) : dir_(std::move(dir)) {
    if (const char* p = std::getenv("PATH")) old_ = p;
    fs::create_directories(dir_);
    setenv("PATH", dir_.c_str(), 1);
  }
  // Puts the saved PATH back when the test's scope ends. If PATH was unset at the start, it ends
  // up set to an empty string.
  ~StandInPath() { setenv("PATH", old_.c_str(), 1); }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  std::string old_;
};

}  // namespace

// Each case gives plan_build one report and a regenerate flag, with the MSVC route off. The zig
// cache folder is made first, so first_build_note should be false for every case that yields a
// plan.
TEST(BuildPlan, CommandsAndJobNames) {
  const fs::path root = temp_dir("plan");
  fs::create_directories(root / "build" / "zig-cache-linux");
  struct Case {
    const char* name;
    RequirementsReport report;
    bool regenerate;
    std::optional<JobKind> job;
    std::optional<std::string> command;
  };
  // Each variant below spoils exactly one field of a ready report, and every one of them must make
  // plan_build return no plan.
  auto no_zig = ready_report("/g", GameVersion::fr);
  no_zig.zig.reset();
  auto no_recomp = ready_report("/g", GameVersion::fr);
  no_recomp.recompiler.reset();
  auto unknown = ready_report("/g", GameVersion::fr);
  unknown.version = VersionUnknown{"0123"};
  auto mismatch = ready_report("/g", GameVersion::de);
  mismatch.version = VersionIntroMismatch{GameVersion::de};
  auto no_game = ready_report("/g", GameVersion::fr);
  no_game.game_dir.reset();

  // Folders are single-quoted for the shell, and a quote inside a name becomes '\''. With
  // regenerate false, the command passes nogen and the version instead of a folder.
  const Case cases[] = {
      {"quote", ready_report("/cd/Oss's game", GameVersion::fr), true, JobKind::Build,
       "sh build_zig.sh '/cd/Oss'\\''s game'"},
      {"blanks", ready_report("/media/my cd", GameVersion::de), true, JobKind::Build, "sh build_zig.sh '/media/my cd'"},
      // A relative folder can be neither the script's keyword nor an option.
      {"folder named nogen", ready_report("nogen", GameVersion::fr), true, JobKind::Build, "sh build_zig.sh './nogen'"},
      {"folder starting with a dash", ready_report("-x", GameVersion::fr), true, JobKind::Build, "sh build_zig.sh './-x'"},
      {"nogen es", ready_report("/g", GameVersion::es), false, JobKind::BuildNogen, "sh build_zig.sh nogen es"},
      {"nogen de", ready_report("/g", GameVersion::de), false, JobKind::BuildNogen, "sh build_zig.sh nogen de"},
      {"no zig", no_zig, true, std::nullopt, std::nullopt},
      {"no recompiler", no_recomp, false, std::nullopt, std::nullopt},
      {"unknown", unknown, true, std::nullopt, std::nullopt},
      {"mismatch", mismatch, false, std::nullopt, std::nullopt},
      {"no game", no_game, true, std::nullopt, std::nullopt},
  };
  // The job and command are compared only when both the plan and the expected job exist. A
  // difference in presence is reported once, by the has_value check above.
  for (const auto& c : cases) {
    const auto plan = plan_build(c.report, c.regenerate, false, root);
    EXPECT_EQ(plan.has_value(), c.job.has_value()) << c.name;
    if (!plan || !c.job) continue;
    EXPECT_EQ(plan->job, *c.job) << c.name;
    EXPECT_EQ(plan->command, *c.command) << c.name;
    EXPECT_FALSE(plan->first_build_note) << c.name;
  }
}

// The note stays on in each of these setups: no project root, a cache under build_pl, or a regular
// file named zig-cache-linux. It goes off only once build/zig-cache-linux exists as a folder.
TEST(BuildPlan, FirstBuildNoteWithoutTheZigCache) {
  const fs::path root = temp_dir("note");
  const auto report = ready_report("/g", GameVersion::pl);
  EXPECT_TRUE(plan_build(report, true, false, root)->first_build_note);
  EXPECT_TRUE(plan_build(report, true, false, std::nullopt)->first_build_note);
  // Only the French build folder holds the cache, whatever the version.
  fs::create_directories(root / "build_pl" / "zig-cache-linux");
  EXPECT_TRUE(plan_build(report, true, false, root)->first_build_note);
  fs::create_directories(root / "build");
  std::ofstream(root / "build" / "zig-cache-linux") << "not a folder";
  EXPECT_TRUE(plan_build(report, true, false, root)->first_build_note);
  // The file has to be removed first, because create_directories throws when a non-folder already
  // sits at that path.
  fs::remove(root / "build" / "zig-cache-linux");
  fs::create_directories(root / "build" / "zig-cache-linux");
  EXPECT_FALSE(plan_build(report, true, false, root)->first_build_note);
  fs::remove_all(root);

  // The argument selects the language of the note: 0 gives the French text and 1 gives the English
  // text.
  EXPECT_NE(first_build_note(0).find("Première compilation avec zig"), std::string::npos);
  EXPECT_NE(first_build_note(1).find("First build with zig"), std::string::npos);
}

// The MSVC flag picks build.bat, called after vcvars, only once vcvars is known. Without zig,
// build.bat is used even when the flag is false.
TEST(BuildPlan, MsvcRouteNeedsItsScript) {
  auto report = ready_report("/g", GameVersion::fr);
  report.python_version = "Python 3.12";
  report.capstone_version = "5.0";
  EXPECT_EQ(plan_build(report, false, true, std::nullopt)->command, "sh build_zig.sh nogen fr");
  report.vcvars = "C:/VS/vcvars64.bat";
  EXPECT_EQ(plan_build(report, false, true, std::nullopt)->command,
            "call \"C:/VS/vcvars64.bat\" >nul && .\\build.bat nogen fr");
  EXPECT_EQ(plan_build(report, false, false, std::nullopt)->command, "sh build_zig.sh nogen fr");
  report.zig.reset();
  EXPECT_EQ(plan_build(report, false, false, std::nullopt)->command,
            "call \"C:/VS/vcvars64.bat\" >nul && .\\build.bat nogen fr");
}

// Each pick kind has a French and an English title, and each check here reads one of the two
// languages.
TEST(PickTitles, PerKind) {
  EXPECT_EQ(pick_title(PickKind::GameFolder).fr, "Dossier du jeu (CD ou copie)");
  EXPECT_EQ(pick_title(PickKind::GameIso).en, "Game ISO image");
  EXPECT_EQ(pick_title(PickKind::InstallFolder).fr, "Dossier d'installation (PELLAM)");
}

// A folder picked while a check runs is checked once that check ends.
TEST(RequirementsChecks, PickDuringACheckIsCheckedAfterIt) {
  const fs::path root = temp_dir("recheck");
  LauncherApp app;
  auto [tx, rx] = make_channel();
  app.tx = tx;
  app.rx = std::move(rx);

  // Without a project root no check is started, and busy stays idle.
  spawn_requirements_check(app.setup, app.jobs, app.tx);  // no project root: nothing
  EXPECT_TRUE(app.jobs.busy.is_idle());

  app.setup.project_root = root;
  app.setup.settings.check_updates = false;  // no fetch from a test
  app.setup.settings.game_path = (root / "first").string();
  spawn_requirements_check(app.setup, app.jobs, app.tx);
  EXPECT_TRUE(app.jobs.busy.is_checking());

  // The picked folder arrives while the first check runs.
  handle_message(app, msg::Picked{(root / "second").string(), PickKind::GameFolder});
  EXPECT_EQ(app.setup.settings.game_path, (root / "second").string());
  EXPECT_TRUE(app.jobs.busy.is_checking());
  EXPECT_TRUE(app.setup.requirements_recheck);

  // Wait for reports; the last one must be about the picked folder.
  std::vector<std::string> errors;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Runs until two reports have come and the app is idle again, or until 60 seconds pass. Every
  // message goes through handle_message, so the end of the first check can start the recheck.
  while (std::chrono::steady_clock::now() < deadline && (errors.size() < 2 || !app.jobs.busy.is_idle())) {
    while (auto m = app.rx.try_recv()) {
      // A report without game_error is recorded as "?", which then fails the folder-name checks
      // below.
      if (auto* r = std::get_if<msg::Requirements>(&*m)) errors.push_back(r->report.game_error.value_or("?"));
      handle_message(app, std::move(*m));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("first"), std::string::npos);
  EXPECT_NE(errors[1].find("second"), std::string::npos);
  // Neither folder was created, so each report carries an error naming its folder. The app keeps
  // the last report, the one about the picked folder.
  EXPECT_EQ(app.setup.report.game_error, "PELLAM.EXE / INTRO.EXE ? (" + (root / "second").string() + ")");
  EXPECT_FALSE(app.setup.requirements_recheck);
  EXPECT_TRUE(app.jobs.busy.is_idle());

  // During a job nothing is remembered: the job's end runs a check anyway.
  app.jobs.busy = BusyState::running(JobKind::Build);
  spawn_requirements_check(app.setup, app.jobs, app.tx);
  EXPECT_FALSE(app.setup.requirements_recheck);
  EXPECT_TRUE(app.jobs.busy.is_job());
  fs::remove_all(root);
}

TEST(WorkerThreads, PickerPostsTheAnswerOrNothing) {
  const fs::path dir = temp_dir("picker");
  StandInPath path(dir / "bin");
  auto [tx, rx] = make_channel();

  // PATH holds only the empty bin folder, so no zenity is found and nothing is posted.
  picker_job(tx, "t", PickKind::GameIso);  // no chooser at all
  EXPECT_TRUE(drain(rx).empty());

  // The stand-in zenity records its arguments and answers with a path.
  write_script(path.dir() / "zenity", "printf '%s\\n' \"$@\" > \"" + (dir / "args").string() +
                                          "\"\necho '/media/cd/Oss Pellam.iso'\n");
  picker_job(tx, "Image ISO du jeu", PickKind::GameIso);
  auto msgs = drain(rx);
  ASSERT_EQ(msgs.size(), 1u);
  const auto& picked = std::get<msg::Picked>(msgs[0]);
  EXPECT_EQ(picked.path, "/media/cd/Oss Pellam.iso");
  EXPECT_EQ(picked.kind, PickKind::GameIso);
  std::ifstream args(dir / "args");
  std::string all((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
  // The title is passed through as an argument, and the ISO kind adds a filter for both letter
  // cases.
  EXPECT_NE(all.find("Image ISO du jeu"), std::string::npos);
  EXPECT_NE(all.find("ISO | *.iso *.ISO"), std::string::npos);

  // A cancelled chooser.
  write_script(path.dir() / "zenity", "exit 1\n");
  picker_job(tx, "t", PickKind::GameFolder);
  EXPECT_TRUE(drain(rx).empty());
  fs::remove_all(dir);
}

// The game writes its error output into its log file; the watcher follows
// the file into the log while it runs, reads the rest once it has ended and
// posts its exit code.
TEST(WorkerThreads, GameWatcherStreamsErrorsAndPostsTheExitCode) {
  // The child's stderr goes into the game log and its stdout goes nowhere. Empty lines are not
  // posted, and a child killed by a signal gives code -1.
  struct Case {
    const char* script;
    std::vector<std::string> lines;
    std::int32_t code;
  } cases[] = {
      {"echo 'pellam : start' >&2; echo >&2; echo 'to stdout'; echo 'bye' >&2; exit 3", {"pellam : start", "bye"}, 3},
      {"exit 0", {}, 0},
      {"echo dying >&2; kill -9 $$", {"dying"}, -1},
      // Lines written across the watcher's reads, a line cut by a pause,
      // and a last line without its line feed.
      {"echo one >&2; sleep 0.5; printf 'tw' >&2; sleep 0.5; echo o >&2; printf 'last' >&2; exit 2",
       {"one", "two", "last"}, 2},
  };
  const fs::path dir = temp_dir("watcher");
  for (const auto& c : cases) {
    std::error_code ec;
    // The test requires a non-negative descriptor, and ec explains a failure.
    const int log = open_game_log(dir, ec);
    ASSERT_GE(log, 0) << ec.message();
    Command cmd;
    cmd.program = "sh";
    cmd.args = {"-c", c.script};
    cmd.in = Stdio::Pipe;
    cmd.out = Stdio::Null;
    cmd.err = Stdio::Fd;
    cmd.err_fd = log;
    // The watcher reads the child's error output back through this same log descriptor.
    FollowedFile output(log);
    auto started = spawn_process(cmd);
    ASSERT_TRUE(std::holds_alternative<ChildProcess>(started));
    auto [tx, rx] = make_channel();
    // The call returns only after the child has ended. By then its Log lines and a final
    // GameExited message are all queued.
    watch_game_job(tx, std::move(std::get<ChildProcess>(started)), std::move(output));
    auto msgs = drain(rx);
    ASSERT_FALSE(msgs.empty());
    std::vector<std::string> lines;
    // The loop condition i + 1 < size leaves out the last message, which carries the exit code.
    for (std::size_t i = 0; i + 1 < msgs.size(); ++i) lines.push_back(std::get<msg::Log>(msgs[i]).line);
    EXPECT_EQ(lines, c.lines) << c.script;
    EXPECT_EQ(std::get<msg::GameExited>(msgs.back()).code, c.code) << c.script;
  }
  fs::remove_all(dir);
}

TEST(WorkerThreads, ReportZipLogsAndOpensItsFolder) {
  const fs::path dir = temp_dir("zip");
  StandInPath path(dir / "bin");
  // Since PATH holds nothing else, the system zip is linked in. The xdg-open script appends each
  // argument it gets to opened, one per line.
  fs::create_symlink("/usr/bin/zip", path.dir() / "zip");
  write_script(path.dir() / "xdg-open", "echo \"$1\" >> \"" + (dir / "opened").string() + "\"\n");
  const fs::path report = dir / "rapports" / "2026-12-14_07-00-00";
  fs::create_directories(report);
  std::ofstream(report / "rapport.txt") << "type=bug\n";
  const fs::path zip = dir / "rapports" / "2026-12-14_07-00-00.zip";
  auto [tx, rx] = make_channel();

  // The zip is made beside the report folder as the folder's name plus .zip. The job posts a Log
  // line naming it, then ZipDone, and opens the rapports folder.
  zip_report_job(tx, report);
  auto msgs = drain(rx);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(std::get<msg::Log>(msgs[0]).line, "zip : " + zip.string());
  EXPECT_TRUE(fs::is_regular_file(zip));
  // The card's line ends on the zip made.
  ZipOutcome o = std::get<msg::ZipDone>(msgs[1]).outcome;
  EXPECT_EQ(o.zip, zip);
  EXPECT_FALSE(o.folder_error);
  // In language 0 the status line is a success that names only the zip's file name.
  EXPECT_EQ(shown_line(zip_status_line(o), 0),
            std::pair(true, std::string("Zip créé : 2026-12-14_07-00-00.zip")));

  // "Signaler": the form's address first, then the zip's folder.
  zip_for_form_job(tx, report, "https://example.invalid/form?x=1");
  msgs = drain(rx);
  ASSERT_EQ(msgs.size(), 2u);
  o = std::get<msg::ZipDone>(msgs[1]).outcome;
  EXPECT_FALSE(o.form_error);
  EXPECT_EQ(zip_status_line(o).ok, true);

  // Zipping ".." fails. The Log line starts with "!! zip : ", and the outcome has no zip.
  zip_report_job(tx, fs::path(".."));
  msgs = drain(rx);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(std::get<msg::Log>(msgs[0]).line.rfind("!! zip : ", 0), 0u);
  EXPECT_FALSE(std::get<msg::ZipDone>(msgs[1]).outcome.zip);

  // The opener is waited for a moment, so it ran in this order.
  const std::string folder = (dir / "rapports").string() + "\n";
  EXPECT_EQ(vxl_test::slurp(dir / "opened"), folder + "https://example.invalid/form?x=1\n" + folder);
  fs::remove_all(dir);
}

// Without zip, Python or an opener, the line says what failed and why, and
// the programs' complaints go to the log, not the launcher's error output.
TEST(WorkerThreads, ReportZipFailuresReachTheLogAndTheLine) {
  const fs::path dir = temp_dir("zip_fail");
  StandInPath path(dir / "bin");
  // The zip script exits 12 after two error lines, and python3 exits 1 after a traceback. No
  // xdg-open is on PATH.
  write_script(path.dir() / "zip", "echo 'zip warning: name not matched' >&2; echo 'zip error: Nothing to do!' >&2; exit 12\n");
  write_script(path.dir() / "python3", "echo 'Traceback (most recent call last):' >&2; echo 'OSError: disk full' >&2; exit 1\n");
  const fs::path report = dir / "rapports" / "2026-12-14_08-00-00";
  fs::create_directories(report);
  std::ofstream(report / "rapport.txt") << "type=bug\n";
  auto [tx, rx] = make_channel();

  // The launcher's own stderr must stay empty, because each program's error lines reach the log
  // prefixed with that program's name.
  testing::internal::CaptureStderr();
  zip_for_form_job(tx, report, "https://example.invalid/form");
  const std::string own_stderr = testing::internal::GetCapturedStderr();
  EXPECT_EQ(own_stderr, "");
  auto msgs = drain(rx);
  std::vector<std::string> log;
  for (std::size_t i = 0; i + 1 < msgs.size(); ++i) log.push_back(std::get<msg::Log>(msgs[i]).line);
  const std::vector<std::string> want_start = {"zip : zip warning: name not matched", "zip : zip error: Nothing to do!",
                                               "python3 : Traceback (most recent call last):",
                                               "python3 : OSError: disk full"};
  ASSERT_GE(log.size(), want_start.size());
  // Only the first four log lines are fixed; more Log lines may come before ZipDone.
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4), want_start);
  const ZipOutcome o = std::get<msg::ZipDone>(msgs.back()).outcome;
  ASSERT_TRUE(o.form_error);
  EXPECT_FALSE(o.zip);
  // The failure line names the form error first and then the zip failure. The zip part quotes each
  // program's last error line, joined by " · ".
  const auto shown = *shown_line(zip_status_line(o), 0);
  EXPECT_FALSE(shown.first);
  // No opener on the PATH: said in the player's words.
  EXPECT_EQ(shown.second, "Impossible d'ouvrir le formulaire : https://example.invalid/form (xdg-open n'est pas "
                          "installé). Zip non créé : zip : zip error: Nothing to do! · python3 : OSError: disk full");
  EXPECT_FALSE(shown.then_failed);
  fs::remove_all(dir);
}
