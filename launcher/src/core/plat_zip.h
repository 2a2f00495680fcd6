// Zipping a folder's content (zip, else Python's zipfile module). Failure
// comes back as a ZipFailure: a short reason, worded for the window too, and
// every line the programs wrote.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "i18n_said.h"

namespace vxl {

// Why a zip was not made: a short reason for a result line, and every line
// the programs wrote (their error output is the launcher's log's, never its
// own standard error).
struct ZipFailure {
  std::string reason;
  Said said;  // the reason for the window
  std::vector<std::string> output;
};

// Zips the folder's content into `zip` (zip, else python3 -m zipfile).
// None when `zip` is a regular file afterwards.
std::optional<ZipFailure> zip_dir(const std::filesystem::path& folder, const std::filesystem::path& zip);

}  // namespace vxl
