// File steps the saves, F12-menu saves and reports share. Every file that
// lands in a saves or backup folder is written under a temporary name first
// and renamed into place, so an interrupted copy never leaves a truncated
// save under a real name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "file_write.h"
#include "saves.h"

namespace vxl {

// The game's index of the saves (current slot and count), beside them.
inline constexpr std::string_view kIndexName = "NOFILES.DTA";
// The hidden folders of a restore, named by the action that makes them and
// recognised by the reader of its record: the saves it replaces go out into
// the first, the backup's copies come in from the second.
inline constexpr std::string_view kRestoreOutgoing = "avant-restauration";
inline constexpr std::string_view kRestoreIncoming = "restauration";

// The saves folder as it is on the disk, without recovering it: for the
// actions, which hold its lock and have recovered it (scan_saves).
SaveFolderInfo read_saves_folder(const std::filesystem::path& dir);

// The disk, or the player's quota, has no room left (or the file system
// takes no file that large).
bool is_no_space(const std::error_code& ec);

// "<path> : <system message>". A full disk is told against `where`: the
// folder the player knows (their saves folder) rather than a file of it.
FileError io_error(const std::filesystem::path& path, const std::error_code& ec, const std::filesystem::path& where);
FileError io_error(const std::filesystem::path& path, const std::error_code& ec);
// The system's message alone, a full disk still told against `where`.
FileError system_error(const std::error_code& ec, const std::filesystem::path& where);
// A failure of the program's own, in its French and English: the log gets
// both joined by " / ", the result line the player's language.
FileError fixed_error(std::string_view fr, std::string_view en);
// `error` as the failure of an action on `file`: "<file> : <text>", a full
// disk still told against the folder it names.
FileError error_about(const std::filesystem::path& file, FileError error);

// A new, empty folder under a temporary name beside `base`
// (temp_name_beside); a failure names `base`'s folder and tells a full disk
// against `where`.
FileResult<std::filesystem::path> make_hidden_folder(const std::filesystem::path& base,
                                                     const std::filesystem::path& where);

// Renaming without replacing, and the flushed copy of a file, from the
// shared writer.
using vxr::copy_file_flushed;
using vxr::rename_no_replace;

// Copies `src` (a regular file) to `dst` through a flushed temporary file
// (copy_file_flushed) renamed into place, then flushes the folder;
// temporaries of `dst` that killed writers left are removed first. With
// `replace` false an existing `dst` is an error and is left alone. A write
// that finds the disk full fails with the system's own error
// (no_space_device), never a vague input/output error.
std::error_code copy_into_place(const std::filesystem::path& src, const std::filesystem::path& dst, bool replace);

}  // namespace vxl
