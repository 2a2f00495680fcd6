// Whether a process a test started (or one it started) still runs, and a
// stand-in game whose running and writing a test can follow.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <fstream>
#include <string>

namespace vxl_test {

// Neither gone nor a zombie waiting for its (new) parent.
inline bool still_running(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A stand-in engine that writes its pid to $GAME_PID, then every half
// second (for two minutes) a line "tick N" to its error output and, after
// it, N to $GAME_MARK (each file replaced whole): when a write to its error
// output ends it, the count stops.
inline constexpr const char* kTickingGame =
    "#!/bin/sh\n"
    "echo $$ > \"$GAME_PID.tmp\" && mv \"$GAME_PID.tmp\" \"$GAME_PID\"\n"
    "i=0\n"
    "while [ $i -lt 240 ]; do\n"
    "  i=$((i + 1))\n"
    "  echo \"tick $i\" >&2\n"
    "  echo $i > \"$GAME_MARK.tmp\" && mv \"$GAME_MARK.tmp\" \"$GAME_MARK\"\n"
    "  sleep 0.5\n"
    "done\n";

}  // namespace vxl_test
