// Finding the Upscayl command-line program and the models it offers.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vxl {

// An environment lookup: the variable's value, or nothing when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// Every place looked at for the program, in order: UPSCAYL_BIN, the Windows
// install folders (looked at on every system), /opt/Upscayl, then each PATH
// entry (an empty entry is the current folder; an unset PATH adds nothing).
std::vector<std::filesystem::path> upscayl_candidates(const EnvLookup& env);

// The first candidate that is a regular file (links followed), made
// absolute so that jobs running in the project root still find it.
std::optional<std::filesystem::path> find_upscayl_bin(const EnvLookup& env);
std::optional<std::filesystem::path> find_upscayl_bin();

// The model names of the `models` folder two levels above the program:
// stems of the regular files (links followed) ending exactly in ".param",
// sorted in byte order; empty when there is no such folder.
std::vector<std::string> list_upscayl_models(const std::filesystem::path& bin);

}  // namespace vxl
