// The record of a change of several saves files, and taking back a change
// that a killed action left unfinished.
#include "saves_journal.h"

#include <cstdio>

#include "file_write.h"
#include "plat_record.h"
#include "plat_temp.h"
#include "saves_files.h"
#include "saves_journal_fit.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// Hidden, and no temporary's name: the sweep of dead temporaries passes it.
constexpr std::string_view kRecordName = ".saves-journal";
// The first version had no checksum: such a record reads as damaged.
constexpr std::string_view kHeader = "vexwold saves change 2";
// NOFILES.DTA is ten bytes; a record's index is never much more.
constexpr std::size_t kIndexCap = 4096;
constexpr std::size_t kRecordCap = 256 * 1024;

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

// Sealed (plat_record.h), one line per step: "move <from> TAB <to>",
// "index <before> <after>" ("?" before: a file there that could not be
// read), then "end".
std::string format_plan(const SavesChangePlan& plan) {
  std::string text;
  for (const auto& [from, to] : plan.moves) text += "move " + from + "\t" + to + "\n";
  if (plan.index) {
    text += "index " + (plan.index->before_unreadable ? std::string("?") : hex_of(plan.index->before)) + " " +
            hex_of(plan.index->after) + "\n";
  }
  return seal_record(kHeader, text + "end\n");
}

// The steps of a record in the program's form; none for a damaged record
// or one naming anything but the saves and the program's hidden names.
// Whether they are one of its plans is plan_state's to say.
std::optional<SavesChangePlan> parse_plan(std::string_view sealed) {
  const auto body = unseal_record(sealed, kHeader);
  if (!body) return std::nullopt;
  std::string_view text = *body;
  SavesChangePlan plan;
  bool end = false;
  while (!text.empty() && !end) {
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    if (line == "end") {
      end = true;
    } else if (line.starts_with("move ") && !plan.index) {
      const std::string_view names = line.substr(5);
      const std::size_t tab = names.find('\t');
      if (tab == std::string_view::npos) return std::nullopt;
      const std::string_view from = names.substr(0, tab), to = names.substr(tab + 1);
      if (!is_step_name(from) || !is_step_name(to)) return std::nullopt;
      plan.moves.emplace_back(std::string(from), std::string(to));
    } else if (line.starts_with("index ") && !plan.index) {
      const std::string_view both = line.substr(6);
      const std::size_t blank = both.find(' ');
      if (blank == std::string_view::npos) return std::nullopt;
      const std::string_view before = both.substr(0, blank);
      if (before.size() > 2 * kIndexCap || both.size() - blank - 1 > 2 * kIndexCap) return std::nullopt;
      auto after = bytes_of(both.substr(blank + 1));
      auto before_bytes = before == "?" ? std::optional<IndexBytes>(IndexBytes{}) : bytes_of(before);
      if (!after || !before_bytes) return std::nullopt;
      plan.index = SavesChangePlan::Index{std::move(*before_bytes), std::move(*after), before == "?"};
    } else {
      return std::nullopt;
    }
  }
  if (!end || !text.empty()) return std::nullopt;
  return plan;
}

std::error_code sync_plan_folders(const PlanFolders& folders) {
  std::error_code first = sync_handle(folders.dir);
  for (const auto& [name, handle] : folders.hidden)
    if (auto ec = sync_handle(handle); ec && !first) first = ec;
  return first;
}

bool index_changes(const SavesChangePlan& plan) {
  return plan.index && (plan.index->before_unreadable || plan.index->after != plan.index->before);
}

std::error_code set_index(const FolderHandle& dir, const IndexBytes& bytes) {
  if (bytes) return replace_file_at(dir, kIndexName, *bytes);
  return remove_file_at(dir, kIndexName);
}

// Takes back the steps of the plan that were taken, latest first, through
// the folders' handles. True when the folder is as it was before the plan;
// a rename that fails stops there, so what is left is still a state of the
// plan, cut at an earlier step.
bool take_back(const PlanFolders& folders, const SavesChangePlan& plan, const PlanState& state) {
  bool whole = true;
  if (state.index_written && !plan.index->before_unreadable && set_index(folders.dir, plan.index->before))
    whole = false;
  for (std::size_t i = state.moves_done; whole && i-- > 0;) {
    const StepPlace from = place_of(folders, plan.moves[i].first), to = place_of(folders, plan.moves[i].second);
    if (rename_at(*to.folder, to.name, *from.folder, from.name)) whole = false;
  }
  sync_plan_folders(folders);
  return whole;
}

bool remove_record(const FolderHandle& dir) {
  if (remove_file_at(dir, kRecordName)) return false;
  sync_handle(dir);
  return true;
}

