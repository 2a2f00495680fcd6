// Runs one action on the player's files so that a test can kill it midway:
//   saves_kill_worker delete <dir> <slot>
//   saves_kill_worker import <dir> <file>
//   saves_kill_worker restore <dir> <backup folder>
//   saves_kill_worker backup <dir>
//   saves_kill_worker settings <settings.ini>     (the game's settings: fullscreen on)
//   saves_kill_worker launcher                    (launcher.ini in CORVANE_DATA: language English)
// Writes "R" on standard output right before the action starts and "D" right
// after it ends; exits 1 when the action reports a failure.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "saves.h"
#include "settings.h"
#include "settings_game.h"

namespace {

template <class Result>
int report(const Result& r) {
  if (::write(1, "D", 1) != 1) return 2;
  if (vxl::file_failed(r)) {
    std::fprintf(stderr, "%s\n", vxl::file_error_text(r).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s delete|import|restore|backup|settings|launcher ARGS\n", argv[0]);
    return 2;
  }
  const std::string op = argv[1];
  if (::write(1, "R", 1) != 1) return 2;
  if (op == "delete" && argc == 4)
    return report(vxl::delete_save(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10))));
  if (op == "import" && argc == 4) return report(vxl::import_save(argv[2], argv[3]));
  if (op == "restore" && argc == 4) return report(vxl::restore_backup(argv[2], argv[3]));
  if (op == "backup" && argc == 3) return report(vxl::backup_saves(argv[2], ""));
  if (op == "settings" && argc == 3) {
    const vxl::GameSettings before = vxl::default_game_settings(false);
    vxl::GameSettings now = before;
    now.fullscreen = true;
    const auto error = vxl::save_game_settings_to(argv[2], now, before);
    if (::write(1, "D", 1) != 1) return 2;
    if (error) std::fprintf(stderr, "%s\n", error->text.c_str());
    return error ? 1 : 0;
  }
  if (op == "launcher" && argc == 2) {
    vxl::LauncherSettings s = vxl::load_settings();
    s.lang = 1;
    vxl::save_settings(s);
    if (::write(1, "D", 1) != 1) return 2;
    return 0;
  }
  std::fprintf(stderr, "unknown action or wrong arguments: %s\n", op.c_str());
  return 2;
}
