// vxr-recomp: recompiles the game's LE executable to C, or names the
// language version of a game folder (--version-jeu).
#include <cstdio>

#include "main_cli.h"

int main(int argc, char** argv) {
  const auto r = vxr::run_cli(std::vector<std::string>(argv + 1, argv + argc), vxr::known_digests());
  std::fwrite(r.out.data(), 1, r.out.size(), stdout);
  std::fwrite(r.err.data(), 1, r.err.size(), stderr);
  return r.status;
}
