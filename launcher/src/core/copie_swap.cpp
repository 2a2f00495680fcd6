// The all-at-once replacement of the data folder's copy of the game, and its
// recovery after a kill.
#include "copie_swap.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>

#include "file_write.h"
#include "plat_file.h"
#include "plat_record.h"
#include "plat_temp.h"
#include "text_checks.h"

namespace fs = std::filesystem;

namespace vxl {

namespace {

constexpr std::string_view kListHeader = "vexwold copy list 1";
// A CD holds a few thousand files at most.
constexpr std::size_t kListCap = 8u << 20;
constexpr std::string_view kGameExe = "PELLAM.EXE";

bool is_real_folder(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every file and folder of the copy on disk, so that after a power cut the
// new copy is whole before the old one goes.
std::error_code sync_tree(const fs::path& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto type = it->symlink_status(ec).type();
    if (ec) return ec;
    if (type == fs::file_type::regular) {
      if (auto err = vxr::sync_file(it->path())) return err;
    } else if (type == fs::file_type::directory) {
      if (auto err = sync_folder(it->path())) return err;
    }
  }
  if (ec) return ec;
  return sync_folder(folder);
}

// A copy's entries by their path from its top: a file's size, or -1 for a
// folder. Links are not followed; anything else than files and folders is
// told apart by -2.
using Entries = std::map<std::string, long long>;
constexpr long long kFolder = -1, kOther = -2;

std::optional<Entries> entries_of(const fs::path& folder) {
  if (!is_real_folder(folder)) return std::nullopt;
  Entries out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    const long long what = S_ISREG(st.st_mode)   ? static_cast<long long>(st.st_size)
                           : S_ISDIR(st.st_mode) ? kFolder
                                                 : kOther;
    out[p.lexically_relative(folder).generic_string()] = what;
  }
  if (ec) return std::nullopt;
  return out;
}

// Names as the list writes them: bytes that would cut a line or a field
// ("%", blanks, control characters) as "%XX".
std::string escaped(std::string_view name) {
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7f || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A name of the list back, when it is a path inside the copy: relative, no
// empty, "." or ".." part.
std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (out.empty() || out.find('\0') != std::string::npos) return std::nullopt;
  std::string_view rest = out;
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return out;
}

// One line an entry: "file <size> <name>" or "folder <name>".
std::string list_body(const Entries& entries) {
  std::string body;
  for (const auto& [name, size] : entries)
    body += (size == kFolder ? "folder " : "file " + std::to_string(size) + " ") + escaped(name) + "\n";
  return body;
}

// Decimal digits, at most 18 of them (no file of a CD comes near).
std::optional<long long> size_of(std::string_view digits) {
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  long long n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Whether the entries name the game's executable as a file at the copy's
// top: the exact name when it is there, else the name in any letter case,
// as the game folder is looked up.
bool names_game_exe(const Entries& entries) {
  if (const auto it = entries.find(std::string(kGameExe)); it != entries.end()) return it->second >= 0;
  for (const auto& [name, size] : entries)
    if (size >= 0 && vxr::equals_ascii_nocase(name, kGameExe)) return true;
  return false;
}

// The entries of a list as the program writes it: sealed, and naming the
// game's executable (an empty list, or a part of a copy without it, is none).
std::optional<Entries> parse_list(std::string_view sealed) {
  const auto body = unseal_record(sealed, kListHeader);
  if (!body) return std::nullopt;
  std::string_view text = *body;
  Entries entries;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    long long size = kFolder;
    if (line.starts_with("file ")) {
      line.remove_prefix(5);
      const std::size_t blank = line.find(' ');
      if (blank == std::string_view::npos) return std::nullopt;
      const auto n = size_of(line.substr(0, blank));
      if (!n) return std::nullopt;
      size = *n;
      line.remove_prefix(blank + 1);
    } else if (line.starts_with("folder ")) {
      line.remove_prefix(7);
    } else {
      return std::nullopt;
    }
    auto name = unescaped(line);
    if (!name || !entries.emplace(std::move(*name), size).second) return std::nullopt;
  }
  if (!names_game_exe(entries)) return std::nullopt;
  return entries;
}

// Where a folder is not exactly what a list names: the first entry of the
// list it does not hold as listed, else the first it holds that the list
// does not name (`extra`).
struct Gap {
  std::string name;
  bool extra = false;
};
std::optional<Gap> gap_in(const fs::path& folder, const Entries& listed) {
  const auto found = entries_of(folder);
  if (!found) return Gap{"."};
  for (const auto& [name, size] : listed) {
    const auto it = found->find(name);
    if (it == found->end() || it->second != size) return Gap{name};
  }
  for (const auto& [name, size] : *found)
    if (!listed.contains(name)) return Gap{name, true};
  return std::nullopt;
}

// The list in one step: written whole and flushed under a name of this
// process's own, then renamed into place (a cut one never shows).
std::error_code write_record(const fs::path& record, const std::string& text) {
  const fs::path tmp = temp_name_beside(record);
  if (auto ec = vxr::create_new_file(tmp, text, vxr::Flush::Yes)) return ec;
  return vxr::move_into_place(tmp, record, true);
}

SwapRecovery set_aside(const fs::path& record) {
  std::error_code why;
  const auto aside = set_record_aside(record, &why);
  if (!aside) return {why, {}};
  return {{}, {{record, *aside}}};
}

bool is_regular_no_follow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether something that is not a regular file holds the name.
bool holds_other_than_file(const fs::path& p) { return vxr::exists_no_follow(p) && !is_regular_no_follow(p); }

// The steps after the record, each one done only when still to do, so that
// running them again after a kill anywhere goes on where it stopped. Only
// when the record is the program's and the copy it names is whole.
SwapRecovery finish_swap(const fs::path& data) {
  const CopyFolders f = copy_folders(data);
  const RecordFound found = read_record(f.record, kListCap);
  if (found.kind == RecordFound::Kind::Absent) return {};
  if (found.kind == RecordFound::Kind::Unreadable) return {std::make_error_code(std::errc::io_error), {}};
  const auto listed = found.kind == RecordFound::Kind::Text ? parse_list(found.text) : std::nullopt;
  if (!listed) return set_aside(f.record);

  std::error_code ec;
  if (vxr::exists_no_follow(f.tmp)) {
    // A link, a file, a FIFO or another copy is not the one recorded.
    if (gap_in(f.tmp, *listed)) return set_aside(f.record);
    if (vxr::exists_no_follow(f.cd)) {
      // An old copy still aside is not the only whole one: the new copy is.
      fs::remove_all(f.old, ec);
      if (ec) return {ec, {}};
      fs::rename(f.cd, f.old, ec);
      if (ec) return {ec, {}};
    }
    fs::rename(f.tmp, f.cd, ec);
    if (ec) return {ec, {}};
  } else if (!vxr::exists_no_follow(f.cd) || gap_in(f.cd, *listed)) {
    // The new copy is gone (not by this program): the old one, never
    // removed before the new one was in place, comes back; the record says
    // nothing true any more.
    if (!vxr::exists_no_follow(f.cd) && is_real_folder(f.old)) {
      fs::rename(f.old, f.cd, ec);
      if (ec) return {ec, {}};
    }
    return set_aside(f.record);
  }
  // The renames on disk before the old copy goes.
  if (auto err = sync_folder(data)) return {err, {}};
  fs::remove_all(f.old, ec);
  if (ec) return {ec, {}};
  // The record becomes the list of the copy now in use, in one step; a
  // folder or a link at the list's name would refuse it on every run.
  SwapRecovery done;
  if (auto aside = set_aside_unless_file(f.list, done.error)) done.set_aside.push_back(*aside);
  if (done.error) return done;
  if (::rename(f.record.c_str(), f.list.c_str()) != 0) {
    done.error = vxr::errno_code();
    return done;
  }
  done.error = sync_folder(data);
  return done;
}

}  // namespace

