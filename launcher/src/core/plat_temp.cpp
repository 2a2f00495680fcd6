// Hidden temporaries beside a file: their names, and removing those that a
// process left when it was killed.
#include "plat_temp.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "plat_file.h"
#include "text_checks.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempMark = ".tmp-";

// Whether the process no longer runs. This process never counts as gone:
// its own temporaries may be in use by another of its threads.
bool process_gone(long pid) {
  if (pid <= 0 || pid == static_cast<long>(::getpid())) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

fs::path temp_name_beside(const fs::path& target) {
  static std::atomic<std::uint64_t> count{0};
  return target.parent_path() / ("." + target.filename().string() + std::string(kTempMark) +
                                 std::to_string(::getpid()) + "-" + std::to_string(count.fetch_add(1)));
}

std::optional<long> temp_owner(std::string_view name, std::string_view of) {
  if (!name.starts_with('.')) return std::nullopt;
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark < 2) return std::nullopt;
  if (!of.empty() && name.substr(1, mark - 1) != of) return std::nullopt;
  const std::string_view rest = name.substr(mark + kTempMark.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto pid = vxr::parse_u32(rest.substr(0, dash));
  if (!pid || !vxr::parse_u32(rest.substr(dash + 1))) return std::nullopt;
  return static_cast<long>(*pid);
}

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
