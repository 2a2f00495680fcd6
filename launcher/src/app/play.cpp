#include "play.h"

#include <system_error>
#include <utility>

#include "app.h"
#include "tasks.h"
#include "music.h"
#include "plat_file.h"
#include "plat_log.h"
#include "plat_text.h"
#include "recomp/version.h"
#include "settings.h"

namespace vxl {

namespace fs = std::filesystem;

GameVersion window_version(const SetupPart& setup) {
  return recognised_version(setup.report).value_or(GameVersion::fr);
}

fs::path hd_folder(std::string_view install_dir, GameVersion version, bool version_known,
                   const std::optional<fs::path>& project_root, const fs::path& game_dir) {
  const std::string_view dir = trim_ws(install_dir);
  if (!dir.empty()) return fs::path(std::string(dir));
  if (version_known && version == GameVersion::fr && project_root) {
    fs::path installed = *project_root / ".." / "Install" / "C" / "PELLAM";
    if (is_dir(installed)) return installed;
  }
  return game_dir;
}

// The folder above `p`; empty when it has none ("/" or a single relative
// name). A trailing separator does not count as a last component.
static fs::path parent_folder(const fs::path& p) {
  fs::path q = p;
  if (q.has_relative_path() && !q.has_filename()) q = q.parent_path();
  if (!q.has_relative_path()) return {};
  return q.parent_path();
}

std::optional<fs::path> game_saves_dir(const SetupPart& setup) {
  return saves_folder_for(env_text("CORVANE_DATA"), setup.project_root, window_version(setup));
}

std::vector<std::string> engine_args(const EngineStart& s) {
  std::vector<std::string> args = {
      "--cd",   s.game_dir.string(),           "--exe",   s.exe.string(), "--hd", s.hd.string(),
      "--root", parent_folder(s.hd).string(), "--saves", s.saves.string(),
  };
  if (s.sound) args.emplace_back("--son");
  if (s.save || s.skip_intro) args.emplace_back("--sans-intro");
  if (s.save) {
    args.emplace_back("--charger");
    args.push_back(std::to_string(*s.save));
  }
  if (s.verbose) args.emplace_back("-v");
  return args;
}

std::string command_display(const Command& cmd) {
  std::string text;
  if (cmd.cwd) text += "cd \"" + cmd.cwd->string() + "\" && ";
  text += "\"" + cmd.program + "\"";
  for (const auto& a : cmd.args) text += " \"" + a + "\"";
  return text;
}

std::optional<Command> engine_command(const SetupPart& setup, std::optional<std::uint32_t> save) {
  if (!setup.project_root || !setup.report.game_dir) return std::nullopt;
  const fs::path& game = *setup.report.game_dir;
  const GameVersion version = window_version(setup);
  const bool known = recognised_version(setup.report).has_value();

  EngineStart s;
  s.game_dir = game;
  s.exe = vxr::find_file_nocase_opt(game, "PELLAM.EXE").value_or(game / "PELLAM.EXE");
  s.hd = hd_folder(setup.settings.install_dir, version, known, setup.project_root, game);
  s.saves = *saves_folder_for(env_text("CORVANE_DATA"), setup.project_root, version);
  s.sound = setup.settings.sound;
  s.skip_intro = setup.settings.skip_intro;
  s.verbose = setup.settings.verbose;
  s.save = save;

  Command cmd;
  cmd.program = (setup.report.build_dir / "pellam").string();
  cmd.args = engine_args(s);
  cmd.cwd = *setup.project_root;
  cmd.in = Stdio::Null;
  cmd.out = Stdio::Null;
  // Into the game's log (launch_game gives it); the null device without one.
  cmd.err = Stdio::Fd;
  return cmd;
}

void launch_game(LauncherApp& app, std::optional<std::uint32_t> save) {
  auto cmd = engine_command(app.setup, save);
  if (!cmd) return;
  // The engine saves into that folder; a failure shows up in the game itself.
  std::error_code ec;
  fs::create_directories(*game_saves_dir(app.setup), ec);

  append_log(app, "> " + command_display(*cmd));
  app.game.last_exit_code.reset();

  // The game writes its error output into a file that the watcher follows,
  // never into a pipe: a pipe's reader dies with the window, and the game's
  // next line would end it.
  std::optional<fs::path> logs;
  if (auto config = config_dir()) logs = *config / "logs";
  std::error_code log_error;
  const int log = logs ? open_game_log(*logs, log_error) : -1;
  if (logs && log < 0) append_log(app, "!! " + (*logs / kGameLogName).string() + " : " + log_error.message());
  FollowedFile output(log);
  cmd->err_fd = log;

  auto started = spawn_process(*cmd);
  if (auto* error = std::get_if<std::string>(&started)) {
    append_log(app, "!! " + *error);
    app.log_visible = true;
    return;
  }
  // Without its watcher the game's end would never be seen and the options
  // would stay locked: report it like a failed start (the child is reaped
  // when its handle goes).
  try {
    spawn_game_watch(app.tx, std::move(std::get<ChildProcess>(started)), std::move(output));
  } catch (const std::system_error& e) {
    append_log(app, "!! " + std::string(e.what()));
    app.log_visible = true;
    return;
  }
  app.game.running = true;
  if (app.game.music.open) platform_media_channel().send("pause " + std::string(kMusicAlias));
  app.game.music_was_playing = app.game.music.playing;
  app.game.music.playing = false;
}

std::optional<std::uint32_t> choose_resume_slot(const SetupPart& setup, const SavesPart& saves) {
  return pick_resume_slot(setup.settings.resume, setup.settings.resume_slot, saves.folder);
}

}  // namespace vxl
