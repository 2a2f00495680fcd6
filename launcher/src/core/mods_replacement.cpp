#include "mods_replacement.h"

#include <algorithm>
#include <system_error>

#include "plat_file.h"
#include "text_checks.h"

namespace vxl {
namespace fs = std::filesystem;

namespace {

// Stem and extension split at the last dot; ".." and a name whose only dot
// leads it have no extension.
bool is_png_named(std::string_view file, std::string_view name) {
  if (file == "..") return false;
  const auto dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return vxr::equals_ascii_nocase(file.substr(dot + 1), "png") && vxr::equals_ascii_nocase(file.substr(0, dot), name);
}

}  // namespace

std::optional<fs::path> find_hd_replacement(const std::vector<ModInfo>& mods, const std::vector<std::string>& disabled,
                                            std::string_view code, std::string_view name) {
  for (auto mod = mods.rbegin(); mod != mods.rend(); ++mod) {
    if (std::find(disabled.begin(), disabled.end(), mod->folder) != disabled.end()) continue;
    if (mod->game != code) continue;
    std::optional<fs::path> found;
    for_each_dir_entry(mod->path / "hd", [&](const fs::directory_entry& e) {
      const std::string file = e.path().filename().string();
      if (!is_png_named(file, name)) return true;
      // A FIFO or a device under that name would block the reader.
      std::error_code type_ec;
      if (!e.is_regular_file(type_ec) || type_ec) return true;
      found = mod->path / "hd" / file;
      return false;
    });
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace vxl
