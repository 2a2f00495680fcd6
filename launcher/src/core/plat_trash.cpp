// Moving files to the desktop trash: gio, else the freedesktop.org layout
// (files/<name> and info/<name>.trashinfo) written by hand, in the home
// trash for an item on its file system and in the trash at the top of the
// item's own file system otherwise.
#include "plat_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_write.h"
#include "i18n_reason.h"
#include "plat_process.h"
#include "plat_system.h"
#include "plat_text.h"

namespace fs = std::filesystem;

namespace vxl {

namespace {

SystemWhy system_word(int err) {
  const std::error_code ec(err, std::generic_category());
  return {ec.message(), reason_said(ec)};
}
SystemWhy system_word(const std::error_code& ec) { return {ec.message(), reason_said(ec)}; }
// A reason of the program's own, in its French and English.
SystemWhy own_word(std::string_view fr, std::string_view en) {
  return {std::string(fr) + " / " + std::string(en), Said(fr, en)};
}

// "<folder> : <why>", the form of every reason given here.
SystemWhy reason(const fs::path& where, const SystemWhy& why) {
  return {where.string() + " : " + why.text, Said().about(where.string()).then(why.said)};
}

bool exists_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// A file system as mounted: its device and, where the system tells it, the
// mount (two mounts of one device, such as a bind mount, cannot rename
// between each other either).
struct Mount {
  dev_t dev = 0;
  std::uint64_t id = 0;
  bool has_id = false;
  bool operator==(const Mount& o) const { return dev == o.dev && (!has_id || !o.has_id || id == o.id); }
};

std::optional<Mount> mount_of(const fs::path& p) {
  struct statx st {};
  if (::statx(AT_FDCWD, p.c_str(), 0, STATX_MNT_ID, &st) != 0) return std::nullopt;
  Mount m;
  m.dev = ::makedev(st.stx_dev_major, st.stx_dev_minor);
  m.has_id = (st.stx_mask & STATX_MNT_ID) != 0;
  m.id = st.stx_mnt_id;
  return m;
}

// The top folder of the file system that holds `folder` (absolute, links
// resolved): the last folder up the tree on the same mount.
fs::path top_folder(fs::path folder, const Mount& mount) {
  while (folder.has_relative_path()) {
    const fs::path up = folder.parent_path();
    const auto m = mount_of(up);
    if (!m || !(*m == mount)) break;
    folder = up;
  }
  return folder;
}

// A folder of the user's own: a real folder (not a link), owned by the user.
bool own_folder(const fs::path& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// Makes the trash folder's files/ and info/ when missing: the home trash
// with its parents, a trash at the top of another file system as folders of
// the user's own that no one else may enter (never through a link someone
// else put there). The reason when it cannot be used.
std::optional<SystemWhy> make_trash_folder(const TrashFolder& trash) {
  if (!trash.top) {
    for (const char* sub : {"files", "info"}) {
      std::error_code ec;
      fs::create_directories(trash.dir / sub, ec);
      if (ec) return reason(trash.dir / sub, system_word(ec));
    }
    return std::nullopt;
  }
  for (const fs::path& dir : {trash.dir, trash.dir / "files", trash.dir / "info"}) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return reason(dir, system_word(errno));
    if (!own_folder(dir)) return reason(dir, own_word("n'est pas un dossier à soi", "not a folder of one's own"));
  }
  return std::nullopt;
}

}  // namespace

std::string trash_path_encode(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<fs::path> trash_dir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return fs::path(data) / "Trash";
  const char* home = std::getenv("HOME");
  if (home) return fs::path(home) / ".local" / "share" / "Trash";
  return std::nullopt;
}

std::vector<TrashFolder> trash_folders_for(const fs::path& item, const std::optional<fs::path>& home_trash) {
  if (!home_trash) return {};
  // The folder that holds the item's own entry decides (a link is moved,
  // not what it points at).
  std::string entry = item.native();
  while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
  std::error_code ec;
  const fs::path folder = fs::canonical(fs::absolute(entry, ec).parent_path(), ec);
  if (ec) return {};
  const auto mount = mount_of(folder);
  if (!mount) return {};

  // The home trash may not exist yet: the nearest folder that does tells
  // where it will be.
  fs::path home = fs::absolute(*home_trash, ec);
  while (!exists_follow(home) && home.has_relative_path()) home = home.parent_path();
  if (const auto m = mount_of(home); m && *m == *mount) return {{*home_trash, std::nullopt}};

  const fs::path top = top_folder(folder, *mount);
  const std::string uid = std::to_string(::getuid());
  std::vector<TrashFolder> out;
  // An administrator's shared .Trash counts only when it is a real folder
  // with the sticky bit, so that no user can take another's folder in it.
  struct stat st {};
  if (::lstat((top / ".Trash").c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0)
    out.push_back({top / ".Trash" / uid, top});
  out.push_back({top / (".Trash-" + uid), top});
  return out;
}

std::optional<SystemWhy> trash_by_hand(const fs::path& path, const TrashFolder& trash) {
  // Whatever stopped the move, an item already gone is no failure (a link
  // still there, even a dangling one, is not gone).
  const auto failed = [&](SystemWhy why) -> std::optional<SystemWhy> {
    if (!vxr::exists_no_follow(path)) return std::nullopt;
    return why;
  };
  if (auto why = make_trash_folder(trash)) return failed(*why);

  // The last component, ignoring trailing slashes; "." and ".." have none.
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::string name = to_text_lossy(fs::path(text).filename().native());
  if (name.empty() || name == "." || name == ".." || name == "/")
    return failed(reason(path, own_word("chemin sans nom", "path without a name")));

  // The item's own path: its folder's links resolved, never the item's own
  // (a link goes to the trash itself, and its record gives where it was).
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(text), ec);
  if (ec) return failed(reason(path, system_word(ec)));
  const fs::path canonical = fs::canonical(absolute.parent_path(), ec) / absolute.filename();
  if (ec) return failed(reason(path, system_word(ec)));
  // Records of a trash at a file system's top give the path from that top,
  // so that they still restore once it is mounted elsewhere.
  std::string recorded = canonical.native();
  if (trash.top) {
    const fs::path relative = canonical.lexically_relative(*trash.top);
    if (!relative.empty() && *relative.begin() != "..") recorded = relative.native();
  }

  Command date;
  date.program = "date";
  date.args = {"+%Y-%m-%dT%H:%M:%S"};
  const std::string when = run_capture(date).value_or("");
  const std::string info = "[Trash Info]\nPath=" + trash_path_encode(recorded) + "\nDeletionDate=" + when + "\n";

  // The record first, under the first free name; then the move, which
  // takes the record back when it fails, so no record is ever left for an
  // item that is not in the trash.
  std::string candidate = name;
  fs::path record;
  for (unsigned n = 1;; ++n) {
    record = trash.dir / "info" / (candidate + ".trashinfo");
    // A dangling link still takes the name. The record is created only
    // when no record of that name exists: the name is then this move's,
    // whoever else trashes meanwhile.
    if (!vxr::exists_no_follow(trash.dir / "files" / candidate)) {
      const std::error_code err = vxr::create_new_file(record, info, vxr::Flush::No);
      if (!err) break;
      if (err != std::errc::file_exists) return failed(reason(record, system_word(err)));
    }
    candidate = name + "." + std::to_string(n);
  }
  // Never over an item that reached the trash under that name meanwhile.
  if (const std::error_code err = vxr::rename_no_replace(path, trash.dir / "files" / candidate)) {
    ::unlink(record.c_str());
    return failed(reason(trash.dir, system_word(err)));
  }
  return failed(reason(path, own_word("toujours là", "still there")));
}

std::optional<SystemWhy> move_to_trash(const fs::path& path) {
  Command gio;
  gio.program = "gio";
  gio.args = {"trash", path.native()};
  gio.in = gio.out = gio.err = Stdio::Null;
  auto started = spawn_process(gio);
  if (auto* child = std::get_if<ChildProcess>(&started)) {
    const auto status = child->wait();
    if (status && status->success() && !vxr::exists_no_follow(path)) return std::nullopt;
  }
  const auto folders = trash_folders_for(path, trash_dir());
  std::optional<SystemWhy> why;
  for (const auto& trash : folders) {
    why = trash_by_hand(path, trash);
    if (!why) return std::nullopt;
  }
  if (!vxr::exists_no_follow(path)) return std::nullopt;
  return why ? why : std::optional<SystemWhy>(reason(path, own_word("aucune corbeille", "no trash")));
}

}  // namespace vxl
