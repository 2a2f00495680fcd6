// The job runner against temporary project roots: exact log sequences, the
// environment and working folder a command sees, Stop at every moment, and
// the progress text.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "jobs.h"
#include "jobs_start.h"
#include "scratch_files.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path test_dir(const std::string& name) { return vxl_test::scratch_dir("main_jobs", name); }

// Collects what the runner posts; `on_line` runs on the job thread.
struct Recorder {
  std::mutex m;
  std::vector<std::string> lines;
  std::optional<bool> done;
  std::function<void(const std::string&)> on_line;

  vxl::JobSink sink() {
    return {[this](std::string line) {
              if (on_line) on_line(line);
              std::lock_guard lock(m);
              lines.push_back(std::move(line));
            },
            [this](bool ok, bool) {
              std::lock_guard lock(m);
              done = ok;
            }};
  }
};

// Runs the job on its own thread; a job that never ends fails the test
// instead of hanging it.
void run_job(vxl::JobControl& control, Recorder& rec, const std::vector<std::string>& commands,
             const fs::path& root) {
  auto sink = rec.sink();
  auto fut = std::async(std::launch::async, [&] { vxl::run_job_steps(control, sink, commands, root); });
  ASSERT_EQ(fut.wait_for(60s), std::future_status::ready) << "the job did not end";
}

using Lines = std::vector<std::string>;

// The record's channel, as the window's creator gives it one.
void open_channel(vxl::LauncherApp& app) {
  auto [tx, rx] = vxl::make_channel();
  app.tx = std::move(tx);
  app.rx = std::move(rx);
}

}  // namespace

TEST(JobRunner, LogSequences) {
  struct Case {
    const char* what;
    Lines commands;
    Lines expected;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"empty list", {}, {"== OK =="}, true},
      {"output lines, trailing blanks and empty lines",
       {"printf 'a  \\r\\n\\n   \\n\\tb\\t\\n'", "echo c"},
       {"> printf 'a  \\r\\n\\n   \\n\\tb\\t\\n'", "a", "\tb", "> echo c", "c", "== OK =="},
       true},
      {"first of two fails", {"echo x; exit 3", "echo never"}, {"> echo x; exit 3", "x", "== ÉCHEC / FAILED =="}, false},
      // Every command of a list reports its errors, also before a comment.
      {"error output of each command of a list",
       {"echo one >&2; echo two; echo three >&2 # a note"},
       {"> echo one >&2; echo two; echo three >&2 # a note", "one", "two", "three", "== OK =="},
       true},
      {"invalid UTF-8", {"printf 'a\\377b\\n'"}, {"> printf 'a\\377b\\n'", "a\xEF\xBF\xBD" "b", "== OK =="}, true},
      {"a command killed by a signal fails", {"kill -9 $$"}, {"> kill -9 $$", "== ÉCHEC / FAILED =="}, false},
      {"last line without line feed", {"printf 'end'"}, {"> printf 'end'", "end", "== OK =="}, true},
  };
  const fs::path root = test_dir("sequences");
  for (const auto& c : cases) {
    vxl::JobControl control;
    Recorder rec;
    run_job(control, rec, c.commands, root);
    EXPECT_EQ(rec.lines, c.expected) << c.what;
    EXPECT_EQ(rec.done, c.ok) << c.what;
    EXPECT_EQ(control.running_pid(), 0) << c.what;
  }
}

TEST(JobRunner, CommandSeesRootEnvironmentNullInputAndOwnGroup) {
  const fs::path root = test_dir("environment");
  vxl::JobControl control;
  Recorder rec;
  run_job(control, rec,
          {"pwd", "echo \"$VSLANG|$PYTHONUTF8|$PYTHONIOENCODING|$GIT_TERMINAL_PROMPT\"",
           // Standard input is the null device: cat ends at once.
           "cat; echo input-done",
           // Field 5 of /proc/<pid>/stat is the process group.
           "read -r pid comm state ppid pgid rest < /proc/$$/stat; [ \"$pgid\" = \"$$\" ] && echo own-group"},
          root);
  ASSERT_EQ(rec.lines.size(), 9u) << ::testing::PrintToString(rec.lines);
  EXPECT_EQ(fs::path(rec.lines[1]), fs::canonical(root));
  EXPECT_EQ(rec.lines[3], "1033|1|utf-8|0");
  EXPECT_EQ(rec.lines[5], "input-done");
  EXPECT_EQ(rec.lines[7], "own-group");
  EXPECT_EQ(rec.lines[8], "== OK ==");
}

