// The repository check through git, the build stamp and the project version.
#include "version_repo.h"

#include "plat_file.h"
#include "plat_process.h"
#include "plat_system.h"
#include "plat_text.h"

namespace fs = std::filesystem;

namespace vxl {
namespace {

}  // namespace

GitResult git_output(const fs::path& folder, const std::vector<std::string>& args) {
  Command cmd;
  cmd.program = "git";
  cmd.args = args;
  cmd.cwd = folder;
  // Prompts are switched off through the environment, so a command that needs credentials fails
  // instead of waiting for input.
  cmd.env = {{"GIT_TERMINAL_PROMPT", "0"}, {"GCM_INTERACTIVE", "never"}};
  auto ran = capture_process(cmd);
  // A process that could not start comes back as an error string, which is passed on unchanged.
  if (auto* e = std::get_if<std::string>(&ran)) return {false, *e};
  const Captured& r = std::get<Captured>(ran);
  // Success needs a status that reports success; a capture with no status counts as a failure.
  if (r.status && r.status->success()) return {true, std::string(trim_ws(to_text_lossy(r.out)))};
  std::string text = to_text_lossy(r.err);
  // When stderr has no newline, find gives npos and substr keeps the whole text.
  std::string first = text.substr(0, text.find('\n'));
  first = std::string(trim_ws(first));
  return {false, first.empty() ? "git" : first};
}

std::string project_version(const fs::path& root) {
  // A readable VERSION file wins even when it trims to empty, so git is asked only when the file
  // cannot be read.
  if (auto text = read_whole_file(root / "VERSION", kSmallFileCap)) return std::string(trim_ws(to_text_lossy(*text)));
  GitResult r = git_output(root, {"describe", "--tags", "--always"});
  return r.ok ? r.text : std::string();
}

void write_build_stamp(const fs::path& root, const fs::path& build_dir) {
  // A stamp that cannot be written stays as it was (or missing): the next
  // check then takes the build for an older one and offers to rebuild.
  if (GitResult head = git_output(root, {"rev-parse", "HEAD"}); head.ok)
    replace_file(build_dir / "commit.txt", head.text + "\n");
  // The two stamps are independent, so a failed HEAD lookup still leaves version.txt written.
  if (std::string v = project_version(root); !v.empty()) replace_file(build_dir / "version.txt", v + "\n");
}

// The launcher programs link a generated definition naming their commit;
// everything else (tests, tools) was built outside any known commit.
__attribute__((weak)) std::string_view launcher_build_commit() { return {}; }

const std::vector<std::string>& launcher_paths() {
  // common/ holds code compiled into both programs.
  static const std::vector<std::string> paths = {"launcher", "common"};
  return paths;
}

const std::vector<std::string>& engine_paths() {
  static const std::vector<std::string> paths = {"runtime",   "tools/recomp.py", "tools/le.py",
                                                 "tools/version.py", "build.bat", "build_zig.bat",
                                                 "recomp/src", "common",          "assets/icon"};
  return paths;
}

// Walks the list line by line. A path matches a line equal to it, or a line that continues with
// '/' right after it, so "common" matches "common/x.h" but not "commonx". The npos check ends the
// loop after the last line.
bool touches_paths(std::string_view list, const std::vector<std::string>& paths) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find('\n', start);
    std::string_view line = list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // A trailing carriage return is dropped so CRLF lists compare the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_ws(line);
    for (const auto& p : paths) {
      if (line == p || (line.size() > p.size() && line.starts_with(p) && line[p.size()] == '/')) return true;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

bool is_commit_id(std::string_view text) {
  // A full 40-digit id passes; a 7-digit short hash or any text starting with '-' fails.
  if (text.size() != 40) return false;
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

GitResult changed_files(const fs::path& root, std::string_view commit, const std::vector<std::string>& paths,
                        bool* changed) {
  // Reset first so a caller never reads a stale true after an error return.
  if (changed) *changed = false;
  // Only a full commit id reaches git, so no text from a file can become an
  // option.
  if (!is_commit_id(commit)) return {false, "not a commit id"};
  std::vector<std::string> args = {"diff", "--name-only", std::string(commit), "HEAD", "--"};
  args.insert(args.end(), paths.begin(), paths.end());
  GitResult r = git_output(root, args);
  // Any output line means at least one of the paths differs between the commit and HEAD.
  if (r.ok && changed) *changed = !r.text.empty();
  return r;
}

UpdateInfo check_repository(const fs::path& root, const fs::path& build_dir, bool fetch) {
  return check_repository(root, build_dir, fetch, launcher_build_commit());
}

UpdateInfo check_repository(const fs::path& root, const fs::path& build_dir, bool fetch, std::string_view own_commit) {
  UpdateInfo info;
  std::error_code ec;
  // symlink_status lets a .git file or link count too; an error gives a status that does not
  // exist, leaving is_git false.
  info.is_git = fs::exists(fs::symlink_status(root / ".git", ec));
  if (auto text = read_whole_file(root / "VERSION", kSmallFileCap)) info.version = std::string(trim_ws(to_text_lossy(*text)));
  // Outside a checkout only the version is filled in.
  if (!info.is_git) return info;

  if (GitResult r = git_output(root, {"rev-parse", "--abbrev-ref", "HEAD"}); r.ok) info.branch = r.text;
  if (GitResult r = git_output(root, {"rev-parse", "--short", "HEAD"}); r.ok) info.short_hash = r.text;
  if (fetch) {
    // A failed fetch is only recorded; the check goes on against whatever origin/main the checkout
    // already has.
    if (GitResult r = git_output(root, {"fetch", "-q", "origin", "main"}); !r.ok) info.fetch_error = r.text;
  }
  // Without an origin/main ref, behind and both changed flags keep their defaults.
  if (git_output(root, {"rev-parse", "--verify", "-q", "origin/main"}).ok) {
    GitResult count = git_output(root, {"rev-list", "--count", "HEAD..origin/main"});
    // At most 10 digits keeps stoull from throwing, and the range test keeps the value within 32
    // bits: "12" gives 12, while "9999999999" passes the length test but is rejected as too large.
    if (count.ok && !count.text.empty() && count.text.size() <= 10 &&
        count.text.find_first_not_of("0123456789") == std::string::npos) {
      unsigned long long n = std::stoull(count.text);
      if (n <= 0xFFFFFFFFull) info.behind = static_cast<std::uint32_t>(n);
    }
    if (info.behind > 0) {
      // Three dots compare origin/main with its merge base, so commits made only locally do not
      // mark anything as changed.
      GitResult files = git_output(root, {"diff", "--name-only", "HEAD...origin/main"});
      // A failed diff counts as an empty list, so both flags stay false.
      std::string list = files.ok ? files.text : std::string();
      info.launcher_changed = touches_paths(list, launcher_paths());
      info.engine_changed = touches_paths(list, engine_paths());
    }
  }
  if (GitResult r = git_output(root, {"status", "--porcelain", "--untracked-files=no"}); r.ok)
    info.local_edits = !r.text.empty();
  bool changed = false;
  // An empty own_commit fails the commit-id test, so launcher_outdated stays false.
  if (changed_files(root, own_commit, launcher_paths(), &changed).ok) info.launcher_outdated = changed;
  // The game counts as outdated only when an engine exists and its stamp is readable; changed is
  // reset because the launcher check may have set it.
  if (fs::is_regular_file(build_dir / "pellam", ec)) {
    if (auto stamp = read_whole_file(build_dir / "commit.txt", kSmallFileCap)) {
      changed = false;
      if (changed_files(root, trim_ws(to_text_lossy(*stamp)), engine_paths(), &changed).ok)
        info.game_outdated = changed;
    }
  }
  return info;
}

}  // namespace vxl
