/*
 * Finds the Upscayl program by building an ordered list of candidate paths from the environment
 * and fixed install folders, then taking the first one that is a regular file. The EnvLookup
 * parameter lets a caller supply its own environment, while the overload without arguments reads
 * the real one through getenv. list_upscayl_models takes the path that find_upscayl_bin returned
 * and climbs from it to the models folder.
 */
#include "mods_upscayl.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "plat_file.h"

namespace vxl {

namespace fs = std::filesystem;

std::vector<fs::path> upscayl_candidates(const EnvLookup& env) {
  std::vector<fs::path> out;
  if (auto bin = env("UPSCAYL_BIN")) out.emplace_back(*bin);
  const fs::path windows_tail = fs::path("Upscayl") / "resources" / "bin" / "upscayl-bin.exe";
  if (auto dir = env("ProgramFiles")) out.push_back(fs::path(*dir) / windows_tail);
  if (auto dir = env("ProgramFiles(x86)")) out.push_back(fs::path(*dir) / windows_tail);
  if (auto dir = env("LOCALAPPDATA")) out.push_back(fs::path(*dir) / "Programs" / windows_tail);
  out.emplace_back("/opt/Upscayl/resources/bin/upscayl-bin");
  if (auto path = env("PATH")) {
    std::string_view rest = *path;
    // PATH is split at each colon, and empty pieces are kept. For example, "/usr/bin::/bin" gives
    // /usr/bin/upscayl-bin, then a bare upscayl-bin, then /bin/upscayl-bin.
    while (true) {
      const auto colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      out.push_back(entry.empty() ? fs::path("upscayl-bin") : fs::path(entry) / "upscayl-bin");
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return out;
}

std::optional<fs::path> find_upscayl_bin(const EnvLookup& env) {
  for (const auto& place : upscayl_candidates(env)) {
    if (!is_regular(place)) continue;
    std::error_code ec;
    fs::path absolute = fs::absolute(place, ec);
    // If making the path absolute fails, the candidate is returned as found and later candidates
    // are not tried. lexically_normal drops "." and ".." segments.
    return ec ? place : absolute.lexically_normal();
  }
  return std::nullopt;
}

std::optional<fs::path> find_upscayl_bin() {
  return find_upscayl_bin([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

namespace {

// The parent of a path, or nothing at the top ("" and "/" have none).
std::optional<fs::path> parent_of(const fs::path& p) {
  // For example, /opt/Upscayl/resources/bin/upscayl-bin climbs twice to /opt/Upscayl/resources,
  // whose models folder is then read. A bare relative name has an empty parent, so it stops here
  // on the second climb.
  if (p.empty() || p == p.root_path()) return std::nullopt;
  return p.parent_path();
}

}  // namespace

std::vector<std::string> list_upscayl_models(const fs::path& bin) {
  std::vector<std::string> models;
  const auto up1 = parent_of(bin);
  if (!up1) return models;
  const auto up2 = parent_of(*up1);
  if (!up2) return models;
  for_each_dir_entry(*up2 / "models", [&](const fs::directory_entry& e) {
    const fs::path name = e.path().filename();
    std::error_code type_ec;
    // The extension must match exactly, so "x.PARAM" is left out. A file named "a.b.param" gives
    // the model "a.b".
    if (name.extension() == ".param" && e.is_regular_file(type_ec) && !type_ec) models.push_back(name.stem().string());
    return true;
  });
  std::sort(models.begin(), models.end());
  return models;
}

}  // namespace vxl