CopyFolders copy_folders(const fs::path& data) {
  return {data / "cd", data / "cd.tmp", data / "cd.old", data / "cd.swap", data / "cd.list"};
}

std::optional<RecordSetAside> set_aside_unless_file(const fs::path& record, std::error_code& error) {
  if (!holds_other_than_file(record)) return std::nullopt;
  const SwapRecovery moved = set_aside(record);
  error = moved.error;
  if (moved.set_aside.empty()) return std::nullopt;
  return moved.set_aside.front();
}

std::optional<std::string> copy_list_text(const fs::path& folder) {
  const auto entries = entries_of(folder);
  if (!entries || !names_game_exe(*entries)) return std::nullopt;
  for (const auto& [name, size] : *entries)
    if (size == kOther) return std::nullopt;
  return seal_record(kListHeader, list_body(*entries));
}

SwapRecovery swap_in_copy(const fs::path& data, DataFolderLock held) {
  const CopyFolders f = copy_folders(data);
  std::optional<FolderLock> lock;
  if (held == DataFolderLock::Take) lock.emplace(data);
  std::error_code ec = sync_tree(f.tmp);
  std::optional<std::string> text;
  if (!ec) {
    text = copy_list_text(f.tmp);
    if (!text) ec = std::make_error_code(std::errc::not_supported);
  }
  if (!ec) ec = write_record(f.record, *text);
  // An error with the record in place came from flushing the folder after
  // it: the swap has begun and goes on.
  if (ec && !vxr::exists_no_follow(f.record)) {
    std::error_code ignored;
    fs::remove_all(f.tmp, ignored);
    return {ec, {}};
  }
  return finish_swap(data);
}

