// Runs a piece of code in a forked child and says what it cost: its peak
// resident memory above what it started with, and whether it stayed within
// a CPU-time allowance. The parent watches the child's high-water mark and
// ends it as soon as it passes the memory allowance, so a regression fails
// its test instead of taking the machine's memory (an address-space limit
// would not do: the sanitizers reserve terabytes of it).
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace vxl_test {

struct ChildCost {
  bool finished = false;     // ran to its end within both allowances
  bool over_memory = false;  // ended by the watcher
  bool over_time = false;    // ended by its CPU-time limit
  std::uint64_t peak_kib = 0;  // high-water mark above the start; at least the allowance when ended for memory
  int result = -1;           // what the code returned, 0 to 255
};

// VmHWM of a process in KiB, 0 when it cannot be read.
inline std::uint64_t high_water_kib(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      std::uint64_t kib = 0;
      in >> kib;
      return kib;
    }
    in.ignore(1 << 16, '\n');
  }
  return 0;
}

// `body` runs in the child; its return value (0 to 255) comes back in
// `result`. The child gets `cpu_seconds` of CPU time and `memory_kib` of
// growth.
inline ChildCost run_in_child(const std::function<int()>& body, std::uint64_t memory_kib, int cpu_seconds) {
  ChildCost cost;
  int fds[2];
  if (::pipe(fds) != 0) return cost;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return cost;
  }
  if (pid == 0) {
    ::close(fds[0]);
    std::uint64_t report[3] = {high_water_kib("self"), 0, 0};
    if (::write(fds[1], report, sizeof report[0]) != sizeof report[0]) ::_exit(120);
    const rlim_t cpu = rlim_t(cpu_seconds);
    const rlimit limit{cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &limit);
    report[2] = std::uint64_t(body() & 0xff);
    report[1] = high_water_kib("self");
    if (::write(fds[1], report + 1, 2 * sizeof report[0]) != 2 * sizeof report[0]) ::_exit(121);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::uint64_t start = 0;
  const bool started = ::read(fds[0], &start, sizeof start) == sizeof start;
  const std::string id = std::to_string(pid);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || r < 0) break;
    const std::uint64_t hwm = high_water_kib(id);
    if (started && hwm > start + memory_kib) {
      cost.over_memory = true;
      cost.peak_kib = hwm - start;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::uint64_t end[2] = {0, 0};
  const bool ended = ::read(fds[0], end, sizeof end) == sizeof end;
  ::close(fds[0]);
  if (cost.over_memory) return cost;
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) cost.over_time = true;
  if (started && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    cost.peak_kib = end[0] > start ? end[0] - start : 0;
    cost.over_memory = cost.peak_kib > memory_kib;
    cost.finished = !cost.over_memory;
    cost.result = int(end[1]);
  }
  return cost;
}

}  // namespace vxl_test
