// Temporaries: the hidden names under which files and folders are made
// beside their final name, the process that owns one, and the sweep that
// removes those of dead processes. Nothing here reports an error: temp_owner
// gives none for a name that is no temporary, and the sweep leaves what it
// cannot remove.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "file_write.h"
#include "plat_folder_fd.h"

namespace vxl {

// Files and folders under construction sit beside their final name under a
// hidden name of their maker's own, the rule of the shared writer
// (file_write.h); the next writer removes those of processes that no longer
// run.
using vxr::temp_name_beside;
using vxr::temp_owner;

// Removes from `folder` (not below it) the temporaries, files or folders
// with what they hold, whose process no longer runs; with `of`, only those
// of the name `of`. Never one of this process. What cannot be removed stays.
void remove_dead_temporaries(const std::filesystem::path& folder, std::string_view of = {});
// The same in a folder held open: what is removed is removed through its
// handle, a folder swapped for a link meanwhile as a link, never followed.
void remove_dead_temporaries(const FolderHandle& folder, std::string_view of = {});

}  // namespace vxl
