// The launcher's two windowless modes for an outside caller: --prepare (import
// the copy, recognise it, build) and --play (start the built engine).
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "recomp/version.h"

namespace vxl {

// Whether the process ends with a code or opens the window.
struct CliOutcome {
  enum class Kind { Exit, OpenGui };
  Kind kind = Kind::OpenGui;
  int code = 0;
  // Set when the window opens after --play --launcher (the entry treats both
  // kinds of OpenGui alike).
  bool for_caller = false;

  static CliOutcome exit(int c) { return {Kind::Exit, c, false}; }
  static CliOutcome open_gui(bool caller = false) { return {Kind::OpenGui, 0, caller}; }
  bool operator==(const CliOutcome&) const = default;
};

// The arguments after the program name, as parsed.
struct CliArgs {
  bool prepare = false;
  bool play = false;
  bool launcher = false;
  std::optional<std::string> data;  // an empty value is kept
  std::optional<std::string> game;  // an empty value counts as none
  std::vector<std::string> extra;   // everything else, for the engine
  bool operator==(const CliArgs&) const = default;
};

// The arguments are bytes as the caller gave them: flags are compared as
// they are, values and the engine's arguments kept unchanged.
CliArgs parse_cli_args(const std::vector<std::string>& args);

// The launcher's entry calls this first; Exit means end the process.
CliOutcome cli_mode(int argc, char** argv);

// cli_mode on already-parsed arguments (environment read for CORVANE_DATA).
// A data folder or a game that is not UTF-8 text, or holds a line break, is
// refused before anything is made: exit 2 for the data folder, 1 with a
// "wrong-input game" line for the game of --prepare (its path as given, and
// as prepared.txt would keep it: links followed, from the caller's folder).
CliOutcome run_cli(const CliArgs& args);

// prepared.txt: what was built from what.
struct PreparedInfo {
  std::string release;
  std::string lang;
  std::string source;
  bool operator==(const PreparedInfo&) const = default;
};
PreparedInfo parse_prepared(const std::string& text);
std::string format_prepared(const PreparedInfo& info);

// "path|size|mtime" of the copy given with --game.
std::string source_fingerprint(const std::filesystem::path& game);

// How long --prepare and --play wait for another launcher that holds the
// data folder's lock (a --prepare holds it from its start to its end: an
// import from a slow drive, then a first build). Past it they give up with
// a message instead of hanging.
inline constexpr std::chrono::milliseconds kDataFolderWait = std::chrono::minutes(10);

// --prepare: 0 ready, 1 failure; progress and messages on `out`.
// `table` is the digest table the copy is recognised with. The whole run
// holds the data folder's lock: another --prepare on the folder waits for
// it (saying so once on a progress line) at most `wait`, then gives up (1).
int prepare_game(const std::filesystem::path& root, const std::filesystem::path& data,
                 const std::optional<std::filesystem::path>& game, std::FILE* out = stdout,
                 const vxr::KnownDigests& table = vxr::known_digests(),
                 std::chrono::milliseconds wait = kDataFolderWait);

// --play: the engine's exit code, 1 when it could not start or a signal ended
// it, 3 when the copy is not set up or not built, or still being prepared
// by another launcher after `wait` (said on `err` when the wait begins and
// when it gives up). The lock is held until the engine has started, not
// while it runs.
int play_game(const std::filesystem::path& root, const std::filesystem::path& data,
              const std::vector<std::string>& extra, const vxr::KnownDigests& table = vxr::known_digests(),
              std::chrono::milliseconds wait = kDataFolderWait, std::FILE* err = stderr);

// --play --launcher: CORVANE_DATA into the environment, launcher.ini seeded.
void remember_game_path(const std::filesystem::path& data);

bool has_game_exe(const std::filesystem::path& folder);

// One message line, flushed. A line break inside a name it quotes must not
// start a line the caller would read as progress: it becomes a blank.
void print_line(std::FILE* out, std::string text);

// One "progress" line: "progress %.2f text\n" (C locale), flushed. Line
// breaks in the text are replaced so a file name cannot forge lines.
void print_progress(std::FILE* out, double fraction, const std::string& text);

// The import's progress callback: a line each time the whole percentage of
// the fraction changes.
void prepare_copy_progress(int& last_percent, const std::string& name, float fraction,
                           std::FILE* out = stdout);

void print_ready(std::FILE* out = stdout);

}  // namespace vxl
