// vxr-recomp: recompiles the game's LE executable to C, or names the
// language version of a game folder (--version-jeu).
#include <cstdio>
#include <string>
#include <vector>

#include "recomp.h"
#include "version.h"

namespace {

constexpr const char* kUsage = "usage : vxr-recomp EXE DOSSIER [module] [préfixe] [version] [--runtime DOSSIER]\n";
constexpr const char* kUsageVersion = "usage : vxr-recomp --version-jeu DOSSIER [addr]\n";

int version_mode(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::fputs(kUsageVersion, stderr);
    return 2;
  }
  auto code = vxr::detect_game_version(args[1], vxr::known_digests());
  if (!code) {
    std::fprintf(stderr, "%s\n", code.error().c_str());
    return 1;
  }
  // The Spanish and Polish CDs share their addresses.
  const std::string shown = (args.size() > 2 && args[2] == "addr" && *code == "pl") ? "es" : *code;
  std::printf("%s\n", shown.c_str());
  return 0;
}

int recompile_mode(std::vector<std::string> args) {
  std::string runtime = "runtime";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--runtime") continue;
    if (i + 1 < args.size()) {
      runtime = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  if (args.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string module = args.size() > 2 ? args[2] : "pellam";
  const std::string prefix = args.size() > 3 ? args[3] : "F";
  const std::string version = args.size() > 4 ? args[4] : "fr";

  auto rc = vxr::create_recompiler(args[0]);
  if (!rc) {
    std::fprintf(stderr, "erreur : %s\n", rc.error().c_str());
    return 1;
  }
  auto summary = vxr::run_recompile(*rc, runtime, args[1], module, prefix, version);
  { auto done = std::move(*rc); }  // closes capstone before the result is printed
  if (!summary) {
    std::fprintf(stderr, "erreur : %s\n", summary.error().c_str());
    return 1;
  }
  std::printf("%s\n", summary->c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--version-jeu") return version_mode(args);
  return recompile_mode(std::move(args));
}
