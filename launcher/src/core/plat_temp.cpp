// Removing the hidden temporaries (their names: file_write.h) that a process
// left beside a file when it was killed.
#include "plat_temp.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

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
  std::error_code ec;
  if (const FolderHandle handle = FolderHandle::open(folder, ec)) remove_dead_temporaries(handle, of);
}

void remove_dead_temporaries(const FolderHandle& folder, std::string_view of) {
  // A link is removed as a link, never what it leads to; a folder with what
  // it holds, through its own handle (remove_tree_at follows no link).
  for (const std::string& name : entry_names(folder)) {
    const auto pid = temp_owner(name, of);
    if (pid && process_gone(*pid)) remove_tree_at(folder, name);
  }
}

}  // namespace vxl
