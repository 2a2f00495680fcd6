/*
 * Sets up the launcher's look and its starting state. Two functions set the ImGui style: one fills
 * the dark purple and yellow palette and the rounding, the other the spacing. create_app builds
 * the LauncherApp in a fixed order: style first, then the message channel, launcher and game
 * settings with saved copies, and music. Then come the report, save and mod lists, a default game
 * path, and finally the requirements check. append_log caps the log, and drop_app closes music and
 * the receiver before freeing the app.
 */
#include "app.h"

#include <imgui.h>

#include <system_error>

#include "lists.h"
#include "tasks.h"
#include "music.h"
#include "plat_program.h"
#include "reports.h"
#include "saves_f12.h"
#include "version_repo.h"
#include "version_requirements.h"

namespace vxl {
namespace fs = std::filesystem;

namespace {

// Maps 0–255 channels to ImGui's 0–1 floats with full opacity, e.g. 106 gives about 0.416.
ImVec4 rgb(int r, int g, int b) { return ImVec4(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f); }

// `extracted/iso` beside the project root, when it holds the game.
std::optional<std::string> default_game_path(const fs::path& root) {
  const auto found = find_game_exes(root / ".." / "extracted" / "iso");
  if (!found) return std::nullopt;
  std::error_code ec;
  // When canonicalising fails, the path as found is kept instead of giving up.
  fs::path canon = fs::canonical(*found, ec);
  std::string text = ec ? found->string() : canon.string();
  if (text.starts_with("\\\\?\\")) text.erase(0, 4);
  return text;
}

}  // namespace

void apply_launcher_visuals(ImGuiStyle& style) {
  ImGui::StyleColorsDark(&style);
  ImVec4* c = style.Colors;
  c[ImGuiCol_WindowBg] = rgb(20, 17, 36);  // the panels
  // A transparent child background lets child regions show the panel colour behind them.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = rgb(31, 27, 56);        // floating windows
  c[ImGuiCol_FrameBg] = rgb(14, 12, 26);        // text fields
  c[ImGuiCol_TableRowBgAlt] = rgb(31, 27, 56);  // striped rows
  c[ImGuiCol_TextSelectedBg] = rgb(106, 63, 208);
  c[ImGuiCol_Header] = rgb(106, 63, 208);
  c[ImGuiCol_Border] = rgb(74, 58, 140);
  c[ImGuiCol_Separator] = rgb(74, 58, 140);
  c[ImGuiCol_Button] = rgb(44, 38, 82);
  c[ImGuiCol_ButtonHovered] = rgb(61, 52, 112);
  c[ImGuiCol_ButtonActive] = rgb(85, 72, 154);
  c[ImGuiCol_FrameBgHovered] = rgb(61, 52, 112);
  c[ImGuiCol_FrameBgActive] = rgb(85, 72, 154);
  c[ImGuiCol_HeaderHovered] = rgb(61, 52, 112);
  c[ImGuiCol_HeaderActive] = rgb(85, 72, 154);
  c[ImGuiCol_SliderGrab] = rgb(106, 63, 208);
  c[ImGuiCol_SliderGrabActive] = rgb(255, 210, 0);
  c[ImGuiCol_CheckMark] = rgb(255, 210, 0);
  c[ImGuiCol_NavHighlight] = rgb(255, 210, 0);
  style.FrameRounding = 8.0f;
  style.GrabRounding = 8.0f;
  style.PopupRounding = 8.0f;
  style.ChildRounding = 8.0f;
  style.ScrollbarRounding = 8.0f;
  style.TabRounding = 8.0f;
  style.WindowRounding = 0.0f;  // the panels fill the window
  style.WindowBorderSize = 0.0f;
  style.FrameBorderSize = 1.0f;
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
}

void apply_launcher_spacing(ImGuiStyle& style) {
  style.ItemSpacing = ImVec2(8.0f, 7.0f);
  style.FramePadding = ImVec2(10.0f, 5.0f);
}

void append_log(LauncherApp& app, std::string line) {
  app.log.push_back(std::move(line));
  // Keeps only the newest kLogLimit lines: with a limit of 3 and 4 lines, the oldest one is
  // erased.
  if (app.log.size() > kLogLimit) app.log.erase(app.log.begin(), app.log.end() - kLogLimit);
}

std::unique_ptr<LauncherApp> create_app(std::function<void()> wake) {
  auto app = std::make_unique<LauncherApp>();
  // Fonts are installed by the window before this runs; colours and spacing
  // are the window's base style, which the interface zoom rescales.
  ImGuiStyle& style = ImGui::GetStyle();
  apply_launcher_visuals(style);
  apply_launcher_spacing(style);

  app->updates.program_path = program_path();
  // Cleanup runs only when the program's own path could be found.
  if (app->updates.program_path) remove_old_launcher(*app->updates.program_path);

  auto [tx, rx] = make_channel(std::move(wake));
  app->tx = std::move(tx);
  app->rx = std::move(rx);

  app->setup.settings = load_settings();
  app->game.music = new_music_player(app->setup.settings.lang, app->setup.settings.music_volume);
  // The player is always created, but a muted setting leaves it silent at start.
  if (!app->setup.settings.music_mute) music_start(app->game.music);
  app->setup.project_root = find_project_root();
  // These copies hold what was loaded from disk, so later edits can be told apart from it.
  app->setup.settings_saved = app->setup.settings;
  app->setup.game_settings = load_game_settings();
  app->setup.game_settings_saved = app->setup.game_settings;

  app->reports.list = list_reports();
  refresh_lists(app->saves, app->f12, app->setup);
  rescan_mods(app->mods, app->pictures, app->setup);

  // Only the live settings change, so the first frame writes launcher.ini.
  if (app->setup.settings.game_path.empty() && app->setup.project_root) {
    if (auto path = default_game_path(*app->setup.project_root))
      app->setup.settings.game_path = std::move(*path);
  }
  // Runs after the default game path may have been filled in, so the check sees it; results come
  // back through tx.
  spawn_requirements_check(app->setup, app->jobs, app->tx);
  return app;
}

void drop_app(std::unique_ptr<LauncherApp> app) {
  // A null app is ignored.
  if (!app) return;
  // Music is closed only if it was opened, and both flags are cleared afterwards either way.
  if (app->game.music.open) music_close(app->game.music);
  app->game.music.open = false;
  app->game.music.playing = false;
  app->rx.close();
  app.reset();
}

}  // namespace vxl
