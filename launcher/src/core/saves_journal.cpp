// The record of a change of several saves files, and taking back a change
// that a killed action left unfinished.
#include "saves_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

#include "file_write.h"
#include "plat_record.h"
#include "plat_temp.h"
#include "saves_files.h"
#include "text_checks.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

// Hidden, and no temporary's name: the sweep of dead temporaries passes it.
constexpr std::string_view kRecordName = ".saves-journal";
// The first version had no checksum: such a record reads as damaged.
constexpr std::string_view kHeader = "vexwold saves change 2";
constexpr std::string_view kIndexName = "NOFILES.DTA";
// NOFILES.DTA is ten bytes; a record's index is never much more.
constexpr std::size_t kIndexCap = 4096;
constexpr std::size_t kRecordCap = 256 * 1024;

// A save file or the index: the only files a change moves.
bool is_save_name(std::string_view name) {
  return parse_save_slot(name).has_value() || vxr::equals_ascii_nocase(name, kIndexName);
}

// The name a hidden temporary of this program's pattern is made for
// (".<base>.tmp-<pid>-<n>"); none for any other name.
std::optional<std::string_view> temp_base(std::string_view name) {
  if (!temp_owner(name)) return std::nullopt;
  const std::string_view base = name.substr(1, name.rfind(".tmp-") - 1);
  if (base.empty() || base.find('/') != std::string_view::npos) return std::nullopt;
  return base;
}

// A name a step may give, as the actions make them: a save file, a hidden
// temporary of one, or a save file in a hidden folder of the program's
// pattern ("<folder>/<save>"). Its save file's name; none for any other
// name (an absolute one, "..", another "/", a control character…).
struct StepName {
  std::string_view save;
  enum class Where { Folder, Temporary, HiddenFolder } where;
  std::string_view hidden_folder;
};
std::optional<StepName> step_name(std::string_view name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  const std::size_t slash = name.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view folder = name.substr(0, slash), file = name.substr(slash + 1);
    if (!temp_base(folder) || !is_save_name(file)) return std::nullopt;
    return StepName{file, StepName::Where::HiddenFolder, folder};
  }
  if (is_save_name(name)) return StepName{name, StepName::Where::Folder, {}};
  if (const auto base = temp_base(name); base && is_save_name(*base))
    return StepName{*base, StepName::Where::Temporary, {}};
  return std::nullopt;
}

// A rename an action plans: a save renumbered, or a save moved between its
// own name and a hidden place (its temporary, a hidden folder) under the
// same name. Any other pair, even of valid names, is none of the program's.
bool planned_move(std::string_view from, std::string_view to) {
  const auto a = step_name(from), b = step_name(to);
  if (!a || !b) return false;
  using W = StepName::Where;
  if (a->where == W::Folder && b->where == W::Folder)
    return parse_save_slot(a->save) && parse_save_slot(b->save) && from != to;
  if ((a->where == W::Folder) == (b->where == W::Folder)) return false;
  return a->save == b->save;
}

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

// The plan of a record as the program writes it; none for a damaged record
// or one that names anything the program does not plan.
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
    } else if (line.starts_with("move ")) {
      const std::string_view names = line.substr(5);
      const std::size_t tab = names.find('\t');
      if (tab == std::string_view::npos) return std::nullopt;
      const std::string_view from = names.substr(0, tab), to = names.substr(tab + 1);
      if (!planned_move(from, to)) return std::nullopt;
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

// Whether every hidden folder the plan names is a real folder or absent: a
// link there would take a step out of the saves folder.
bool folders_are_real(const fs::path& dir, const SavesChangePlan& plan) {
  for (const auto& [from, to] : plan.moves) {
    for (const std::string& name : {from, to}) {
      const auto step = step_name(name);
      if (!step || step->where != StepName::Where::HiddenFolder) continue;
      struct stat st {};
      const fs::path folder = dir / std::string(step->hidden_folder);
      if (::lstat(folder.c_str(), &st) == 0 ? !S_ISDIR(st.st_mode) : errno != ENOENT) return false;
    }
  }
  return true;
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
  if (::unlink(index.c_str()) != 0 && errno != ENOENT) return vxr::errno_code();
  return {};
}

// Takes back the steps of the plan that were taken, latest first. True when
// the folder is as it was before the plan.
bool take_back(const fs::path& dir, const SavesChangePlan& plan) {
  bool whole = true;
  if (index_changes(plan) && !plan.index->before_unreadable) {
    const bool written = plan.index->after ? read_save_index(dir) == plan.index->after
                                           : !vxr::exists_no_follow(dir / kIndexName);
    if (written && set_index(dir, plan.index->before)) whole = false;
  }
  for (auto it = plan.moves.rbegin(); it != plan.moves.rend(); ++it) {
    const fs::path from = dir / it->first, to = dir / it->second;
    if (vxr::exists_no_follow(to) && !vxr::exists_no_follow(from) && rename_no_replace(to, from))
      whole = false;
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
  // Only what a reader would take back: a plan it would refuse is refused.
  for (const auto& [from, to] : plan.moves) {
    if (!planned_move(from, to))
      return io_error(dir / from, std::make_error_code(std::errc::invalid_argument), dir);
  }
  if (plan.index && ((plan.index->before && plan.index->before->size() > kIndexCap) ||
                     (plan.index->after && plan.index->after->size() > kIndexCap)))
    return io_error(dir / kIndexName, std::make_error_code(std::errc::file_too_large), dir);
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
      ec = vxr::errno_code();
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

std::optional<fs::path> recover_saves_folder(const fs::path& dir) {
  const fs::path record = dir / kRecordName;
  const RecordFound found = read_record(record, kRecordCap);
  if (found.kind == RecordFound::Kind::Unreadable) return std::nullopt;
  if (found.kind != RecordFound::Kind::Absent) {
    const auto plan = found.kind == RecordFound::Kind::Text ? parse_plan(found.text) : std::nullopt;
    if (!plan || !folders_are_real(dir, *plan)) {
      // Not the program's record, or damaged: nothing it says is done, and
      // nothing is swept either (the sweep could remove what it would have
      // brought back). The player is told where it is.
      return set_record_aside(record);
    }
    if (!take_back(dir, *plan)) return std::nullopt;
    if (!remove_record(dir)) return std::nullopt;
  }
  // While a record set aside is there, what killed processes left stays for
  // the player to look at: it may be what that record would have saved.
  bool set_aside_there = false;
  for_each_dir_entry(dir, [&](const fs::directory_entry& e) {
    const std::string name = e.path().filename().string();
    set_aside_there = name.starts_with(kRecordName) && is_record_set_aside(name);
    return !set_aside_there;
  });
  if (set_aside_there) return std::nullopt;
  remove_dead_temporaries(dir);
  // Never through a link: the backups of this folder only.
  struct stat st {};
  const fs::path backups = dir / "backups";
  if (::lstat(backups.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_dead_temporaries(backups);
  return std::nullopt;
}

}  // namespace vxl
