/*
 * Draws the main page's left column each frame. section_column computes the flags and one copy of
 * the requirements report, asks column_cards for the order, and draw_card paints each card inside
 * a CardFrame. Each section gathers what its card shows into an inputs struct, paints it, and only
 * after the frame's scope has closed carries out the returned action through the column_actions
 * functions. An action therefore runs before the later cards of the same frame are drawn, so they
 * see its effect on the lists and jobs, while the card order and the report copy stay fixed until
 * the next frame.
 */
#include "column.h"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <span>

#include "card_actions.h"
#include "art_textures.h"
#include "f12_card.h"
#include "preview_card.h"
#include "reports_card.h"
#include "saves_card.h"
#include "setup_card.h"
#include "updates_card.h"
#include "card_widgets.h"
#include "column_actions.h"
#include "frame_model.h"
#include "rows.h"
#include "plat_system.h"
#include "plat_time.h"
#include "preview_section.h"
#include "version_repo_update_actions.h"

namespace vxl {

namespace {

// Rows listed before the F12 card's show-all choice; f12_listed_count uses it.
constexpr std::size_t kF12Shown = 6;
// Used both to cut the report rows and by reports_further, so the "more" count always matches what
// is listed.
constexpr std::size_t kReportsShown = 5;

void saves_section(LauncherApp& app, const ColumnFlags& f) {
  // Rows are rebuilt each frame from the saves part; the textures below are cached, so only the
  // first frame decodes.
  const std::vector<SaveRow> rows = save_rows(app.saves.folder.saves);
  std::vector<std::optional<TextureRef>> pictures;
  pictures.reserve(rows.size());
  // One picture per row, at the same index as its row.
  for (const auto& row : rows) pictures.push_back(loc_texture(app.pictures, row.location));
  const std::vector<OtherSaveRow> other_rows = other_save_rows(app.saves.others, app.lang());
  const std::vector<BackupEntry> backups = app.saves.folder.backups;
  std::optional<SavesAction> action;
  {
    SavesCardInputs in;
    in.lang = app.lang();
    in.rows = rows;
    in.row_pictures = pictures;
    if (const auto& a = app.saves.folder.autosave) {
      // The autosave's time is shown in local time, or left blank when its modification time is
      // unknown.
      in.autosave = AutosaveRow{a->location, a->modified ? format_local_time(a->modified->seconds, false) : ""};
      in.autosave_picture = loc_texture(app.pictures, a->location);
    }
    in.game_running = app.game.running;
    in.play_allowed = f.can_play_saves;
    in.current_slot = app.saves.folder.current;
    in.pending_delete = app.saves.pending_delete_slot;
    in.pending_restore = app.saves.pending_restore;
    in.autosave_option = app.setup.game_settings.autosave;
    in.other_rows = other_rows;
    in.backups = backups;
    in.status = app.saves.status;
    // The folder counts as busy while a retry time is set.
    in.folder_busy = app.saves.busy_retry_at.has_value();
    // The frame lives only for this block, so it is closed before the action runs below.
    CardFrame card;
    action = saves_card(saves_view(in));
  }
  if (action) carry_out_saves_action(app, *action);
}

void f12_section(LauncherApp& app, const ColumnFlags& f) {
  const std::size_t total = app.f12.saves.size();
  const std::size_t listed = f12_listed_count(total, app.f12.show_all);
  // listed never exceeds total, so first() stays within the span.
  const std::vector<F12SaveRow> rows = f12_save_rows(std::span(app.f12.saves).first(listed));
  std::vector<std::optional<TextureRef>> thumbnails;
  thumbnails.reserve(rows.size());
  for (const auto& row : rows) thumbnails.push_back(save_thumbnail(app.f12, app.pictures, row.path));
  std::optional<F12SaveAction> action;
  {
    F12CardInputs in;
    in.lang = app.lang();
    in.rows = rows;
    in.thumbnails = thumbnails;
    in.pending_delete = app.f12.pending_delete;
    in.can_play = f.can_play;
    in.total = total;
    in.listed = listed;
    in.status = app.f12.status;
    CardFrame card;
    action = f12_card(f12_view(in));
  }
  if (action) carry_out_f12_action(app, *action);
}

void reports_section(LauncherApp& app, const ColumnFlags& f) {
  const std::uint8_t lang = app.lang();
  const std::vector<ReportRow> rows = report_rows(app.reports.list, kReportsShown, f.version_name);
  std::vector<std::optional<TextureRef>> pictures;
  pictures.reserve(rows.size());
  for (const auto& row : rows)
    pictures.push_back(row.location ? loc_texture(app.pictures, *row.location) : std::nullopt);
  std::optional<ReportAction> action;
  {
    ReportsCardInputs in;
    in.lang = lang;
    in.crash_report = app.setup.game_settings.crash_report;
    in.rows = rows;
    // For example 8 reports give 5 rows and a "more" count of 3.
    in.more = reports_further(app.reports.list.size());
    in.pictures = pictures;
    in.pending_delete = app.reports.pending_delete;
    in.can_replay = f.can_play;
    in.status = app.reports.status;
    CardFrame card;
    action = reports_card(reports_view(in));
  }
  if (action) carry_out_report_action(app, *action);
}

SetupCardInputs setup_inputs(const LauncherApp& app, const RequirementsReport& report) {
  SetupCardInputs in;
  in.lang = app.lang();
  in.busy = app.jobs.busy;
  in.use_msvc = app.setup.settings.use_msvc;
  in.last_build = app.jobs.last_build;
  in.project_root = app.setup.project_root;
  // Only set when the set-up part holds a refused path.
  if (const std::string* refused = app.setup.refused_path()) in.refused_path = *refused;
  in.game_path = app.setup.settings.game_path;
  in.install_dir = app.setup.settings.install_dir;
  // Points at the frame's report copy in section_column, so the inputs must not outlive that call.
  in.report = &report;
  return in;
}

// A set-up card painted in its frame; what it asked for is carried out
// once the frame is closed.
template <class Paint>
void setup_card(LauncherApp& app, const Paint& paint) {
  // The action is kept outside the block so it survives the frame.
  std::optional<SetupAction> action;
  {
    CardFrame frame;
    action = paint();
  }
  // Runs after the frame's destructor, never while the card is still open.
  if (action) carry_out_setup_action(app, *action);
}

// One card of the column, in its frame, and what it asked for.
void draw_card(LauncherApp& app, ColumnCard card, const ColumnFlags& f, const RequirementsReport& report) {
  switch (card) {
    case ColumnCard::SetupGame:
      setup_card(app, [&] { return setup_game_card(setup_game_view(setup_inputs(app, report))); });
      break;
    case ColumnCard::SetupRequirements:
      setup_card(app,
                 [&] { return setup_requirements_card(setup_requirements_view(setup_inputs(app, report))); });
      break;
    case ColumnCard::SetupBuild:
      setup_card(app, [&] {
        SetupCardInputs in = setup_inputs(app, report);
        // Only this card looks at the build folder.
        in.rebuild_only_possible = setup_can_rebuild_only(f.busy, report);
        return setup_build_card(setup_build_view(in));
      });
      break;
    case ColumnCard::Summary:
      setup_card(app, [&] { return setup_summary_card(setup_summary_view(setup_inputs(app, report))); });
      break;
    case ColumnCard::Updates:
      updates_section(app);
      break;
    case ColumnCard::Preview: {
      // The frame closes when this case's block ends, after preview_section.
      CardFrame frame;
      preview_section(app);
      break;
    }
    case ColumnCard::Saves:
      saves_section(app, f);
      break;
    case ColumnCard::F12Saves:
      f12_section(app, f);
      break;
    case ColumnCard::Reports:
      reports_section(app, f);
      break;
  }
}

}  // namespace

ColumnFlags column_flags(const LauncherApp& app) {
  ColumnFlags f;
  // Any job state other than idle counts as busy.
  f.busy = !app.jobs.busy.is_idle();
  const RequirementsReport& r = app.setup.report;
  // Saves can start only when nothing runs, a game folder is known, the engine is built and it can
  // load a save.
  f.can_play_saves = !f.busy && r.game_dir && r.built && r.engine_can_load_save;
  // The F12 and report cards also need the game not to be running.
  f.can_play = f.can_play_saves && !app.game.running;
  f.version_code = recognised_code(r);
  f.version_name = recognised_name(r);
  return f;
}

// An unset choice counts as the set-up view.
bool shows_setup_view(const SetupPart& setup) { return setup.shown.value_or(true); }

// The same news that marks the status bar.
bool updates_on_top(const UpdatesPart& updates) {
  return update_mark_shown(updates.launcher_rebuilt, updates.info);
}

std::vector<ColumnCard> column_cards(const SetupPart& setup, const UpdatesPart& updates,
                                     const PicturesPart& pictures) {
  using C = ColumnCard;
  // The set-up view always has these four cards, with no preview, saves or reports.
  if (shows_setup_view(setup)) return {C::SetupGame, C::SetupRequirements, C::SetupBuild, C::Updates};
  const bool top = updates_on_top(updates);
  std::vector<C> cards = {C::Summary};
  if (top) cards.push_back(C::Updates);
  // The preview card needs at least one header backdrop loaded.
  if (!pictures.art.backdrop_images.empty()) cards.push_back(C::Preview);
  for (const C c : {C::Saves, C::F12Saves, C::Reports}) cards.push_back(c);
  // Updates appears exactly once: right after the summary when on top, otherwise last.
  if (!top) cards.push_back(C::Updates);
  return cards;
}

std::size_t f12_listed_count(std::size_t total, bool show_all) {
  // For example 10 saves list 6, or 10 with show_all; 4 saves list 4.
  return show_all ? total : std::min(total, kF12Shown);
}

// For example 8 gives 3; fewer than 5 gives 0 rather than wrapping below zero.
std::size_t reports_further(std::size_t total) { return total >= kReportsShown ? total - kReportsShown : 0; }

void updates_section(LauncherApp& app) {
  UpdatesCardInputs in;
  in.lang = app.lang();
  in.info = app.updates.info;
  in.check_running = app.updates.check_running;
  in.launcher_rebuilt = app.updates.launcher_rebuilt;
  in.update_error = app.updates.error;
  // The game running counts as busy for this card, unlike the column flags.
  in.busy = !app.jobs.busy.is_idle() || app.game.running;
  in.check_updates = app.setup.settings.check_updates;
  // Each look-up only in the state whose line needs it, not every frame.
  if (in.info && !in.info->is_git) in.managed_install = is_managed_install();
  // Looked up only for a git copy whose launcher is outdated and not yet rebuilt.
  if (in.info && in.info->is_git && in.info->launcher_outdated && !in.launcher_rebuilt)
    in.built_launcher = built_launcher_path(app.setup, app.updates).has_value();
  // Looked up only when the game's sources are outdated.
  if (in.info && in.info->is_git && in.info->game_outdated)
    in.can_build = setup_can_build(in.busy, app.setup.report);

  std::optional<UpdatesCardAction> action;
  {
    CardFrame card;
    action = updates_card(updates_view(in));
  }
  if (action) carry_out_updates_action(app, *action);
}

void section_column(LauncherApp& app) {
  const ColumnFlags f = column_flags(app);
  // The cards read one copy of the report all frame long.
  const RequirementsReport report = app.setup.report;
  // The card list is taken once here; an action that leaves the set-up view changes it on the next
  // frame.
  for (const ColumnCard card : column_cards(app.setup, app.updates, app.pictures))
    draw_card(app, card, f, report);
}

}  // namespace vxl
