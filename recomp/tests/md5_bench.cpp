// The version check's digest beside md5sum, the tool a user would reach for:
// both programs started on the same 24 MB PELLAM.EXE, alternately, the best
// of several rounds each, and their ratio (the target: 1.10 at most). The
// in-process digest of the same bytes is printed beside them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_report.h"
#include "version.h"

// posix_spawnp needs this so the child inherits the current environment.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// steady_clock is used so a change of the wall clock cannot skew the times.
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Wall time of one run of argv, its output thrown away; negative when it
// could not be started.
double run_seconds(const std::vector<std::string>& argv) {
  // The pointers go into argv's strings, which outlive the spawn, and posix_spawnp needs the null
  // at the end.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Both programs print to /dev/null, so terminal output stays out of the timing.
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The clock starts before the spawn, so each program's start-up cost is counted.
  const auto t0 = Clock::now();
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // Only a failed start gives -1; the child's exit status is never looked at.
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return seconds_since(t0);
}

}  // namespace

int main() {
  const fs::path dir = fs::path(VXR_BENCH_TMP) / "md5_bench";
  fs::create_directories(dir);
  const fs::path exe = dir / "PELLAM.EXE";
  // 24 MiB filled 8 bytes at a time from the fixed seed 42, so every run hashes the same content.
  // 24 MiB is a multiple of 8, so no tail is left unwritten.
  std::vector<std::uint8_t> bytes(24u << 20);
  std::mt19937_64 rng(42);
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const std::uint64_t v = rng();
    std::copy_n(reinterpret_cast<const std::uint8_t*>(&v), 8, bytes.data() + i);
  }
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // any timing starts.
  std::ofstream(exe, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));

  // Each figure keeps the minimum over the rounds, starting from 1e9 so the first real time always
  // wins.
  constexpr int kRounds = 15;
  double best_md5sum = 1e9, best_recomp = 1e9, best_file = 1e9, best_buffer = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    // The two programs alternate in each round, so both meet a similar file cache.
    const double a = run_seconds({"md5sum", exe.string()});
    const double b = run_seconds({VXR_RECOMP_BIN, "--version-jeu", dir.string()});
    // If either program cannot start, the bench reports that no measure was possible instead of a
    // ratio.
    if (a < 0 || b < 0) {
      fs::remove_all(dir);
      return vxr_bench::could_not_measure(std::string("md5sum or ") + VXR_RECOMP_BIN +
                                          " could not be started");
    }
    best_md5sum = std::min(best_md5sum, a);
    best_recomp = std::min(best_recomp, b);
    auto t0 = Clock::now();
    // This time covers reading the file and hashing it; the timing below covers hashing the bytes
    // already in memory.
    if (!vxr::md5_file(exe)) {
      fs::remove_all(dir);
      return vxr_bench::could_not_measure("md5_file could not read " + exe.string());
    }
    best_file = std::min(best_file, seconds_since(t0));
    t0 = Clock::now();
    (void)vxr::md5(bytes);
    best_buffer = std::min(best_buffer, seconds_since(t0));
  }
  std::printf("24 MiB PELLAM.EXE, best of %d rounds\n", kRounds);
  std::printf("md5sum FILE                    %8.2f ms\n", best_md5sum * 1e3);
  std::printf("vxr-recomp --version-jeu DIR   %8.2f ms\n", best_recomp * 1e3);
  std::printf("md5_file in process            %8.2f ms\n", best_file * 1e3);
  // Throughput is bytes / seconds / 1e6; for example, 25165824 bytes in 0.05 s give about 503
  // MB/s.
  std::printf("md5 of the bytes in memory     %8.2f ms (%.0f MB/s)\n", best_buffer * 1e3,
              bytes.size() / best_buffer / 1e6);
  // The ratio best_recomp / best_md5sum must stay at or under 1.10; for example, 44 ms against 40
  // ms gives exactly 1.10.
  vxr_bench::report(vxr_bench::Figure("vxr-recomp --version-jeu, 24 MiB", best_recomp * 1e3, "ms")
                        .against(best_recomp / best_md5sum, "md5sum")
                        .ratio_at_most(1.10));
  fs::remove_all(dir);
  return 0;
}
