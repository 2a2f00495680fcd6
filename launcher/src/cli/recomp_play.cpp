// --play: the built engine started on the data folder's copy, its error
// output kept in logs/pellam.log.
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "copie_swap.h"
#include "plat_file.h"
#include "plat_log.h"
#include "plat_process.h"
#include "recomp_modes.h"
#include "settings.h"
#include "version.h"

namespace fs = std::filesystem;

namespace vxl {

int play_game(const fs::path& root, const fs::path& data, const std::vector<std::string>& extra,
              const vxr::KnownDigests& table, std::chrono::milliseconds wait, std::FILE* err) {
  const fs::path cd = data / "cd";
  // A --prepare running on the folder is replacing the copy or building the
  // engine: the game starts once it is done, never on a copy or an engine
  // half made. Not past `wait`: the copy is then not ready to play (3).
  std::optional<FolderLock> lock;
  lock.emplace(data, wait, [&] {
    std::fprintf(err, "Another launcher is preparing the game in %s: waiting for it to finish.\n",
                 data.c_str());
    std::fflush(err);
  });
  if (lock->busy()) {
    std::fprintf(
        err, "The game in %s is still being prepared by another launcher: try again once it has finished.\n",
        data.c_str());
    return 3;
  }
  // A swap a killed --prepare left unfinished: the whole copy it leads to
  // runs, never a half one.
  const SwapRecovery recovered = recover_copy_swap(data, DataFolderLock::HeldByCaller);
  for (const RecordSetAside& aside : recovered.set_aside)
    std::fprintf(err, "%s\n", record_set_aside_text(data, aside).c_str());
  if (recovered.error) {
    std::fprintf(err, "Could not move the copied files into %s: %s\n", cd.c_str(),
                 recovered.error.message().c_str());
    return 3;
  }
  // A copy whose PELLAM.EXE is gone is named as such, not as no copy.
  if (!has_game_exe(cd) && is_dir(cd)) {
    std::fprintf(err, "The game is not set up: press Set Up in Corvane (%s is missing).\n",
                 (cd / "PELLAM.EXE").c_str());
    return 3;
  }
  // A copy that is not what its list names (a file gone, or one added) is
  // not set up either, and the file is named; one from before lists were
  // kept plays as it did.
  if (const CopyCheck whole = check_copy(data);
      whole.kind != CopyCheck::Kind::Whole && whole.kind != CopyCheck::Kind::Unlisted) {
    std::fprintf(err, "%s Press Set Up in Corvane to copy the CD again.\n",
                 copy_not_whole_text(data, whole).c_str());
    return 3;
  }
  auto v = known_version(check_game_version(cd, table));
  if (!v) {
    std::fprintf(err, "The game is not set up: press Set Up in Corvane (no copy of the game in %s).\n",
                 cd.c_str());
    return 3;
  }
  const fs::path engine = build_dir_name(root, *v) / "pellam";
  std::error_code ec;
  if (!fs::is_regular_file(engine, ec)) {
    std::fprintf(err, "The game is not built: press Set Up in Corvane (%s is missing).\n", engine.c_str());
    return 3;
  }
  const fs::path saves = saves_dir_name(data, *v);
  fs::create_directories(saves, ec);
  // A file, as the window's game gets: nothing the game writes depends on
  // this process, or a front end, still reading.
  const int log = open_game_log(data / "logs", ec);

  auto exe = vxr::find_file_nocase_opt(cd, "PELLAM.EXE");
  Command cmd;
  cmd.program = engine.string();
  cmd.args = {"--cd",    cd.string(),   "--exe",    (exe ? *exe : cd / "PELLAM.EXE").string(),
              "--hd",    cd.string(),   "--root",   data.string(),
              "--saves", saves.string(), "--config", (data / "settings.ini").string(),
              "--son"};
  cmd.args.insert(cmd.args.end(), extra.begin(), extra.end());
  cmd.cwd = root;
  cmd.env = {{"CORVANE_DATA", data.string()}};
  cmd.in = Stdio::Null;
  cmd.out = Stdio::Null;
  cmd.err = log >= 0 ? Stdio::Fd : Stdio::Null;
  cmd.err_fd = log;
  auto started = spawn_process(cmd);
  if (log >= 0) ::close(log);
  // The game may run for hours: another --prepare need not wait for it.
  lock.reset();
  if (auto* why = std::get_if<std::string>(&started)) {
    std::fprintf(err, "Could not start %s: %s\n", engine.c_str(), why->c_str());
    return 1;
  }
  auto status = std::get<ChildProcess>(started).wait();
  if (!status || !status->exited) return 1;
  return status->code & 0xFF;
}

void remember_game_path(const fs::path& data) {
  // Before any thread exists, so changing the environment is safe.
  ::setenv("CORVANE_DATA", data.c_str(), 1);
  std::error_code ec;
  const fs::path ini = data / "launcher.ini", cd = data / "cd";
  // The window then finds the whole copy; one that cannot be put back is
  // not there to remember, nor one another launcher is still preparing.
  const FolderLock lock(data, kDataFolderWait, [&] {
    std::fprintf(stderr, "Another launcher is preparing the game in %s: waiting for it to finish.\n",
                 data.c_str());
  });
  if (lock.busy()) return;
  recover_copy_swap(data, DataFolderLock::HeldByCaller);
  if (fs::is_regular_file(ini, ec) || !has_game_exe(cd) || holds_line_break(cd.native())) return;
  replace_file(ini, "game_path=" + cd.string() + "\n");
}

}  // namespace vxl
