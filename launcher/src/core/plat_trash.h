// The desktop trash: moving an item there (gio, else the freedesktop.org
// layout by hand), the trash folders that may take it, and the path encoding
// of a trash record. Failure comes back as a SystemWhy, why the item stayed
// where it was; trash_dir gives none without $XDG_DATA_HOME and $HOME, and
// trash_folders_for none without a home trash or when the item's folder
// cannot be looked at.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat_system.h"

namespace vxl {

// Moves the item to the desktop trash (gio, else the freedesktop layout by
// hand); a link is an item of its own, moved itself, never what it points
// at. None when nothing exists at the path afterwards (not even a dangling
// link); else why it stayed where it was (a reason of the program's own or
// the system's, after the trash folder that refused it).
std::optional<SystemWhy> move_to_trash(const std::filesystem::path& path);

// The home trash: $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash.
std::optional<std::filesystem::path> trash_dir();

// One trash folder (files/, info/). The home trash's records give absolute
// paths; those of a trash at the top of another file system give paths from
// that top (`top`), as that trash's convention asks.
struct TrashFolder {
  std::filesystem::path dir;
  std::optional<std::filesystem::path> top;
};

// The trash folders that may take the item, in the order to try: the home
// trash when the item is on its file system; else, at the top of the item's
// own file system, .Trash/<uid> when .Trash is a real folder with the sticky
// bit, then .Trash-<uid>. None without a home trash, or when the item's
// folder cannot be looked at.
std::vector<TrashFolder> trash_folders_for(const std::filesystem::path& item,
                                           const std::optional<std::filesystem::path>& home_trash);

// The hand-made move into one trash folder (made when missing): its record
// info/<name>.trashinfo first, then the item to files/<name>; a move that
// fails takes its record back; the move never replaces an item already in
// the trash. None when nothing exists at the path afterwards (a link
// counted as itself), else why not.
std::optional<SystemWhy> trash_by_hand(const std::filesystem::path& path, const TrashFolder& trash);

// A path as the trash's Path= key writes it: percent-encoded except for
// unreserved characters and "/".
std::string trash_path_encode(std::string_view path);

}  // namespace vxl
