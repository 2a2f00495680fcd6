// The window's one long-lived record, owned by the GUI thread from the
// window's creation to its close. Worker threads never touch it: they post
// WorkerMsg values through a UiSender.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "f12_part.h"
#include "game_part.h"
#include "channel.h"
#include "jobs.h"
#include "mods_part.h"
#include "pictures_part.h"
#include "reports_part.h"
#include "saves_part.h"
#include "setup_part.h"
#include "updates_part.h"

struct ImGuiStyle;

namespace vxl {

// The window-system side the record needs: the interface zoom the loop
// applies between frames, the repaint deadline a frame asks for, and the
// wake-up that worker threads share through their UiSender.
struct GuiContext {
  float zoom = 1.0f;  // every interface size is multiplied by it
  // Seconds from the frame's start to the earliest repaint asked for.
  std::optional<double> repaint_after;
  void request_repaint_after(double seconds) {
    if (!repaint_after || seconds < *repaint_after) repaint_after = seconds;
  }
  void request_repaint() { request_repaint_after(0.0); }
  // What the window system said of this frame (set before drawing).
  bool focused = true;    // the window has the input focus (unknown counts as focused)
  bool had_input = false;  // the frame carries user input
  std::optional<std::pair<std::uint32_t, std::uint32_t>> screen;  // the display's size, pixels
};

inline constexpr std::size_t kLogLimit = 5000;

// Each area's state is a part of its own (`setup`, `saves`, `f12`,
// `reports`, `mods`, `updates`, `pictures`, `game`); what stays on the record
// itself is shared by all: the running job, the worker channel, the
// window-system context, the log and the list click guard.
struct LauncherApp {
  JobsState jobs;  // what runs, its progress and how the last job ended
  UiSender tx;
  UiReceiver rx{nullptr};
  GuiContext ctx;
  std::vector<std::string> log;  // at most the last kLogLimit lines (append_log)
  bool log_visible = false;
  double last_input_time = 0.0;

  SetupPart setup;
  SavesPart saves;
  F12Part f12;
  ReportsPart reports;
  ModsPart mods;
  UpdatesPart updates;
  PicturesPart pictures;
  GamePart game;

  // The language of the interface, for tr().
  std::uint8_t lang() const { return setup.lang(); }
};

// Appends a line to the log and keeps only the last kLogLimit.
void append_log(LauncherApp& app, std::string line);

// Called once the window exists: sets the look, tidies up after a
// self-update, loads both settings files, finds the project root and starts
// the first requirements check. `wake` asks the window for a repaint from
// any thread. Never fails.
std::unique_ptr<LauncherApp> create_app(std::function<void()> wake);

// Releases the record when the window closes (the menu music is closed if
// open); worker threads are not joined.
void drop_app(std::unique_ptr<LauncherApp> app);

// The launcher's colours on top of the dark theme, and its spacing.
void apply_launcher_visuals(ImGuiStyle& style);
void apply_launcher_spacing(ImGuiStyle& style);

}  // namespace vxl
