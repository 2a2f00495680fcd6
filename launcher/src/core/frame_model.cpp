/*
 * Works out what the window frame shows as plain numbers, flags and strings, so the drawing code
 * only applies them. Each function stands alone and keeps no state of its own. State that lasts
 * from one frame to the next lives in the caller and is passed by reference: the last input time
 * and header clock, and the slot's stored width and fit. shade_rows builds on shade_band_edges and
 * shade_band_alpha, and the slideshow is meant to be driven by the header clock that
 * advance_header_clock keeps.
 */
#include "frame_model.h"

#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "jobs.h"
#include "text_fit.h"

namespace vxl {

std::vector<StatusItem> status_items(const RequirementsReport& r, std::string_view game_path, bool can_check,
                                     std::uint8_t lang) {
  // The game dot shows a spinner only while a check can run and the report does not yet answer the
  // typed path; otherwise it is found or not found from `game_dir`.
  const StatusItem game =
      can_check && !report_answers(r, game_path)
          ? StatusItem{false, tr(lang, "Vérification…", "Checking…"), true}
          : StatusItem{r.game_dir.has_value(), r.game_dir ? tr(lang, "Jeu trouvé", "Game found")
                                                          : tr(lang, "Jeu introuvable", "Game not found")};
  return {
      game,
      {requirements_met(r), tr(lang, "Prérequis", "Requirements")},
      {r.built,
       r.built ? tr(lang, "Build prêt", "Build ready") : tr(lang, "Pas encore compilé", "Not built yet")},
  };
}

bool update_mark_shown(bool launcher_rebuilt, const std::optional<UpdateInfo>& info) {
  if (launcher_rebuilt) return true;
  if (!info) return false;
  // Commits behind count only on the "main" branch, while either outdated flag shows the mark on
  // any branch.
  return (info->behind > 0 && info->branch == "main") || info->launcher_outdated || info->game_outdated;
}

std::string job_label_text(JobKind job, std::uint8_t lang) {
  const JobLabel l = job_label(job);
  return tr(lang, l.fr, l.en);
}

JobRowPlan plan_job_row(const JobRowWidths& w) {
  const float fixed = w.spinner + w.spacing + w.spacing + w.spacing + w.stop;  // all but label and progress
  JobRowPlan plan{false, w.label, w.progress};
  // The job stays on the status row only when the items, one spacing, the fixed parts and the
  // whole label and progress all fit.
  if (w.items + w.spacing + fixed + w.label + w.progress <= w.row) return plan;
  plan.own_row = true;
  const float room = w.row - fixed;
  if (w.label + w.progress <= room) return plan;
  // The label gives way first but never below the ellipsis, and the progress bar gets what is
  // left, at least 0. Example: room 200, label 150, progress 120 gives label_room max(80,
  // ellipsis) = 80 and progress 120.
  plan.label_room = std::max(room - w.progress, w.ellipsis);
  plan.progress = std::max(room - plan.label_room, 0.0f);
  return plan;
}

LogColour log_line_color(std::string_view line) {
  // Lines starting "> " are yellow; the error words are matched as case-sensitive substrings.
  if (line.starts_with("> ")) return LogColour::Yellow;
  if (line.find("error") != std::string_view::npos || line.find("erreur") != std::string_view::npos ||
      line.starts_with("!!") || line.find("ÉCHEC") != std::string_view::npos)
    return LogColour::Red;
  return LogColour::Normal;
}

bool advance_header_clock(double now, bool had_input, bool focused, bool game_running, double& last_input_time,
                          float& header_clock) {
  if (had_input) last_input_time = now;
  // With no input for 60 s the clock is left where it was, so the slideshow freezes on its last
  // frame.
  const bool animates = focused && !game_running && now - last_input_time < 60.0;
  if (animates) header_clock = float(now);
  return animates;
}

SlideFrame slideshow_at(float clock, std::size_t n) {
  SlideFrame f;
  if (n == 0) return f;
  // Each picture lasts 7 s. Its focus sweeps from -1 to 1 over that time, and the direction is
  // reversed for odd indices. The next picture fades in over the last 1.5 s, from phase 5.5 to 7.
  const double c = std::max(0.0f, clock);
  f.index = std::size_t(std::floor(c / 7.0)) % n;
  const float phase = float(std::fmod(c, 7.0));
  f.focus = phase / 7.0f * 2.0f - 1.0f;
  if (f.index % 2 == 1) f.focus = -f.focus;
  f.fade = std::clamp((phase - 5.5f) / 1.5f, 0.0f, 1.0f);
  f.next = (f.index + 1) % n;
  // The next picture's sweep, run back by 7 s and mirrored by the shown picture's parity, so at
  // phase 7 it is at ±1, where a picture of the other parity starts.
  f.next_focus = (phase - 7.0f) / 7.0f * 2.0f - 1.0f;
  if (f.index % 2 == 0) f.next_focus = -f.next_focus;
  return f;
}

// The HD decors setting counts only when the game settings are enabled and the HD pack is on.
bool header_hd_flag(const GameSettings& gs) { return gs.enabled && gs.hd_pack ? gs.hd_decors : false; }

bool header_uses_hd(const GameSettings& gs) {
  // Like header_hd_flag, but the CRT filter also keeps the plain backdrops.
  return gs.enabled && gs.hd_pack && gs.hd_decors && gs.filter != DisplayFilter::Crt;
}

namespace {

// A debug-like text of a list: ["a", "b"]; quotes and backslashes escaped so
// two different lists never give the same text.
std::string list_text(const std::vector<std::string>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    for (char c : list[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "]";
}

}  // namespace

std::string header_hd_key(const std::optional<std::filesystem::path>& dir, bool hd_flag,
                          const std::vector<std::string>& disabled, const std::vector<std::string>& mod_keys,
                          std::string_view code) {
  // The directory is written inside a quoted list, "Some([...])", or as "None". The parts are
  // separated by '|', mod keys are joined by ',', and `code` follows the keys directly.
  std::string key = dir ? "Some(" + list_text({dir->string()}) + ")" : "None";
  key += '|';
  key += hd_flag ? "true" : "false";
  key += '|';
  key += list_text(disabled);
  key += '|';
  for (std::size_t i = 0; i < mod_keys.size(); ++i) {
    if (i) key += ',';
    key += mod_keys[i];
  }
  key += code;
  return key;
}

bool update_slot_fit(float free_width, float measured_width, float& stored_width, bool& stored_fit) {
  // Hysteresis: a fitting slot stays while 24 spare pixels remain, but a new one needs 60. With a
  // measured width of 100, a free width of 130 keeps a fit slot but does not make one.
  const bool fit = free_width >= (stored_fit ? 24.0f : 60.0f) + measured_width;
  // Width changes of half a pixel or less are ignored so that measurement jitter does not repaint
  // every frame.
  if (std::fabs(measured_width - stored_width) > 0.5f || fit != stored_fit) {
    stored_width = measured_width;
    stored_fit = fit;
    return true;
  }
  return false;
}

std::string ui_scale_text(std::uint32_t ui_scale) {
  return ui_scale == 0 ? std::string("Auto") : std::to_string(ui_scale) + " %";
}


std::uint8_t shade_band_alpha(int k) {
  // Alpha is 255 × (k/32)^1.6, truncated: k = 0 gives 0 and k = 16 gives 84.
  const float alpha = std::clamp(255.0f * std::pow(float(k) / 32.0f, 1.6f), 0.0f, 255.0f);
  return std::uint8_t(int(alpha));
}

ShadeBandEdges shade_band_edges(float top, float bottom) {
  ShadeBandEdges edges{};
  const float h = std::max(0.0f, bottom - top);
  // Example: top 0 and bottom 100 give start 35 and d 65, so edge k = round(35 + 65k/32) and the
  // last edge is 100.
  const float start = top + 0.35f * h;
  const float d = 0.65f * h;
  // Rounded, not floored, so that a header starting between pixels keeps
  // each band where the formula puts it to within half a row.
  for (int k = 0; k <= 32; ++k) edges[std::size_t(k)] = int(std::lround(start + float(k) * d / 32.0f));
  return edges;
}

ShadeRows shade_rows(float top, float bottom) {
  ShadeRows out;
  // The result is empty for a zero, negative or NaN height.
  if (!(bottom > top)) return out;
  const ShadeBandEdges edges = shade_band_edges(top, bottom);
  out.first_row = edges[0];
  // A band may cover zero rows, and the rows add up to edge[32] − edge[0].
  for (int k = 0; k < 32; ++k)
    out.alpha.insert(out.alpha.end(), std::size_t(edges[std::size_t(k) + 1] - edges[std::size_t(k)]),
                     shade_band_alpha(k));
  return out;
}

HeaderPlaces header_places(float width, float zoom, float lang_row, float scale_row, float logo_w, float logo_h) {
  HeaderPlaces p;
  const float right = width - 10.0f * zoom;
  const auto row = [&](float w, float top) {
    // Each row's width is capped at 250 × zoom and its right edge is 10 × zoom in from the
    // header's.
    return HeaderBox{right - std::min(w, 250.0f * zoom), top, right, top + 28.0f * zoom};
  };
  p.lang = row(lang_row, 10.0f * zoom);
  p.scale = row(scale_row, 44.0f * zoom);
  // Without a positive logo size, the logo box is left empty.
  if (!(logo_w > 0.0f && logo_h > 0.0f)) return p;
  const float centre = width * 0.5f;
  // The logo spans centre ± w/2; its right half must end a gap before the
  // rows' left edge.
  const float room = 2.0f * (std::min(p.lang.x0, p.scale.x0) - 12.0f * zoom - centre);
  // `room` can be negative in a narrow window, hence the floor at 0. Example: width 800, zoom 1, a
  // 400 × 100 logo and rows starting at 540 give room 256 and scale min(1.24, 1.5, 0.64) = 0.64.
  const float scale =
      std::max(0.0f, std::min({0.62f * width / logo_w, 150.0f * zoom / logo_h, room / logo_w}));
  const float w = logo_w * scale, h = logo_h * scale;
  p.logo = HeaderBox{centre - w * 0.5f, 18.0f * zoom, centre + w * 0.5f, 18.0f * zoom + h};
  return p;
}

}  // namespace vxl
