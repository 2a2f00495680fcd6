// Recognising the actions' plans in a saves record and finding where the
// folder stands in one.
#include "saves_journal_fit.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "plat_file.h"
#include "plat_temp.h"
#include "saves_files.h"
#include "text_checks.h"

namespace vxl {

namespace fs = std::filesystem;

namespace {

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

struct StepName {
  std::string_view save;  // the save file's name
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

enum class PlanKind { Delete, Import, Restore };

// A delete of slot s: the save set aside to its own temporary, then each
// later save, slot ascending, renamed to s, s+1, … in turn; an index line.
bool is_delete(const SavesChangePlan& plan, const std::vector<StepName>& from, const std::vector<StepName>& to) {
  using W = StepName::Where;
  const auto& m = plan.moves;
  if (!plan.index || from[0].where != W::Folder || to[0].where != W::Temporary || to[0].save != m[0].first)
    return false;
  const auto s = parse_save_slot(m[0].first);
  if (!s || *s > kLastPlayerSlot) return false;
  std::uint32_t last = *s;
  for (std::size_t i = 1; i < m.size(); ++i) {
    const auto slot = parse_save_slot(m[i].first);
    if (from[i].where != W::Folder || !slot || *slot <= *s || *slot > kLastPlayerSlot || *slot < last) return false;
    if (m[i].second != save_file_name(*s + static_cast<std::uint32_t>(i) - 1)) return false;
    last = *slot;
  }
  return true;
}

// An import into slot n: its copy renamed from its own temporary to
// "SAVEGM.<n>", and the index line the import makes of the index found.
bool is_import(const SavesChangePlan& plan, const std::vector<StepName>& from, const std::vector<StepName>& to) {
  using W = StepName::Where;
  const auto& m = plan.moves;
  if (!plan.index || m.size() != 1 || from[0].where != W::Temporary || to[0].where != W::Folder ||
      from[0].save != m[0].second)
    return false;
  const auto n = parse_save_slot(m[0].second);
  if (!n || *n < 1 || *n > kLastPlayerSlot || m[0].second != save_file_name(*n)) return false;
  const IndexBytes found = plan.index->before_unreadable ? IndexBytes{} : plan.index->before;
  return plan.index->after == IndexBytes(nofiles_after_import(found, *n));
}

// A restore: each save file out into the outgoing hidden folder under its
// name, then each of the backup's in from the incoming one; no index line
// (the index moves as a save file).
bool is_restore(const SavesChangePlan& plan, const std::vector<StepName>& from, const std::vector<StepName>& to) {
  using W = StepName::Where;
  if (plan.index) return false;
  std::optional<std::string_view> out, in;
  std::set<std::string_view> outs, ins;
  bool coming_in = false;
  for (std::size_t i = 0; i < plan.moves.size(); ++i) {
    if (from[i].where == W::Folder && to[i].where == W::HiddenFolder && !coming_in) {
      if (temp_base(to[i].hidden_folder) != kRestoreOutgoing || (out && *out != to[i].hidden_folder)) return false;
      out = to[i].hidden_folder;
      if (to[i].save != plan.moves[i].first || !outs.insert(to[i].save).second) return false;
    } else if (from[i].where == W::HiddenFolder && to[i].where == W::Folder) {
      coming_in = true;
      if (temp_base(from[i].hidden_folder) != kRestoreIncoming || (in && *in != from[i].hidden_folder)) return false;
      in = from[i].hidden_folder;
      if (from[i].save != plan.moves[i].second || !ins.insert(from[i].save).second) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<PlanKind> plan_kind(const SavesChangePlan& plan) {
  if (plan.moves.empty()) return std::nullopt;
  std::vector<StepName> from, to;
  for (const auto& [a, b] : plan.moves) {
    const auto sa = step_name(a), sb = step_name(b);
    if (!sa || !sb) return std::nullopt;
    from.push_back(*sa);
    to.push_back(*sb);
  }
  if (is_delete(plan, from, to)) return PlanKind::Delete;
  if (is_import(plan, from, to)) return PlanKind::Import;
  if (is_restore(plan, from, to)) return PlanKind::Restore;
  return std::nullopt;
}

// The index as found: absent, or present with its bytes when they can be
// read (not when it is a link, a folder…).
struct IndexFound {
  bool present = false;
  IndexBytes bytes;
};

IndexFound index_found(const FolderHandle& dir) {
  const EntryKind kind = entry_kind(dir, kIndexName);
  if (kind == EntryKind::Absent) return {};
  return {true, kind == EntryKind::File ? read_file_at(dir, kIndexName, kSmallFileCap) : IndexBytes{}};
}

bool index_before(const IndexFound& found, const SavesChangePlan::Index& index) {
  if (index.before_unreadable) return found.present && !found.bytes;
  if (!index.before) return !found.present;
  return found.bytes == index.before;
}

bool index_after(const IndexFound& found, const SavesChangePlan::Index& index) {
  if (!index.after) return !found.present;
  return found.bytes == index.after;
}

// The saves of the folder the plan does not name: their slots (0 to 96),
// and whether any save file at all is there.
struct Unnamed {
  std::vector<std::uint32_t> slots;
  bool any_save_file = false;
};

Unnamed unnamed_saves(const FolderHandle& dir, const std::set<std::string>& named) {
  Unnamed out;
  for (const std::string& name : entry_names(dir)) {
    if (named.contains(name) || entry_kind(dir, name) != EntryKind::File) continue;
    if (const auto s = parse_save_slot(name)) {
      out.any_save_file = true;
      if (*s <= kLastPlayerSlot) out.slots.push_back(*s);
    } else if (vxr::equals_ascii_nocase(name, kIndexName)) {
      out.any_save_file = true;
    }
  }
  return out;
}

// What the action found around the names it moves: a delete, no later save
// left out of its renumbering and the index it makes from the slots; an
// import, the slot after the highest; a restore, every save file of the
// folder, and nothing else in its hidden folders.
bool fits_around(PlanKind kind, const PlanFolders& folders, const SavesChangePlan& plan,
                 const std::set<std::string>& named_in_dir,
                 const std::map<const FolderHandle*, std::set<std::string>>& named_hidden) {
  const Unnamed others = unnamed_saves(folders.dir, named_in_dir);
  if (kind == PlanKind::Restore) {
    if (others.any_save_file) return false;
    for (const auto& [name, handle] : folders.hidden) {
      const auto it = named_hidden.find(&handle);
      for (const std::string& entry : entry_names(handle))
        if (it == named_hidden.end() || !it->second.contains(entry)) return false;
    }
    return true;
  }
  const std::uint32_t highest_other =
      others.slots.empty() ? 0 : *std::max_element(others.slots.begin(), others.slots.end());
  if (kind == PlanKind::Import) {
    const std::uint32_t slot = *parse_save_slot(plan.moves[0].second);
    return slot == (others.slots.empty() ? 1 : std::max<std::uint32_t>(1, highest_other + 1));
  }
  const std::uint32_t s = *parse_save_slot(plan.moves[0].first);
  if (!others.slots.empty() && highest_other > s) return false;
  std::vector<std::uint32_t> slots = others.slots;
  for (const auto& [from, to] : plan.moves) slots.push_back(*parse_save_slot(from));
  std::sort(slots.begin(), slots.end());
  IndexBytes after;
  if (slots.size() > 1) {
    const IndexBytes found = plan.index->before_unreadable ? IndexBytes{} : plan.index->before;
    after = nofiles_after_delete(found.value_or(std::vector<std::uint8_t>{}), slots, s);
  }
  return plan.index->after == after;
}

}  // namespace

bool is_step_name(std::string_view name) { return step_name(name).has_value(); }

std::optional<PlanFolders> open_plan_folders(const fs::path& dir, const SavesChangePlan& plan) {
  std::error_code ec;
  PlanFolders folders{FolderHandle::open(dir, ec), {}};
  if (!folders.dir) return std::nullopt;
  for (const auto& [from, to] : plan.moves) {
    for (const std::string* name : {&from, &to}) {
      const auto step = step_name(*name);
      if (!step || step->where != StepName::Where::HiddenFolder || folders.hidden.contains(step->hidden_folder))
        continue;
      FolderHandle hidden = folders.dir.open_sub(step->hidden_folder, ec);
      if (!hidden) return std::nullopt;
      folders.hidden.emplace(std::string(step->hidden_folder), std::move(hidden));
    }
  }
  return folders;
}

StepPlace place_of(const PlanFolders& folders, std::string_view step) {
  const std::size_t slash = step.find('/');
  if (slash == std::string_view::npos) return {&folders.dir, std::string(step)};
  const auto it = folders.hidden.find(step.substr(0, slash));
  if (it == folders.hidden.end()) return {};
  return {&it->second, std::string(step.substr(slash + 1))};
}

std::optional<PlanState> plan_state(const PlanFolders& folders, const SavesChangePlan& plan) {
  const auto kind = plan_kind(plan);
  if (!kind) return std::nullopt;

  // The places the moves name, each with whether it holds a file before the
  // plan (it is first named as a move's source) and as found.
  struct Place {
    StepPlace at;
    bool before = false;
    bool now = false;
  };
  std::vector<Place> places;
  std::set<std::string> named_in_dir;
  std::map<const FolderHandle*, std::set<std::string>> named_hidden;
  auto place_index = [&](const std::string& step, bool as_source) -> std::optional<std::size_t> {
    const StepPlace at = place_of(folders, step);
    if (!at.folder) return std::nullopt;
    for (std::size_t i = 0; i < places.size(); ++i)
      if (places[i].at.folder == at.folder && places[i].at.name == at.name) return i;
    (at.folder == &folders.dir ? named_in_dir : named_hidden[at.folder]).insert(at.name);
    places.push_back({at, as_source, false});
    return places.size() - 1;
  };
  std::vector<std::pair<std::size_t, std::size_t>> moves;
  for (const auto& [from, to] : plan.moves) {
    const auto a = place_index(from, true), b = place_index(to, false);
    if (!a || !b) return std::nullopt;
    moves.emplace_back(*a, *b);
  }
  // Only regular files are moved: anything else at a name the plan moves
  // (a folder, a link) is no state of it.
  for (Place& p : places) {
    const EntryKind k = entry_kind(*p.at.folder, p.at.name);
    if (k != EntryKind::File && k != EntryKind::Absent) return std::nullopt;
    p.now = k == EntryKind::File;
  }
  // The state after each number of moves, from none to all: the folder must
  // be in exactly one of them.
  std::vector<bool> state(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) state[i] = places[i].before;
  auto is_now = [&] {
    for (std::size_t i = 0; i < places.size(); ++i)
      if (state[i] != places[i].now) return false;
    return true;
  };
  std::optional<std::size_t> done;
  for (std::size_t k = 0; k <= moves.size(); ++k) {
    if (k > 0) {
      const auto [a, b] = moves[k - 1];
      if (!state[a] || state[b]) return std::nullopt;
      state[a] = false;
      state[b] = true;
    }
    if (is_now()) {
      if (done) return std::nullopt;
      done = k;
    }
  }
  if (!done || !fits_around(*kind, folders, plan, named_in_dir, named_hidden)) return std::nullopt;

  PlanState st;
  st.moves_done = *done;
  const bool all_moved = *done == moves.size();
  if (!plan.index) {
    st.whole = all_moved;
    return st;
  }
  const IndexFound found = index_found(folders.dir);
  const auto& index = *plan.index;
  const bool changes = index.before_unreadable || index.after != index.before;
  if (index_before(found, index)) {
    st.whole = all_moved && !changes;
    return st;
  }
  if (changes && all_moved && index_after(found, index)) {
    st.index_written = true;
    st.whole = true;
    return st;
  }
  return std::nullopt;
}

}  // namespace vxl
