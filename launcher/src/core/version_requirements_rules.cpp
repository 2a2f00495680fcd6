// What a requirements report means for the build, the window's page and the
// version shown: the rules every card and task asks, written once.
#include "version_requirements.h"

namespace vxl {

bool zig_route_complete(const RequirementsReport& r) { return r.zig && r.recompiler; }

bool msvc_route_complete(const RequirementsReport& r) { return r.python_version && r.capstone_version && r.vcvars; }

BuildRoute route_in_use(const RequirementsReport& r, bool use_msvc) {
  const bool zig = zig_route_complete(r);
  // With both routes complete, use_msvc picks MSVC and false picks zig; with only MSVC complete,
  // MSVC is used whatever use_msvc says.
  if (msvc_route_complete(r) && (use_msvc || !zig)) return BuildRoute::Msvc;
  return zig ? BuildRoute::Zig : BuildRoute::None;
}

bool requirements_met(const RequirementsReport& r) {
  return r.sdl2_ok && r.gl_ok && (zig_route_complete(r) || msvc_route_complete(r));
}

bool report_answers(const RequirementsReport& r, std::string_view game_path) {
  // The raw text is compared, blanks included, so a report made for " /cd" does not answer "/cd".
  return r.done && r.game_path == game_path;
}

bool ready_for_normal_page(const RequirementsReport& r) { return r.game_dir && requirements_met(r) && r.built; }

std::optional<GameVersion> recognised_version(const RequirementsReport& r) {
  if (!r.version) return std::nullopt;
  return known_version(*r.version);
}

std::string_view recognised_code(const RequirementsReport& r) {
  const auto v = recognised_version(r);
  // With no Known result (none, Unknown or IntroMismatch), the code is "fr", the same fallback
  // check_requirements uses for the build folder.
  return v ? lang_code(*v) : std::string_view("fr");
}

std::string_view recognised_name(const RequirementsReport& r) {
  const auto v = recognised_version(r);
  return v ? game_language_name(*v) : std::string_view("?");
}

}  // namespace vxl