TEST(JobRunner, MissingShellIsReportedAndFails) {
  const fs::path root = test_dir("noshell");
  const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", root.c_str(), 1);
  vxl::JobControl control;
  Recorder rec;
  run_job(control, rec, {"echo hi", "echo never"}, root);
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_EQ(rec.lines.size(), 3u) << ::testing::PrintToString(rec.lines);
  EXPECT_EQ(rec.lines[0], "> echo hi");
  EXPECT_EQ(rec.lines[1], "!! No such file or directory");  // the system's text alone
  EXPECT_EQ(rec.lines[2], "== ÉCHEC / FAILED ==");
  EXPECT_EQ(rec.done, false);
}

// Stop pressed when the command prints "go": the shell and what it started
// end (the sleep holds the pipe: the job could not end if it survived); a
// command that ignores SIGTERM runs to its end, and the job still ends as
// stopped without running the next command (a stop between commands).
TEST(JobRunner, StopWhenTheCommandSaysGo) {
  struct Case {
    const char* dir;
    std::string command;
    Lines expected;
  };
  const Case cases[] = {
      {"stop",
       "echo go; sleep 60; echo late",
       {"> echo go; sleep 60; echo late", "go", "== ARRÊTÉ / STOPPED =="}},
      {"ignore",
       "trap '' TERM; echo go; sleep 1; echo finished",
       {"> trap '' TERM; echo go; sleep 1; echo finished", "go", "finished", "== ARRÊTÉ / STOPPED =="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    vxl::JobControl control;
    Recorder rec;
    rec.on_line = [&control](const std::string& line) {
      if (line == "go") control.stop();
    };
    run_job(control, rec, {c.command, "echo never"}, test_dir(c.dir));
    EXPECT_EQ(rec.lines, c.expected);
    EXPECT_EQ(rec.done, false);
  }
}

// A Stop that lands after the runner looked at the flag but before the child
// was published still ends that child.
TEST(JobRunner, StopBeforeThePidIsPublished) {
  const fs::path root = test_dir("early");
  Recorder rec;
  vxl::JobControl control;
  control.stop();
  auto sink = rec.sink();
  auto fut =
      std::async(std::launch::async, [&] { return vxl::run_logged(control, sink, root, "sleep 60; echo late"); });
  ASSERT_EQ(fut.wait_for(60s), std::future_status::ready);
  EXPECT_FALSE(fut.get());
  EXPECT_EQ(rec.lines, (Lines{"> sleep 60; echo late"}));
}

// A child the launcher started for something else while the job ran (the
// game, a chooser) must not hold the job's pipe open.
TEST(JobRunner, EndsWhileAnUnrelatedChildLivesOn) {
  const fs::path root = test_dir("unrelated");
  vxl::JobControl control;
  Recorder rec;
  pid_t other = 0;
  rec.on_line = [&](const std::string& line) {
    if (line != "started") return;
    vxl::Command c;
    c.program = "sleep";
    c.args = {"120"};
    c.in = c.out = c.err = vxl::Stdio::Inherit;
    auto r = vxl::spawn_process(c);
    auto& child = std::get<vxl::ChildProcess>(r);
    other = child.pid();
    std::thread([child = std::move(child)]() mutable { child.wait(); }).detach();
  };
  run_job(control, rec, {"echo started; sleep 0.3; echo done"}, root);
  EXPECT_EQ(rec.lines, (Lines{"> echo started; sleep 0.3; echo done", "started", "done", "== OK =="}));
  ASSERT_GT(other, 0);
  EXPECT_EQ(::kill(other, 0), 0) << "the unrelated child should still run";
  ::kill(other, SIGKILL);
}

TEST(JobRunner, StartJobWithoutProjectRootIsDropped) {
  vxl::LauncherApp app;
  open_channel(app);
  vxl::start_job(app, vxl::JobKind::Build, {"echo hi"});
  EXPECT_TRUE(app.jobs.busy.is_idle());
  EXPECT_FALSE(app.jobs.progress.has_value());
  EXPECT_FALSE(app.log_visible);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(app.rx.try_recv().has_value());
}

TEST(JobRunner, StartJobPostsLinesThenJobDone) {
  const fs::path root = test_dir("start");
  vxl::LauncherApp app;
  open_channel(app);
  app.setup.project_root = root;
  app.jobs.last_ok = true;
  app.jobs.control->stop();  // left over from an earlier stop
  vxl::start_job(app, vxl::JobKind::Hd, {"echo one", "echo two"});
  EXPECT_EQ(app.jobs.busy, vxl::BusyState::running(vxl::JobKind::Hd));
  EXPECT_TRUE(app.log_visible);
  EXPECT_FALSE(app.jobs.last_ok.has_value());
  EXPECT_FALSE(app.jobs.control->stop_requested());
  ASSERT_TRUE(app.jobs.progress.has_value());
  EXPECT_EQ(app.jobs.progress->steps, 2u);
  EXPECT_EQ(app.jobs.progress->step, 0u);

  Lines lines;
  std::optional<bool> done;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    while (auto m = app.rx.try_recv()) {
      if (auto* log = std::get_if<vxl::msg::Log>(&*m)) lines.push_back(log->line);
      if (auto* d = std::get_if<vxl::msg::JobDone>(&*m)) done = d->ok;
    }
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(lines, (Lines{"> echo one", "one", "> echo two", "two", "== OK =="}));
  EXPECT_EQ(done, true);
}

TEST(JobProgressText, StepsCountsAndEstimate) {
  struct Case {
    std::uint64_t steps, step, total, done;
    double elapsed;
    std::uint8_t lang;
    std::string text;
    std::optional<float> fraction;
  };
  const std::vector<Case> cases = {
      {3, 2, 40, 10, 120, 0, "étape 2/3 · 10 / 40 · encore ≈ 6 min", 0.25f},
      {1, 1, 1000, 3, 60, 0, "3 / 1000 · encore ≈ 5 h 32", 0.003f},
      {3, 2, 40, 10, 120, 1, "step 2/3 · 10 / 40 · ≈ 6 min left", 0.25f},
      // The step reads 1 before the first command has begun.
      {2, 0, 0, 0, 0, 0, "étape 1/2 · préparation…", std::nullopt},
      {1, 1, 0, 5, 10, 1, "preparing…", std::nullopt},
      // Two done or fewer, or all done: no estimate; more than the total
      // counts as the total.
      {1, 1, 40, 2, 100, 0, "2 / 40", 0.05f},
      {1, 1, 40, 45, 100, 0, "40 / 40", 1.0f},
      {1, 1, 40, 20, 10, 0, "20 / 40 · moins d'une minute", 0.5f},
      {1, 1, 40, 20, 10, 1, "20 / 40 · under a minute", 0.5f},
      // 2.5 minutes left round away from zero; exactly one hour.
      {1, 1, 40, 10, 50, 0, "10 / 40 · encore ≈ 3 min", 0.25f},
      {1, 1, 20, 10, 3600, 1, "10 / 20 · ≈ 1 h 00 left", 0.5f},
      // A clock that cannot tell counts as no time spent.
      {1, 1, 40, 10, -5, 1, "10 / 40 · under a minute", 0.25f},
  };
  for (const auto& c : cases) {
    vxl::JobProgress p = vxl::new_job_progress(c.steps);
    p.step = c.step;
    p.total = c.total;
    p.done = c.done;
    const auto view = vxl::progress_view(p, c.elapsed, c.lang);
    EXPECT_EQ(view.text, c.text);
    ASSERT_EQ(view.fraction.has_value(), c.fraction.has_value()) << c.text;
    if (c.fraction) {
      EXPECT_FLOAT_EQ(*view.fraction, *c.fraction) << c.text;
    }
  }
  EXPECT_EQ(vxl::minutes_text(59), "59 min");
  EXPECT_EQ(vxl::minutes_text(60), "1 h 00");
  EXPECT_EQ(vxl::minutes_text(125), "2 h 05");
}

TEST(JobNames, Labels) {
  for (auto kind : vxl::kJobKinds) {
    const auto l = vxl::job_label(kind);
    const std::string_view name = vxl::job_name(kind);
    std::string_view fr = "Compilation en cours…", en = "Working…";
    if (name == "hd") fr = "Création du pack HD…", en = "Creating the HD pack…";
    if (name == "update") fr = "Mise à jour…", en = "Updating…";
    if (name == "launcher") fr = "Compilation du launcher…", en = "Building the launcher…";
    if (name == "hd-export") fr = "Export des images…", en = "Exporting pictures…";
    EXPECT_EQ(l.fr, fr) << name;
    EXPECT_EQ(l.en, en) << name;
  }
}

// The window's Stop: no folder is opened afterwards, and the job ends as
// stopped through the channel.
TEST(JobRunner, StopJobFromTheWindow) {
  const fs::path root = test_dir("window-stop");
  vxl::LauncherApp app;
  open_channel(app);
  app.setup.project_root = root;
  vxl::start_job(app, vxl::JobKind::HdExport, {"echo go; sleep 60", "echo never"});
  app.jobs.open_after_job = root / "export";

  Lines lines;
  std::optional<bool> done;
  bool stopped = false;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    while (auto m = app.rx.try_recv()) {
      if (auto* log = std::get_if<vxl::msg::Log>(&*m)) lines.push_back(log->line);
      if (auto* d = std::get_if<vxl::msg::JobDone>(&*m)) done = d->ok;
    }
    if (!stopped && !lines.empty() && lines.back() == "go") {
      app.jobs.stop();
      stopped = true;
      EXPECT_FALSE(app.jobs.open_after_job.has_value());
    }
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(lines, (Lines{"> echo go; sleep 60", "go", "== ARRÊTÉ / STOPPED =="}));
  EXPECT_EQ(done, false);
  EXPECT_EQ(app.jobs.control->running_pid(), 0);
}
