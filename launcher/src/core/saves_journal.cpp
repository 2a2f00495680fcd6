// The record of a change of several saves files, and taking back a change
// that a killed action left unfinished.
#include "saves_journal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "saves_files.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// Hidden, and no temporary's name: the sweep of dead temporaries passes it.
constexpr std::string_view kRecordName = ".saves-journal";
constexpr std::string_view kHeader = "vexwold saves change 1";
constexpr std::string_view kIndexName = "NOFILES.DTA";

std::string hex_of(const IndexBytes& bytes) {
  if (!bytes) return "-";
  std::string s;
  char two[3];
  for (std::uint8_t b : *bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    s += two;
  }
  return s;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes written by hex_of; none for any other text.
std::optional<IndexBytes> bytes_of(std::string_view text) {
  if (text == "-") return IndexBytes{};
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return IndexBytes{std::move(bytes)};
}

// One line per step: "move <from> TAB <to>", "index <before> <after>"
// ("?" before: a file there that could not be read), then "end".
std::string format_plan(const SavesChangePlan& plan) {
  std::string text = std::string(kHeader) + "\n";
  for (const auto& [from, to] : plan.moves) text += "move " + from + "\t" + to + "\n";
  if (plan.index) {
    text += "index " + (plan.index->before_unreadable ? std::string("?") : hex_of(plan.index->before)) + " " +
            hex_of(plan.index->after) + "\n";
  }
  return text + "end\n";
}

std::optional<SavesChangePlan> parse_plan(std::string_view text) {
  SavesChangePlan plan;
  bool header = false, end = false;
  while (!text.empty() && !end) {
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    if (!header) {
      if (line != kHeader) return std::nullopt;
      header = true;
    } else if (line == "end") {
      end = true;
    } else if (line.starts_with("move ")) {
      const std::string_view names = line.substr(5);
      const std::size_t tab = names.find('\t');
      if (tab == std::string_view::npos || tab == 0 || tab + 1 == names.size()) return std::nullopt;
      plan.moves.emplace_back(std::string(names.substr(0, tab)), std::string(names.substr(tab + 1)));
    } else if (line.starts_with("index ")) {
      const std::string_view both = line.substr(6);
      const std::size_t blank = both.find(' ');
      if (blank == std::string_view::npos) return std::nullopt;
      const std::string_view before = both.substr(0, blank);
      auto after = bytes_of(both.substr(blank + 1));
      auto before_bytes = before == "?" ? std::optional<IndexBytes>(IndexBytes{}) : bytes_of(before);
      if (!after || !before_bytes) return std::nullopt;
      plan.index = SavesChangePlan::Index{std::move(*before_bytes), std::move(*after), before == "?"};
    } else {
      return std::nullopt;
    }
  }
  if (!end) return std::nullopt;
  return plan;
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The folders whose entries the plan changes.
std::set<fs::path> folders_of(const fs::path& dir, const SavesChangePlan& plan) {
  std::set<fs::path> folders{dir};
  for (const auto& [from, to] : plan.moves) {
    folders.insert((dir / from).parent_path());
    folders.insert((dir / to).parent_path());
  }
  return folders;
}

std::error_code sync_folders(const std::set<fs::path>& folders) {
  std::error_code first;
  for (const fs::path& f : folders)
    if (auto ec = sync_folder(f); ec && !first) first = ec;
  return first;
}

bool index_changes(const SavesChangePlan& plan) {
  return plan.index && (plan.index->before_unreadable || plan.index->after != plan.index->before);
}

std::error_code set_index(const fs::path& dir, const IndexBytes& bytes) {
  const fs::path index = dir / kIndexName;
  if (bytes) return replace_file(index, *bytes);
  if (::unlink(index.c_str()) != 0 && errno != ENOENT) return std::error_code(errno, std::generic_category());
  return {};
}

// Takes back the steps of the plan that were taken, latest first. True when
// the folder is as it was before the plan.
bool take_back(const fs::path& dir, const SavesChangePlan& plan) {
  bool whole = true;
  if (index_changes(plan) && !plan.index->before_unreadable) {
    const bool written = plan.index->after ? read_save_index(dir) == plan.index->after : !present(dir / kIndexName);
    if (written && set_index(dir, plan.index->before)) whole = false;
  }
  for (auto it = plan.moves.rbegin(); it != plan.moves.rend(); ++it) {
    const fs::path from = dir / it->first, to = dir / it->second;
    if (present(to) && !present(from) && rename_no_replace(to, from)) whole = false;
  }
  sync_folders(folders_of(dir, plan));
  return whole;
}

bool remove_record(const fs::path& dir) {
  const fs::path record = dir / kRecordName;
  if (::unlink(record.c_str()) != 0 && errno != ENOENT) return false;
  sync_folder(dir);
  return true;
}

}  // namespace

FileDone carry_out(const fs::path& dir, const SavesChangePlan& plan) {
  for (const auto& [from, to] : plan.moves) {
    if ((from + to).find_first_of("\t\n") != std::string::npos)
      return io_error(dir / from, std::make_error_code(std::errc::invalid_argument), dir);
  }
  // The record is on the disk before the first step.
  if (auto ec = replace_file(dir / kRecordName, format_plan(plan))) return io_error(dir / kRecordName, ec, dir);

  fs::path failed;
  std::error_code ec;
  for (const auto& [from, to] : plan.moves) {
    ec = rename_no_replace(dir / from, dir / to);
    if (ec) {
      failed = dir / from;
      break;
    }
  }
  if (!ec && index_changes(plan)) {
    ec = set_index(dir, plan.index->after);
    if (ec) failed = dir / kIndexName;
  }
  // Every step on the disk before the record goes: from then on the change
  // stands.
  if (!ec) {
    ec = sync_folders(folders_of(dir, plan));
    if (ec) failed = dir;
  }
  if (!ec) {
    const fs::path record = dir / kRecordName;
    if (::unlink(record.c_str()) != 0) {
      ec = std::error_code(errno, std::generic_category());
      failed = record;
    }
  }
  if (ec) {
    // A record whose steps could not all be taken back stays, for the next
    // reader to try again.
    if (take_back(dir, plan)) remove_record(dir);
    return io_error(failed, ec, dir);
  }
  sync_folder(dir);
  return std::monostate{};
}

void recover_saves_folder(const fs::path& dir) {
  const fs::path record = dir / kRecordName;
  if (present(record)) {
    const auto text = read_whole_file(record, kSmallFileCap);
    if (!text) return;
    // A record that does not read as one holds no step to take back.
    const auto plan = parse_plan(*text);
    if (plan && !take_back(dir, *plan)) return;
    if (!remove_record(dir)) return;
  }
  remove_dead_temporaries(dir);
  remove_dead_temporaries(dir / "backups");
}

}  // namespace vxl
