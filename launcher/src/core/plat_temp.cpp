// Removing the hidden temporaries (their names: file_write.h) that a process
// left beside a file when it was killed.
#include "plat_temp.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "plat_file.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// Whether the process no longer runs. This process never counts as gone:
// its own temporaries may be in use by another of its threads.
bool process_gone(long pid) {
  if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

void remove_dead_temporaries(const fs::path& folder, std::string_view of) {
  std::vector<fs::path> dead;
  for_each_dir_entry(folder, [&](const fs::directory_entry& e) {
    const auto pid = temp_owner(e.path().filename().string(), of);
    if (pid && process_gone(*pid)) dead.push_back(e.path());
    return true;
  });
  std::error_code ignored;
  for (const fs::path& p : dead) {
    // A link is removed as a link, never what it leads to; a folder with
    // what it holds, links in it as links (remove_all follows none).
    if (fs::is_symlink(fs::symlink_status(p, ignored)))
      fs::remove(p, ignored);
    else
      fs::remove_all(p, ignored);
  }
}

}  // namespace vxl
