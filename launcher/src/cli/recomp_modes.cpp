// The command line of the windowless modes: the argument rules, the choice of
// mode, prepared.txt and the progress lines.
#include "recomp_modes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "copie.h"
#include "settings.h"
#include "settings_lines.h"

namespace fs = std::filesystem;

namespace vxl {

namespace {

// The copy's path as prepared.txt keeps it: canonical (links followed, from
// the caller's folder when relative), else as given.
std::string fingerprint_path(const fs::path& game) {
  std::error_code ec;
  fs::path canon = fs::canonical(game, ec);
  return ec ? game.string() : canon.string();
}

// The copy's path must be one line of text, as given and as prepared.txt
// keeps it: a line break that a link or the caller's folder brings in would
// read back as keys of its own (another release, another version).
std::optional<std::string> game_path_refusal(const std::string& game, std::uint8_t lang) {
  if (auto refusal = path_text_refusal(game, lang)) return refusal;
  const std::string kept = fingerprint_path(game);
  if (holds_line_break(kept)) return path_text_refusal(kept, lang);
  return std::nullopt;
}

}  // namespace

CliArgs parse_cli_args(const std::vector<std::string>& args) {
  CliArgs a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s == "--prepare") {
      a.prepare = true;
    } else if (s == "--play") {
      a.play = true;
    } else if (s == "--launcher") {
      a.launcher = true;
    } else if (s == "--data" || s == "--game") {
      std::optional<std::string> value;
      if (i + 1 < args.size()) value = args[++i];
      (s == "--data" ? a.data : a.game) = value;
    } else if (s.rfind("--data=", 0) == 0) {
      a.data = s.substr(7);
    } else if (s.rfind("--game=", 0) == 0) {
      a.game = s.substr(7);
    } else {
      a.extra.push_back(s);
    }
  }
  if (a.game && a.game->empty()) a.game.reset();
  return a;
}

CliOutcome cli_mode(int argc, char** argv) {
  std::vector<std::string> args;
  // Not made into text: a folder name converted on the way would be another
  // folder's, and the engine's arguments are passed on as they came.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return run_cli(parse_cli_args(args));
}

CliOutcome run_cli(const CliArgs& args) {
  if (!args.prepare && !args.play) return CliOutcome::open_gui();

  std::optional<std::string> data = args.data;
  if (!data) {
    if (const char* env = std::getenv("CORVANE_DATA"); env && *env) data = env;
  }
  // An empty --data is no folder: taken as given it would be the current
  // folder, whose cd and cd.tmp --prepare removes.
  if (!data || data->empty()) {
    std::fputs("No data folder: give --data FOLDER, or start from Corvane (CORVANE_DATA).\n", stderr);
    return CliOutcome::exit(2);
  }
  // The build and the engine run in the project root: a folder given
  // relative to the caller's folder must not change meaning there.
  std::error_code ec;
  fs::path folder = fs::absolute(*data, ec);
  if (ec) folder = *data;
  // The folder becomes the window's CORVANE_DATA and is written into
  // launcher.ini: its whole path must be text, the caller's folder too when
  // it was given relative to it. These modes write English only.
  constexpr auto english = static_cast<std::uint8_t>(vxr::language_index("en"));
  if (auto refusal = path_text_refusal(folder.native(), english)) {
    print_line(stderr, *refusal);
    return CliOutcome::exit(2);
  }
  if (args.prepare && args.game) {
    if (auto refusal = game_path_refusal(*args.game, english)) {
      print_line(stdout, "wrong-input game " + *refusal);
      return CliOutcome::exit(1);
    }
  }
  auto root = find_project_root();
  if (!root) {
    std::fputs("The game's files (runtime, build_zig) are missing next to VexwoldLauncher: reinstall the game.\n",
               stderr);
    return CliOutcome::exit(2);
  }
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    std::string why = ec ? ec.message() : std::strerror(ENOTDIR);
    std::fprintf(stderr, "Cannot create the data folder %s: %s\n", data->c_str(), why.c_str());
    return CliOutcome::exit(2);
  }
  if (args.prepare) {
    std::optional<fs::path> game;
    if (args.game) game = fs::path(*args.game);
    return CliOutcome::exit(prepare_game(*root, folder, game));
  }
  if (!args.launcher) return CliOutcome::exit(play_game(*root, folder, args.extra));
  remember_game_path(folder);
  return CliOutcome::open_gui(true);
}

PreparedInfo parse_prepared(const std::string& text) {
  // Written by --prepare alone and compared byte for byte: nothing trimmed,
  // and a "\r" that ends the text is the last value's.
  constexpr KeyValueRules kPreparedRules{
      .trim = std::nullopt, .comments = false, .headers = SectionHeaders::None, .drop_cr_at_text_end = false};
  PreparedInfo info;
  for (const auto& line : read_settings_lines(text, kPreparedRules)) {
    const auto* kv = std::get_if<KeyValueLine>(&line);
    if (!kv) continue;
    // The last line of a key wins.
    if (kv->key == "release")
      info.release = kv->value;
    else if (kv->key == "lang")
      info.lang = kv->value;
    else if (kv->key == "source")
      info.source = kv->value;
  }
  return info;
}

std::string format_prepared(const PreparedInfo& info) {
  return "release=" + info.release + "\nlang=" + info.lang + "\nsource=" + info.source + "\n";
}

std::string source_fingerprint(const fs::path& game) {
  std::error_code ec;
  const std::string path = fingerprint_path(game);
  fs::path id = game;
  if (fs::is_directory(game, ec)) {
    if (auto folder = find_game_folder(game)) {
      if (auto exe = vxr::find_file_nocase_opt(*folder, "PELLAM.EXE")) id = *exe;
    }
  }
  long long size = 0, mtime = 0;
  struct stat st {};
  if (::stat(id.c_str(), &st) == 0) {
    size = static_cast<long long>(st.st_size);
    mtime = static_cast<long long>(st.st_mtim.tv_sec);
  }
  return path + "|" + std::to_string(size) + "|" + std::to_string(mtime);
}

bool has_game_exe(const fs::path& folder) {
  auto exe = vxr::find_file_nocase_opt(folder, "PELLAM.EXE");
  std::error_code ec;
  return exe && fs::is_regular_file(*exe, ec);
}

void print_line(std::FILE* out, std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fputs(text.c_str(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

void print_progress(std::FILE* out, double fraction, const std::string& text) {
  // Two decimals with a point whatever the locale; line breaks in a file
  // name would otherwise start lines of their own.
  long hundredths = static_cast<long>(fraction * 100.0 + 0.5);
  if (hundredths < 0) hundredths = 0;
  std::string clean = text;
  for (char& c : clean) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(out, "progress %ld.%02ld %s\n", hundredths / 100, hundredths % 100, clean.c_str());
  std::fflush(out);
}

void prepare_copy_progress(int& last_percent, const std::string& name, float fraction, std::FILE* out) {
  float f = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
  int percent = static_cast<int>(f * 100.0f);
  if (percent == last_percent) return;
  last_percent = percent;
  print_progress(out, 0.02 + 0.28 * f, "Copying the game's files from your copy (" + name + ")");
}

void print_ready(std::FILE* out) { print_progress(out, 1.0, "Ready to play"); }

}  // namespace vxl
