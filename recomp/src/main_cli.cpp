/*
 * Handles the command line in one of two modes. When the first argument is "--version-jeu", it
 * reports the language code of a game folder. Otherwise it takes an optional "--runtime" pair out
 * of the arguments, fills defaults for module, prefix and version, then creates and runs a
 * recompiler. Every outcome comes back as a CliResult with status 0, 1 for an error or 2 for
 * usage, and nothing here writes to the process streams.
 */
#include "main_cli.h"

#include "recomp.h"

namespace vxr {
namespace {

constexpr const char* kUsage = "usage : vxr-recomp EXE DOSSIER [module] [préfixe] [version] [--runtime DOSSIER]\n";
constexpr const char* kUsageVersion = "usage : vxr-recomp --version-jeu DOSSIER [addr]\n";

CliResult version_mode(const std::vector<std::string>& args, const KnownDigests& table) {
  if (args.size() < 2) return {2, "", kUsageVersion};
  auto code = detect_game_version(args[1], table);
  if (!code) return {1, "", code.error() + "\n"};
  // The Polish CD shares the Spanish one's addresses.
  const bool addr = args.size() > 2 && args[2] == "addr";
  // With "addr" the answer names an address set rather than a language, so "pl" becomes "es" and
  // every other code is returned unchanged.
  return {0, (addr && *code == "pl" ? std::string("es") : *code) + "\n", ""};
}

CliResult recompile_mode(std::vector<std::string> args) {
  std::string runtime = "runtime";
  // Only the first "--runtime" is taken. Its value is erased before the flag itself, so the flag's
  // index stays valid. A trailing "--runtime" with no value is dropped and the default folder is
  // kept.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--runtime") continue;
    if (i + 1 < args.size()) {
      runtime = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (args.size() < 2) return {2, "", kUsage};
  const std::string module = args.size() > 2 ? args[2] : "pellam";
  const std::string prefix = args.size() > 3 ? args[3] : "F";
  const std::string version = args.size() > 4 ? args[4] : "fr";

  auto rc = create_recompiler(args[0]);
  if (!rc) return {1, "", "erreur : " + rc.error() + "\n"};
  auto summary = run_recompile(*rc, runtime, args[1], module, prefix, version);
  { Recompiler done = std::move(*rc); }  // the run is over: close capstone
  if (!summary) return {1, "", "erreur : " + summary.error() + "\n"};
  return {0, *summary + "\n", ""};
}

}  // namespace

CliResult run_cli(std::vector<std::string> args, const KnownDigests& table) {
  if (!args.empty() && args[0] == "--version-jeu") return version_mode(args, table);
  return recompile_mode(std::move(args));
}

}  // namespace vxr
