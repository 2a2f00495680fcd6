// --prepare: the copy imported into the data folder's cd, recognised and
// built, with progress lines on standard output.
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <system_error>

#include "copie.h"
#include "copie_swap.h"
#include "jobs.h"
#include "plat_file.h"
#include "plat_process.h"
#include "plat_text.h"
#include "recomp_modes.h"
#include "version.h"
#include "version_repo.h"

namespace fs = std::filesystem;

namespace vxl {

int prepare_game(const fs::path& root, const fs::path& data, const std::optional<fs::path>& game,
                 std::FILE* out, const vxr::KnownDigests& table, std::chrono::milliseconds wait) {
  print_progress(out, 0.0, "Checking your copy of the game");
  // One run at a time on a data folder, from the first look at cd to
  // prepared.txt: a second one would empty the first's cd.tmp, or swap it
  // in half made, and remove prepared.txt under it.
  const FolderLock lock(data, wait, [&] {
    print_progress(out, 0.0, "Waiting for another preparation of the game in this data folder to end");
  });
  if (lock.busy()) {
    print_line(out, "Another launcher is still preparing the game in " + data.string() +
                        ": try again once it has finished.");
    return 1;
  }
  const fs::path cd = data / "cd", tmp = data / "cd.tmp", prepared_path = data / "prepared.txt";
  std::error_code ec;
  // A swap a killed run left unfinished is finished before anything looks
  // at cd; a cd.tmp without its record was never whole, and no other run
  // is filling it now.
  const SwapRecovery recovered = recover_copy_swap(data, DataFolderLock::HeldByCaller);
  for (const RecordSetAside& aside : recovered.set_aside) print_line(out, record_set_aside_text(data, aside));
  if (recovered.error) {
    print_line(out, "Could not move the copied files into " + cd.string() + ": " + recovered.error.message());
    return 1;
  }
  // A folder, a link or a FIFO at prepared.txt's name is no record of a
  // build, and would refuse the one written at the end on every run.
  std::error_code aside_error;
  if (auto aside = set_aside_unless_file(prepared_path, aside_error))
    print_line(out, record_set_aside_text(data, *aside));
  if (aside_error) {
    print_line(out, "Could not set aside " + prepared_path.string() + ": " + aside_error.message());
    return 1;
  }
  fs::remove_all(tmp, ec);
  const std::string release = project_version(root);

  std::string fingerprint;
  if (game) fingerprint = source_fingerprint(*game);

  std::optional<PreparedInfo> old;
  if (auto text = read_whole_file(prepared_path, kSmallFileCap)) old = parse_prepared(*text);
  const std::optional<GameVersion> built = old ? version_from_code(old->lang) : std::nullopt;
  // The copy is taken as the one built only while its files still give the
  // version it was built for: a damaged copy is never "Already built".
  // Nor is a copy with a file gone from its list (or with no list).
  const bool copy_as_built = built && check_copy(data).kind == CopyCheck::Kind::Whole &&
                             known_version(check_game_version(cd, table)) == built;
  if (copy_as_built && is_regular(build_dir_name(root, *built) / "pellam") && old->release == release &&
      (!game || old->source == fingerprint)) {
    print_progress(out, 1.0, "Already built");
    return 0;
  }
  fs::remove(prepared_path, ec);

  std::string source;
  if (game && copy_as_built && old->source == fingerprint) {
    source = fingerprint;
  } else if (game) {
    if (!fs::exists(*game, ec)) {
      print_line(out, "wrong-input game This file or folder doesn't exist anymore: " + game->string());
      return 1;
    }
    int last_percent = -1;
    auto err = import_game_copy(*game, tmp, [&](const std::string& name, float f) {
      prepare_copy_progress(last_percent, name, f, out);
    });
    if (err) {
      fs::remove_all(tmp, ec);
      if (err->kind == ImportError::Kind::WrongInput)
        print_line(out, "wrong-input game " + err->text);
      else
        print_line(out, "Could not copy the game's files from your copy: " + err->text);
      return 1;
    }
    const SwapRecovery swapped = swap_in_copy(data, DataFolderLock::HeldByCaller);
    for (const RecordSetAside& aside : swapped.set_aside) print_line(out, record_set_aside_text(data, aside));
    if (swapped.error) {
      print_line(out, "Could not move the copied files into " + cd.string() + ": " + swapped.error.message());
      return 1;
    }
    source = fingerprint;
  } else {
    if (!has_game_exe(cd)) {
      // A copy there whose PELLAM.EXE is gone: the file is named.
      const std::string missing = is_dir(cd) ? " (" + (cd / "PELLAM.EXE").string() + " is missing)" : "";
      print_line(out, "wrong-input game The game's files are needed to build it" + missing +
                          ": pick your CD image (.iso), a .zip of the CD, or the CD's folder.");
      return 1;
    }
    source = old ? old->source : std::string();
  }

  print_progress(out, 0.30, "Recognizing the version of the game");
  VersionCheck check = check_game_version(cd, table);
  if (auto* u = std::get_if<VersionUnknown>(&check)) {
    print_line(out, "wrong-input game This PELLAM.EXE is not a known version of the game (MD5 " + u->digest +
                        "). Known: the French, English, German, Spanish and Polish CDs.");
    return 1;
  }
  if (std::holds_alternative<VersionIntroMismatch>(check)) {
    print_line(
        out,
        "wrong-input game INTRO.EXE doesn't match PELLAM.EXE in this copy: the CD's files are mixed or "
        "damaged.");
    return 1;
  }
  // Only a copy whole by the list made when it was copied is built on.
  if (const CopyCheck whole = check_copy(data); whole.kind != CopyCheck::Kind::Whole) {
    print_line(out, "wrong-input game " + copy_not_whole_text(data, whole) +
                        " Pick your CD image (.iso), a .zip of the CD, or the CD's folder again.");
    return 1;
  }
  const GameVersion v = std::get<VersionKnown>(check).version;
  print_progress(out, 0.35,
                 "Translating and compiling the game (" + std::string(game_language_name(v)) +
                     " version), about a minute the first time");

  const std::string command = "sh build_zig.sh " + shell_quote(cd.string());
  Command cmd = shell_command(command);
  cmd.cwd = root;
  auto started = spawn_process(cmd);
  if (auto* err = std::get_if<std::string>(&started)) {
    print_line(out, "Could not start the build (" + command + "): " + *err);
    return 1;
  }
  ChildProcess child = std::move(std::get<ChildProcess>(started));
  double fraction = 0.35;
  int fd = child.take_stdout();
  for_each_output_line(fd, [&](std::string text) {
    print_line(out, text);
    fraction = std::min(fraction + 0.02, 0.95);
    print_progress(out, fraction, "Translating and compiling the game");
  });
  ::close(fd);
  auto status = child.wait();

  const fs::path build = build_dir_name(root, v);
  if (!status || !status->success() || !is_regular(build / "pellam")) {
    print_line(
        out,
        "The game could not be built. The full log (Open Full Log) has the details; please send it with a "
        "bug report.");
    return 1;
  }
  write_build_stamp(root, build);
  if (auto why = replace_file(prepared_path, format_prepared({release, std::string(lang_code(v)), source}))) {
    print_line(out, "Could not write " + prepared_path.string() + ": " + why.message());
    return 1;
  }
  print_ready(out);
  return 0;
}

}  // namespace vxl
