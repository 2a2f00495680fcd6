// The set-up cards' drawing; what they show comes from the rules beside.
#include "setup_card.h"

#include <imgui.h>

#include <cmath>

#include "i18n.h"
#include "text_fit.h"
#include "card_widgets.h"
#include "ui.h"
#include "widget_kit.h"
#include "window.h"

namespace vxl {

namespace {

void weak_wrapped(std::string_view s) { ui::text_wrapped_colored(weak_colour(), s); }

// The same wrapped weak text in the small proportional font; the push and pop must pair, or every
// later widget in the frame keeps the small font.
void small_weak_wrapped(std::string_view s) {
  ImGui::PushFont(ui_font(FontFamily::Proportional, kSmallSize));
  weak_wrapped(s);
  ImGui::PopFont();
}

// A turning arc on the text line while work runs.
void work_spinner() {
  // Sized to one text line, so it sits beside a status row or a button without making that line
  // taller; the note is attached right after, so it refers to the spinner item just drawn.
  spinner({ImGui::GetTextLineHeight(), 0.4f, 4.5f, ImGui::GetColorU32(ImGuiCol_Text), px(2.0f)});
  ui::note("area", "spinner");
}

// The card frame's right margin: the content region runs to the column's
// edge, past the frame's inner edge.
float inner_width() { return ImGui::GetContentRegionAvail().x - px(14.0f); }

// Used by the summary, step 1 and step 3; the row's kind is passed on so status_line can choose
// how a value too long for the line is shown.
void status_row(const StatusRow& row) { status_line(row.ok, row.label, row.value, row.kind); }

// One striped grid row: dot, name, value.
void grid_status_row(const StatusRow& row) {
  // Each call fills one row of the three-column table opened by setup_requirements_card; the
  // columns must be set in order dot, name, value.
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  status_dot(row.ok, ImGui::GetTextLineHeight());
  ImGui::TableSetColumnIndex(1);
  ui::text(row.label);
  ImGui::TableSetColumnIndex(2);
  // Measured after moving to the third column, so room is the stretch column's width left for the
  // value, not the card's.
  const float room = ImGui::GetContentRegionAvail().x;
  if (row.kind == ValueKind::Text) {
    // A text (a missing tool's build command) is read or typed by the
    // player: it wraps, never cut.
    ImGui::PushTextWrapPos(-1.0f);
    ui::text_colored_as(weak_colour(), break_lines(row.value, room, text_width), row.value);
    ImGui::PopTextWrapPos();
    // Returns early so the path fitting below never cuts a command.
    return;
  }
  // A path keeps to one line, like the status lines: its start gives way to
  // "…", whole on hover.
  const std::string shown = fit_shown(row.kind, row.value, room, text_width);
  ui::text_weak(shown);
  // A change in byte length means fit_shown shortened the value; only then is the full text
  // offered on hover, e.g. a path that fits keeps its size and gets no tooltip.
  if (shown.size() != row.value.size()) ui::tooltip(row.value);
}

}  // namespace

// Pushes its own ID scope so its button cannot collide with the other cards' widgets; returns
// OpenSetup only on the frame the button is clicked, nullopt otherwise.
std::optional<SetupAction> setup_summary_card(const SetupSummaryView& v) {
  const std::uint8_t lang = v.lang;
  std::optional<SetupAction> action;
  ImGui::PushID("setup_summary");
  section_title(tr(lang, "Installation", "Setup"));
  ImGui::Dummy(ImVec2(0, px(4.0f)));
  for (const auto& row : v.rows) status_row(row);
  ImGui::Dummy(ImVec2(0, px(6.0f)));
  if (ui::button(tr(lang, "Configurer / recompiler…", "Setup / rebuild…"))) action = setup_act::OpenSetup{};
  ImGui::PopID();
  return action;
}

// Several controls can fire in one frame; each assignment overwrites action, so the control drawn
// last wins, e.g. typing and clicking "Folder…" together send only the Pick.
std::optional<SetupAction> setup_game_card(const SetupGameView& v) {
  const std::uint8_t lang = v.lang;
  std::optional<SetupAction> action;
  ImGui::PushID("setup_game");
  section_title(tr(lang, "1. Jeu original", "1. Original game"));
  weak_wrapped(tr(lang, "Dossier du CD, lecteur (ex. E:\\) ou image .iso. Les fichiers sont lus, jamais modifiés.",
                  "CD folder, drive (e.g. E:\\) or .iso image. Files are read, never modified."));
  // Each change is checked; one typed while a check runs is checked when
  // that check ends, so the card always ends on the last text. The fields
  // edit copies; the toolkit keeps the text being typed.
  std::string game_path = v.game_path;
  // True on the frame the text changes; the new text is sent as SetGamePath, while v.game_path
  // stays the old one until the caller stores the setting.
  const bool typed = ui::input_text("game_path", &game_path, inner_width());
  if (typed) action = setup_act::SetGamePath{game_path};
  if (ui::button(tr(lang, "Dossier…", "Folder…"))) action = setup_act::Pick{PickKind::GameFolder};
  ImGui::SameLine();
  if (ui::button(tr(lang, "Image ISO…", "ISO image…"))) action = setup_act::Pick{PickKind::GameIso};
  if (v.refusal) ui::text_wrapped_colored(ui::kRed, *v.refusal);
  // A text typed in this frame has no verdict yet: its check starts with it.
  const GameStatusView status = typed ? GameStatusView{std::nullopt, true} : v.status;
  if (status.row) {
    // The spinner first: the status's text may wrap over several lines.
    if (status.spinner) {
      work_spinner();
      ImGui::SameLine();
    }
    status_row(*status.row);
  } else if (status.spinner) {
    work_spinner();
  }
  if (ui::collapsing(tr(lang, "Avancé : dossier d'installation", "Advanced: install folder"), false,
                     "install_dir_section")) {
    weak_wrapped(tr(lang,
                    "Optionnel : dossier PELLAM créé par l'installation DOS (C:\\PELLAM). Vide = automatique.",
                    "Optional: PELLAM folder created by the DOS install (C:\\PELLAM). Empty = automatic."));
    std::string install_dir = v.install_dir;
    // The field is 40 px narrower than the others so the "…" button after SameLine still fits
    // inside the frame.
    if (ui::input_text("install_dir", &install_dir, inner_width() - px(40.0f)))
      action = setup_act::SetInstallDir{install_dir};
    ImGui::SameLine();
    // Its label is only an ellipsis, so it gets an explicit ID rather than one taken from the
    // label.
    if (ui::button("…", ImVec2(0, 0), "install_dir_pick")) action = setup_act::Pick{PickKind::InstallFolder};
  }
  ImGui::PopID();
  return action;
}

std::optional<SetupAction> setup_requirements_card(const SetupRequirementsView& v) {
  const std::uint8_t lang = v.lang;
  std::optional<SetupAction> action;
  ImGui::PushID("setup_requirements");
  section_title(tr(lang, "2. Prérequis", "2. Requirements"));
  ImGui::SameLine();
  // Dims "Check" while any job or check runs; a disabled button reports no click, so no
  // CheckRequirements can be queued during work.
  ImGui::BeginDisabled(v.busy);
  if (ui::button(tr(lang, "Vérifier", "Check"))) action = setup_act::CheckRequirements{};
  ImGui::EndDisabled();
  // The spinner follows the check alone (checking), not the other jobs that also set busy.
  if (v.checking) {
    ImGui::SameLine();
    work_spinner();
  }

  // Every second row a shade lighter than the card, as a faint stripe.
  ImGui::PushStyleColor(ImGuiCol_TableRowBg, IM_COL32(0, 0, 0, 0));
  // White at alpha 12 of 255, about 5%, over the card's own colour; plain rows stay transparent.
  ImGui::PushStyleColor(ImGuiCol_TableRowBgAlt, IM_COL32(255, 255, 255, 12));
  // BeginTable returns false when the table is not visible; EndTable is called only when it
  // returned true, as the toolkit requires.
  if (ImGui::BeginTable("requirements", 3, ImGuiTableFlags_RowBg, ImVec2(inner_width(), 0))) {
    // The dot column is fixed at 14 px, the name column fits its widest label, and the value
    // column takes the rest of inner_width.
    ImGui::TableSetupColumn("dot", ImGuiTableColumnFlags_WidthFixed, px(14.0f));
    ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    for (const auto& row : v.rows) grid_status_row(row);
    ImGui::EndTable();
  }
  // Pops both colours pushed above, on both paths, whether or not the table was drawn.
  ImGui::PopStyleColor(2);

  if (v.install_command) {
    ui::text_wrapped_colored(ui::kRed, tr(lang,
                                          "Il manque SDL2 ou OpenGL. Le bouton lance cette commande, après votre "
                                          "mot de passe :",
                                          "SDL2 or OpenGL is missing. The button runs this command, after your "
                                          "password:"));
    ImGui::PushFont(ui_font(FontFamily::Proportional, kSmallSize));
    ui::text_wrapped(*v.install_command);
    ImGui::PopFont();
    // Dimmed like "Check": no install can start while another job or the check runs.
    ImGui::BeginDisabled(v.busy);
    if (ui::button(tr(lang, "Installer…", "Install…"))) action = setup_act::Install{};
    ImGui::EndDisabled();
  }
  if (v.no_picker_note)
    small_weak_wrapped(tr(lang, "Ni zenity ni kdialog : tapez le chemin du dossier du jeu dans la case ci-dessus.",
                          "Neither zenity nor kdialog: type the game folder's path in the box above."));
  if (v.archive_note)
    ui::text_wrapped_colored(ui::kRed, tr(lang,
                                          "zig et le traducteur sont livrés dans le zip de release : décompressez "
                                          "l'archive entière.",
                                          "zig and the translator come with the release zip: extract the whole "
                                          "archive."));
  // Drawn even when empty, which is the case with no build route.
  small_weak_wrapped(v.route_note);
  ImGui::PopID();
  return action;
}

// Returns whether the Unknown case hovered its own text, so that the caller can skip its general
// tooltip and not stack two hover texts.
bool game_version_line(const VersionLine& line, std::uint8_t lang) {
  bool own_hover = false;
  ui::text(tr(lang, "Version du jeu", "Game version"));
  ImGui::SameLine();
  switch (line.kind) {
    case VersionLine::Kind::None:
      ui::text_weak(line.text);
      break;
    case VersionLine::Kind::Known: {
      const ImVec2 p = ImGui::GetCursorScreenPos();
      const float h = ImGui::GetTextLineHeight();
      const ImVec2 size(px(22.0f), px(14.0f));
      ImGui::Dummy(ImVec2(size.x, h));
      // Centres the flag on the text line: e.g. a line height of 18 and a flag height of 14 put
      // its top 2 below the line's top.
      const ImVec2 a(p.x, p.y + (h - size.y) * 0.5f);
      // Painted straight onto the draw list, which reserves no layout space; the Dummy above holds
      // that space so the next SameLine starts after the flag.
      paint_flag(ImGui::GetWindowDrawList(), a, ImVec2(a.x + size.x, a.y + size.y), line.version);
      ImGui::SameLine();
      ImGui::PushFont(ui_font(FontFamily::Bold, kBodySize));
      ui::text(line.text);
      ImGui::PopFont();
      ImGui::SameLine();
      ui::text_weak(tr(lang, "(reconnue)", "(detected)"));
      break;
    }
    case VersionLine::Kind::Unknown:
      ui::text_colored(ui::kRed, line.text);
      // Read right after the red text, so it is that text's hover; the tooltip shows the digest.
      own_hover = ImGui::IsItemHovered();
      ui::tooltip(line.hover);
      break;
    case VersionLine::Kind::Mismatch:
      // Wrapped because the mismatch text is a full sentence and the language name follows it.
      ui::text_wrapped_colored(ui::kRed, line.text);
      break;
  }
  return own_hover;
}

std::optional<SetupAction> setup_build_card(const SetupBuildView& v) {
  const std::uint8_t lang = v.lang;
  std::optional<SetupAction> action;
  ImGui::PushID("setup_build");
  section_title(tr(lang, "3. Compilation", "3. Build"));
  weak_wrapped(tr(lang,
                  "Traduit PELLAM.EXE et INTRO.EXE en C, puis compile. Environ une minute la première fois.",
                  "Translates PELLAM.EXE and INTRO.EXE to C, then compiles. About one minute the first time."));

  // The group makes the whole version line one item, so the tooltip test below reads the hover of
  // the entire line.
  ImGui::BeginGroup();
  const bool own_hover = game_version_line(v.version, lang);
  ImGui::EndGroup();
  // Only when the Unknown case did not already show the digest on hover.
  if (!own_hover)
    ui::tooltip(tr(lang,
                   "Reconnue d'après PELLAM.EXE et INTRO.EXE. Chaque version se compile dans son propre dossier : "
                   "build pour la française, build_en, build_de, build_es ou build_pl pour les autres.",
                   "Detected from PELLAM.EXE and INTRO.EXE. Each version is built in its own folder: build for the "
                   "French one, build_en, build_de, build_es or build_pl for the others."));
  if (v.unknown_version_note)
    weak_wrapped(tr(lang,
                    "Ce PELLAM.EXE n'est pas connu : versions prises en charge, française, anglaise, allemande, "
                    "espagnole et polonaise.",
                    "This PELLAM.EXE is unknown: supported versions are French, English, German, Spanish and "
                    "Polish."));

  // The click is captured inside the disabled scope and turned into an action after EndDisabled; a
  // dimmed button never reports one.
  ImGui::BeginDisabled(!v.can_build);
  ImGui::PushFont(ui_font(FontFamily::Bold, kBodySize));
  const bool generate = ui::button(tr(lang, "Générer et compiler", "Generate and build"));
  ImGui::PopFont();
  ImGui::EndDisabled();
  // The flag is true for "Generate and build" and false for "Rebuild only"; if both fire in one
  // frame the later assignment wins.
  if (generate) action = setup_act::Build{true};

  const std::string rebuild_label = tr(lang, "Recompiler seulement", "Rebuild only");
  // The button's width is measured before it is drawn so the placement can be decided first.
  same_line_if_fits(button_width(rebuild_label));
  ImGui::BeginDisabled(!v.can_rebuild_only);
  const bool rebuild = ui::button(rebuild_label);
  ImGui::EndDisabled();
  if (rebuild) action = setup_act::Build{false};

  // Each case measures its own item before choosing its line; Running passes the line height
  // because the spinner is drawn one text line high.
  switch (v.outcome) {
    case BuildOutcome::Running:
      same_line_if_fits(ImGui::GetTextLineHeight());
      work_spinner();
      break;
    case BuildOutcome::Done: {
      const std::string t = tr(lang, "Terminé", "Done");
      same_line_if_fits(ImGui::CalcTextSize(t.c_str()).x);
      ui::text_colored(ui::kGreen, t);
      break;
    }
    case BuildOutcome::Failed: {
      const std::string t = tr(lang, "Échec, voir le journal", "Failed, see the log");
      same_line_if_fits(ImGui::CalcTextSize(t.c_str()).x);
      ui::text_colored(ui::kRed, t);
      break;
    }
    case BuildOutcome::Stopped: {
      const std::string t = tr(lang, "Arrêté", "Stopped");
      same_line_if_fits(ImGui::CalcTextSize(t.c_str()).x);
      ui::text_weak(t);
      break;
    }
    case BuildOutcome::Nothing:
      break;
  }
  // Shown in every outcome, including while a build runs.
  status_row(v.built);
  ImGui::PopID();
  return action;
}

}  // namespace vxl
