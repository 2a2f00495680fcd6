// The window's one long-lived record, owned by the GUI thread from the
// window's creation to its close. Worker threads never touch it: they post
// WorkerMsg values through a UiSender.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_actions.h"
#include "main_art.h"
#include "main_card_preview.h"
#include "main_channel.h"
#include "main_jobs.h"
#include "main_list_guard.h"
#include "mods.h"
#include "music.h"
#include "reports.h"
#include "saves.h"
#include "saves_f12.h"
#include "settings.h"
#include "settings_game.h"
#include "version_repo.h"
#include "version_requirements.h"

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

// The header's shade made into a texture of pixel rows, for the header rows
// it was made for; an absent handle records a failed make.
struct HeaderShadeTexture {
  std::optional<TextureRef> texture;
  float top = 0.0f, bottom = 0.0f;
  int first_row = 0, rows = 0;  // the pixel rows the texture covers
};


// Fields of other areas (saves, mods, reports, pictures, music) are added
// beside these by their own code.
struct LauncherApp {
  JobsState jobs;  // what runs, its progress and how the last job ended
  ArtState art;
  UiSender tx;
  UiReceiver rx{nullptr};
  LauncherSettings settings;
  LauncherSettings settings_saved;
  GameSettings game_settings;
  GameSettings game_settings_saved;
  RequirementsReport report;
  std::vector<std::string> log;  // at most the last 5000 lines
  SaveFolderInfo saves;          // the recognised version's saves
  std::vector<std::pair<std::uint8_t, SaveFolderInfo>> other_saves;
  std::vector<ModInfo> mods;
  std::vector<std::string> upscayl_models;
  std::string upscayl_model = "digital-art-4x";
  std::string new_mod_name;
  std::array<std::string, 4> part_models = {"digital-art-4x", "digital-art-4x", "digital-art-4x", "digital-art-4x"};
  std::vector<BugReport> reports;
  std::vector<F12SaveEntry> f12_saves;
  std::optional<std::filesystem::path> project_root;
  std::optional<UpdateInfo> update_info;
  std::optional<std::filesystem::path> old_launcher;
  // The program's own path as it was at start-up: a launcher rebuild renames
  // the running file, after which the system reports the new name.
  std::optional<std::filesystem::path> program_path;
  std::optional<std::filesystem::path> pending_restore;
  std::optional<std::filesystem::path> upscayl_bin;
  std::optional<std::filesystem::path> pending_f12_delete;
  std::optional<std::filesystem::path> pending_report_delete;
  std::optional<std::string> update_error;
  StatusLine saves_status;
  StatusLine mods_status;
  StatusLine f12_status;
  StatusLine reports_status;
  std::optional<std::int32_t> last_exit_code;
  std::optional<std::uint32_t> pending_delete_slot;
  // Keeps the second click of a double click off the rows a list change
  // moved under the pointer (the left column's lists).
  ListClickGuard list_guard;
  MusicPlayer music;
  PreviewState preview;  // the preview card's textures, divider and render key
  std::optional<HeaderShadeTexture> header_shade;
  // F12-menu save path (its bytes) -> thumbnail; an absent handle records a
  // failed load.
  std::map<std::string, std::optional<TextureRef>> thumbnails;
  GuiContext ctx;
  // Makes the textures of the pictures; none: pictures are not shown.
  std::shared_ptr<TextureFactory> textures;
  double last_input_time = 0.0;
  std::optional<std::pair<std::int32_t, std::int32_t>> scale_monitor;
  std::array<bool, 4> hd_parts = {true, true, true, false};
  float header_clock = 0.0f;
  bool game_running = false;
  bool log_visible = false;
  bool update_check_running = false;
  bool first_report_seen = false;
  // A check was asked for while one ran: run it when that one ends.
  bool requirements_recheck = false;
  bool launcher_rebuilt = false;
  bool same_model_for_all = true;
  bool export_confirm_open = false;
  bool music_was_playing = false;
  bool show_all_f12 = false;
  std::optional<bool> setup_view;  // none: not decided yet

  // The language of the interface, for tr().
  std::uint8_t lang() const { return settings.lang; }
};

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