// Carries out the steps on a folder in the state before the plan. The
// file the failure names, and its error; none when all went.
std::optional<std::pair<fs::path, std::error_code>> take_steps(const fs::path& dir, const PlanFolders& folders,
                                                               const SavesChangePlan& plan) {
  for (const auto& [from, to] : plan.moves) {
    const StepPlace a = place_of(folders, from), b = place_of(folders, to);
    if (auto ec = rename_at(*a.folder, a.name, *b.folder, b.name)) return std::pair{dir / from, ec};
  }
  if (index_changes(plan)) {
    if (auto ec = set_index(folders.dir, plan.index->after)) return std::pair{dir / kIndexName, ec};
  }
  // Every step on the disk before the record goes: from then on the change
  // stands.
  if (auto ec = sync_plan_folders(folders)) return std::pair{dir, ec};
  if (auto ec = remove_file_at(folders.dir, kRecordName)) return std::pair{dir / kRecordName, ec};
  return std::nullopt;
}

// Whether a record set aside is in the folder.
bool set_aside_there(const FolderHandle& dir) {
  for (const std::string& name : entry_names(dir))
    if (name.starts_with(kRecordName) && is_record_set_aside(name)) return true;
  return false;
}

}  // namespace

FileDone carry_out(const fs::path& dir, const SavesChangePlan& plan) {
  if (plan.moves.empty() && !index_changes(plan)) return std::monostate{};
  if (plan.index && ((plan.index->before && plan.index->before->size() > kIndexCap) ||
                     (plan.index->after && plan.index->after->size() > kIndexCap)))
    return io_error(dir / kIndexName, std::make_error_code(std::errc::file_too_large), dir);
  // Only what a reader would take back: a plan it would not know, or that
  // does not start from the folder as it is, is refused.
  const auto folders = open_plan_folders(dir, plan);
  const auto found = folders ? plan_state(*folders, plan) : std::nullopt;
  if (!found || found->moves_done != 0 || found->whole) {
    // Named by what blocks it where one name holds no regular file (a folder
    // left at a save's name), so the player knows what to move away.
    if (folders) {
      for (const auto& [from, to] : plan.moves)
        for (const std::string& step : {from, to}) {
          const StepPlace at = place_of(*folders, step);
          const EntryKind kind = entry_kind(*at.folder, at.name);
          if (kind == EntryKind::Folder) return io_error(dir / step, std::make_error_code(std::errc::is_a_directory), dir);
          if (kind == EntryKind::Other || kind == EntryKind::Unknown)
            return io_error(dir / step, std::make_error_code(std::errc::invalid_argument), dir);
        }
    }
    return io_error(dir, std::make_error_code(std::errc::invalid_argument), dir);
  }
  // The record is on the disk before the first step.
  if (auto ec = replace_file(dir / kRecordName, format_plan(plan))) return io_error(dir / kRecordName, ec, dir);

  const auto failed = take_steps(dir, *folders, plan);
  if (failed) {
    // A record whose steps could not all be taken back stays, for the next
    // reader to try again.
    const auto now = plan_state(*folders, plan);
    if (now && take_back(*folders, plan, *now)) remove_record(folders->dir);
    return io_error(failed->first, failed->second, dir);
  }
  sync_handle(folders->dir);
  return std::monostate{};
}

bool change_under_way(const fs::path& dir) { return vxr::exists_no_follow(dir / kRecordName); }

std::optional<fs::path> recover_saves_folder(const fs::path& dir) {
  const fs::path record = dir / kRecordName;
  const RecordFound found = read_record(record, kRecordCap);
  if (found.kind == RecordFound::Kind::Unreadable) return std::nullopt;
  std::error_code ec;
  FolderHandle handle = FolderHandle::open(dir, ec);
  if (found.kind != RecordFound::Kind::Absent) {
    // Acted on only when it is one of the program's plans and the folder is
    // in a state of it; else nothing it says is done, and nothing is swept
    // either (the sweep could remove what it would have brought back). The
    // player is told where it is.
    const auto plan = found.kind == RecordFound::Kind::Text ? parse_plan(found.text) : std::nullopt;
    const auto folders = plan ? open_plan_folders(dir, *plan) : std::nullopt;
    const auto state = folders ? plan_state(*folders, *plan) : std::nullopt;
    if (!state) return set_record_aside(record);
    // A change whose every step stands is kept; one cut short is taken back.
    if (!state->whole && !take_back(*folders, *plan, *state)) return std::nullopt;
    if (!remove_record(folders->dir)) return std::nullopt;
  }
  if (!handle || set_aside_there(handle)) return std::nullopt;
  // While a record set aside is there, what killed processes left stays for
  // the player to look at: it may be what that record would have saved.
  remove_dead_temporaries(handle);
  // Never through a link: the backups of this folder only.
  if (const FolderHandle backups = handle.open_sub("backups", ec)) remove_dead_temporaries(backups);
  return std::nullopt;
}

}  // namespace vxl
