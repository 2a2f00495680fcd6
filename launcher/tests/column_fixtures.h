// A scratch project for the left column's tests: a project root whose built
// engine is a stand-in that records its arguments, a game folder, stand-in
// desktop programs first on PATH, and the channel drained until a message.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app.h"
#include "channel.h"
#include "frame_update.h"
#include "saves_fixtures.h"
#include "scratch_files.h"

namespace vxl_test {

namespace fs = std::filesystem;

// An executable shell script.
inline void stand_in(const fs::path& bin, const std::string& name, const std::string& body) {
  fs::create_directories(bin);
  write_text(bin / name, "#!/bin/sh\n" + body + "\n");
  fs::permissions(bin / name, fs::perms::owner_all);
}

// A script body appending its name and each argument in brackets to `log`.
inline std::string record_calls(const fs::path& log) {
  return "{ printf '%s\\n' \"$(basename \"$0\")\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> '" +
         log.string() + "'";
}

// Polls until `done` holds, for at most five minutes: a real build on a
// loaded machine takes more than one, and a slow machine should only make
// the test slower.
inline bool wait_for(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A project with a French game recognised and an engine that records how
// it was started into <root>/engine-args.
struct ScratchProject {
  fs::path base, root, game, bin, calls;
  std::unique_ptr<vxl::LauncherApp> app = std::make_unique<vxl::LauncherApp>();

  explicit ScratchProject(const std::string& name) {
    base = fresh_dir(name);
    root = base / "root";
    game = base / "game";
    bin = base / "bin";
    calls = base / "calls.txt";
    fs::create_directories(root / "build");
    fs::create_directories(game);
    stand_in(root / "build", "pellam", record_calls(root / "engine-args"));
    stand_in(bin, "xdg-open", record_calls(calls));
    auto [tx, rx] = vxl::make_channel();
    app->tx = tx;
    app->rx = std::move(rx);
    app->setup.project_root = root;
    app->setup.report.done = true;
    app->setup.report.game_dir = game;
    app->setup.report.build_dir = root / "build";
    app->setup.report.built = true;
    app->setup.report.engine_can_load_save = true;
    app->setup.report.version = vxl::VersionKnown{vxl::GameVersion::fr};
  }

  // Drains the channel into the app until a message of type T was handled.
  template <class T>
  bool drain_until() {
    bool seen = false;
    const bool ok = wait_for([&] {
      while (auto m = app->rx.try_recv()) {
        seen = seen || std::holds_alternative<T>(*m);
        vxl::handle_message(*app, std::move(*m));
      }
      return seen;
    });
    return ok;
  }

  std::string engine_args() const { return slurp(root / "engine-args"); }
};

}  // namespace vxl_test