SwapRecovery recover_copy_swap(const fs::path& data, DataFolderLock held) {
  const CopyFolders f = copy_folders(data);
  // A record cut short by a kill before it was renamed into place.
  remove_dead_temporaries(data, f.record.filename().string());
  if (!vxr::exists_no_follow(f.record) && !holds_other_than_file(f.list)) return {};
  std::optional<FolderLock> lock;
  if (held == DataFolderLock::Take) lock.emplace(data);
  SwapRecovery out;
  if (auto aside = set_aside_unless_file(f.list, out.error)) out.set_aside.push_back(*aside);
  if (out.error) return out;
  SwapRecovery swap = finish_swap(data);
  swap.set_aside.insert(swap.set_aside.begin(), out.set_aside.begin(), out.set_aside.end());
  return swap;
}

CopyCheck check_copy(const fs::path& data) {
  const CopyFolders f = copy_folders(data);
  const RecordFound found = read_record(f.list, kListCap);
  if (found.kind == RecordFound::Kind::Absent) return {CopyCheck::Kind::Unlisted, {}};
  const auto listed = found.kind == RecordFound::Kind::Text ? parse_list(found.text) : std::nullopt;
  if (!listed) return {CopyCheck::Kind::ListDamaged, {}};
  if (auto gap = gap_in(f.cd, *listed))
    return {gap->extra ? CopyCheck::Kind::Extra : CopyCheck::Kind::Incomplete, gap->name};
  return {};
}

std::string record_set_aside_text(const fs::path& data, const RecordSetAside& set_aside) {
  const CopyFolders f = copy_folders(data);
  const std::string aside = set_aside.aside.string();
  if (set_aside.record == f.record)
    return "The record of an unfinished copy " + f.record.string() +
           " does not describe a whole copy beside it (damaged or not written by this program): it was set "
           "aside as " +
           aside + ", which may be removed, and the copy in " + f.cd.string() + " stays.";
  return set_aside.record.string() +
         " is not a file this program wrote (a folder, a link or another kind of entry): it was set aside as " +
         aside + ", which may be removed.";
}

std::string copy_not_whole_text(const fs::path& data, const CopyCheck& check) {
  const CopyFolders f = copy_folders(data);
  switch (check.kind) {
    case CopyCheck::Kind::Whole:
      return {};
    case CopyCheck::Kind::Unlisted:
      return "The copy of the game in " + f.cd.string() + " has no list of its files (" + f.list.string() +
             "), so it cannot be checked whole.";
    case CopyCheck::Kind::Incomplete:
      return "The copy of the game is not whole: " + (f.cd / check.file).string() + " is missing or damaged.";
    case CopyCheck::Kind::Extra:
      return "The copy of the game is not as it was copied: " + (f.cd / check.file).string() +
             " is not in the list of its files (" + f.list.string() + ").";
    case CopyCheck::Kind::ListDamaged:
      return "The list of the game copy's files " + f.list.string() + " is damaged.";
  }
  return {};
}

}  // namespace vxl
