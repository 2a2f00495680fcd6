// The command line of vxr-recomp, apart from the process: the arguments in,
// the texts for standard output and standard error and the exit status out.
#pragma once

#include <string>
#include <vector>

#include "version.h"

namespace vxr {

struct CliResult {
  int status = 0;   // 0 success, 1 error, 2 usage
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// `args` excludes the program name; `table` recognises the game versions.
CliResult run_cli(std::vector<std::string> args, const KnownDigests& table);

}  // namespace vxr
