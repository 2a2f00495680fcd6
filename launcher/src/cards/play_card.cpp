/*
 * Turns the launcher's state into a view of the play card, then paints that view with Dear ImGui
 * and hands any change back to the caller as one action. play_card_view works out the PLAY label
 * and whether PLAY reacts, which row sits under the start options, the status line and the save a
 * launch passes on, using resume entries built from the save folder. play_card_views builds that
 * view twice, once with resume as set and once with it flipped. play_card paints the start
 * options, the resume row, the game's options and the PLAY button on copies of the view's values,
 * and compares them afterwards to find edits. The button's hover factor lives in ImGui's state
 * storage between frames, and its size, offsets and colours come from play_button_look, which does
 * no drawing.
 */
#include "play_card.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <limits>

#include "card_rows.h"
#include "i18n.h"
#include "card_widgets.h"
#include "ui.h"
#include "window.h"

namespace vxl {

// ---- View model -------------------------------------------------------------

ResumeEntries resume_entries(const SaveFolderInfo& saves) {
  ResumeEntries entries;
  entries.reserve(saves.saves.size() + 1);
  // The autosave, when present, goes first under kAutosaveSlot, and the other saves follow in the
  // order the folder info lists them; that is why the reserve is one more than their count.
  if (saves.autosave) entries.emplace_back(kAutosaveSlot, saves.autosave->location);
  for (const auto& e : saves.saves) entries.emplace_back(e.slot, e.location);
  return entries;
}

// A linear search where the first entry with that slot wins; a slot that is not listed gives null,
// which callers read as no entry.
static const std::pair<std::uint32_t, std::uint32_t>* find_entry(const ResumeEntries& entries, std::uint32_t slot) {
  for (const auto& e : entries)
    if (e.first == slot) return &e;
  return nullptr;
}

std::uint32_t effective_resume_choice(std::uint32_t resume_slot, const ResumeEntries& entries) {
  // Slot 0 always stays 0, and a slot absent from the entries also falls back to 0, for example 5
  // when only slots 1 and 2 are listed.
  return resume_slot != 0 && find_entry(entries, resume_slot) ? resume_slot : 0;
}

std::string resume_closed_text(std::uint32_t choice, const ResumeEntries& entries, std::uint8_t lang) {
  const auto* e = find_entry(entries, choice);
  // A last-played slot that matches nothing: the closed box carries no mark.
  constexpr std::uint32_t kNoMark = std::numeric_limits<std::uint32_t>::max();
  // When no entry matches, the location passed is 0.
  return resume_slot_text(choice, e ? e->second : 0, kNoMark, lang);
}

bool game_playable(bool busy, bool game_running, bool built, bool has_game_dir) {
  return !busy && !game_running && built && has_game_dir;
}

PlayStatus play_status(const PlayCardInputs& in, std::optional<std::uint32_t> pick) {
  const std::uint8_t lang = in.lang;
  // The report must be done before a missing build is reported; while it is not done, this rule is
  // skipped and the later ones decide.
  if (!in.report.built && in.report.done)
    return {tr(lang, "Compilez d'abord le jeu (étape 3).", "Build the game first (step 3)."), PlayTextStyle::Warning};
  // A pick only names the start when the engine can load a save and no game runs; otherwise the
  // line falls through to the exit code or the key hint.
  if (pick && in.report.engine_can_load_save && !in.game_running) {
    std::uint32_t loc = 0;
    if (*pick == kAutosaveSlot) {
      // The location stays 0 when there is no folder info or no autosave in it.
      if (in.saves && in.saves->autosave) loc = in.saves->autosave->location;
      return {subst(tr(lang, "Démarre sur la sauvegarde automatique (lieu {loc}).",
                       "Starts on the automatic save (location {loc})."),
                    "{loc}", std::to_string(loc)),
              PlayTextStyle::Title};
    }
    // Every save with the picked slot overwrites loc, so the last match wins and none leaves 0.
    // Example: pick 3 with save 3 at location 12 gives "Starts on save 3 (location 12)."
    if (in.saves)
      for (const auto& e : in.saves->saves)
        if (e.slot == *pick) loc = e.location;
    std::string text = tr(lang, "Démarre sur la partie {n} (lieu {loc}).", "Starts on save {n} (location {loc}).");
    text = subst(std::move(text), "{n}", std::to_string(*pick));
    return {subst(std::move(text), "{loc}", std::to_string(loc)), PlayTextStyle::Title};
  }
  // Exit code 0 falls through to the hint; a non-zero code is the one status flagged as a result,
  // through the third field.
  if (in.last_exit_code && *in.last_exit_code != 0)
    return {subst(tr(lang, "Le jeu s'est arrêté avec le code {n}", "The game stopped with code {n}"), "{n}",
                  std::to_string(*in.last_exit_code)),
            PlayTextStyle::Warning, true};
  return {tr(lang, "En jeu : F12 réglages · F11 plein écran.", "In game: F12 settings · F11 fullscreen."),
          PlayTextStyle::Weak};
}

PlayCardView play_card_view(const PlayCardInputs& in) {
  // A function-local empty folder info is used when in.saves is null, so `saves` is always a valid
  // reference and the rest needs no null checks.
  static const SaveFolderInfo kNoSaves;
  const SaveFolderInfo& saves = in.saves ? *in.saves : kNoSaves;
  const std::uint8_t lang = in.lang;
  PlayCardView v;
  v.playable = game_playable(in.busy, in.game_running, in.report.built, in.report.game_dir.has_value());
  v.play_label = in.game_running ? tr(lang, "EN JEU…", "PLAYING…") : tr(lang, "JOUER", "PLAY");
  // The pick is taken before the row kind, and the status and launch slot below use it whatever
  // row ends up shown.
  v.resume_pick = pick_resume_slot(in.resume, in.resume_slot, saves);
  if (in.resume) {
    // The order of these tests matters: an engine that cannot load saves shows its note even when
    // saves exist, missing saves are checked only after that, and with resume off the row keeps
    // its Hidden default.
    if (in.report.done && in.report.built && !in.report.engine_can_load_save) {
      v.resume_row = ResumeRowKind::CannotLoad;
      v.resume_note = tr(lang,
                         "Le moteur compilé ne sait pas encore charger une sauvegarde au démarrage : recompilez-le "
                         "quand il sera à jour. En attendant, le jeu démarre normalement.",
                         "The compiled engine cannot load a save at startup yet: rebuild it once it is updated. "
                         "Until then, the game starts normally.");
    } else if (saves.saves.empty() && !saves.autosave) {
      v.resume_row = ResumeRowKind::NoSaves;
      v.resume_note = tr(lang, "Aucune sauvegarde : la partie commencera depuis le début.",
                         "No saved game: the game will start from the beginning.");
    } else {
      v.resume_row = ResumeRowKind::Chooser;
    }
  }
  v.status = play_status(in, v.resume_pick);
  v.options_enabled = !in.game_running;
  // Without engine support launch_slot stays empty, so PLAY starts the game normally even when a
  // save is picked.
  if (in.report.engine_can_load_save) v.launch_slot = v.resume_pick;

  v.lang = lang;
  v.start = {in.sound, in.skip_intro, in.resume, in.verbose};
  v.resume_slot = in.resume_slot;
  v.last_played = saves.current;
  // Entries and thumbnail are filled for the chooser only; the thumbnail is the picture whose
  // location equals the picked entry's location, and if several match, the last one is kept.
  if (v.resume_row == ResumeRowKind::Chooser) {
    v.entries = resume_entries(saves);
    if (const auto* e = v.resume_pick ? find_entry(v.entries, *v.resume_pick) : nullptr)
      for (const auto& [location, picture] : in.thumbnails)
        if (location == e->second) v.thumbnail = picture;
  }
  v.game = in.game;
  v.screen = in.screen;
  return v;
}

PlayCardViews play_card_views(const PlayCardInputs& in) {
  // All inputs are copied and only resume is flipped, so the second view is what the card shows
  // after a tick of that box; play_card chooses between the two views in the same frame.
  PlayCardInputs toggled = in;
  toggled.resume = !in.resume;
  return {play_card_view(in), play_card_view(toggled)};
}

// ---- The PLAY button's look -----------------------------------------------------

PlayRgb blend_rgb(PlayRgb a, PlayRgb b, float t) {
  // Clamping first means values outside 0..1 give exactly a or b.
  t = std::clamp(t, 0.0f, 1.0f);
  auto mix = [t](std::uint8_t x, std::uint8_t y) {
    // Adding 0.5 before the truncating cast rounds to nearest: green 210 and 232 at t = 0.3 mix to
    // 216.6, which is stored as 217.
    return std::uint8_t((1.0f - t) * float(x) + t * float(y) + 0.5f);
  };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

PlayButtonLook play_button_look(ImVec2 min, ImVec2 max, float t, bool held, bool playable, float unit) {
  // grow runs from -6 units at t = 0 to 0 at t = 1, so at rest the body is inset 6 points on each
  // side of the allocated rectangle and full hover swells it to the whole rectangle.
  const float grow = unit * (6.0f * t - 6.0f);
  PlayButtonLook look;
  look.min = ImVec2(min.x - grow, min.y - grow);
  look.max = ImVec2(max.x + grow, max.y + grow);
  // A press only counts when playable. It shifts the body 2 units right and 3 down, towards where
  // its shadow was, and drops the shadow.
  const bool pressed = held && playable;
  if (pressed) {
    look.min = ImVec2(look.min.x + 2.0f * unit, look.min.y + 3.0f * unit);
    look.max = ImVec2(look.max.x + 2.0f * unit, look.max.y + 3.0f * unit);
  }
  look.shadow = !pressed;
  // A playable body blends between two yellows with t; a button that cannot play gets a fixed dark
  // body and dark text whatever the hover.
  look.body = playable ? blend_rgb({255, 210, 0}, {255, 232, 96}, t) : PlayRgb{85, 78, 42};
  look.text = playable ? PlayRgb{0, 0, 0} : PlayRgb{42, 37, 20};
  return look;
}

float animate_towards(float value, bool target, float dt, float duration) {
  // A zero or negative duration makes one step cover the whole range. Example: dt = 1/60 s over
  // 1/12 s gives 0.2 a frame, so five frames take the value from 0 to 1.
  const float step = duration > 0.0f ? dt / duration : 1.0f;
  // The clamp keeps the value in 0..1, so further steps towards the target stay at its end.
  return std::clamp(target ? value + step : value - step, 0.0f, 1.0f);
}

// ---- Painters ---------------------------------------------------------------------

namespace {

// The toolkit's boolean animation lasts this long.
constexpr float kHoverSeconds = 1.0f / 12.0f;

void space(float points) { ImGui::Dummy(ImVec2(0.0f, px(points))); }

ImU32 colour(PlayRgb c, int alpha = 255) { return IM_COL32(c.r, c.g, c.b, alpha); }

// PLAY itself; a click on it gives the launch, a moving hover asks for
// another frame.
std::optional<PlayAction> play_button(const PlayCardView& v) {
  std::optional<PlayAction> action;
  const ImVec2 a = ImGui::GetCursorScreenPos();
  // The width reaches from the cursor to the card's right edge and is at least 1 so ImGui never
  // gets an empty item; the height is 80 points.
  const ImVec2 size(std::max(card_content_right() - a.x, 1.0f), px(80.0f));
  ImGui::BeginDisabled(!v.playable);
  const bool clicked = ui::invisible_button("##play", size);
  const bool hovered = ImGui::IsItemHovered();
  const bool held = ImGui::IsItemActive();
  ui::note("button", v.play_label);
  ImGui::EndDisabled();

  // The hover factor is kept in the current window's ImGui state storage under the ID
  // "play_hover", so it survives between frames; it starts at 0.
  float& t = *ImGui::GetStateStorage()->GetFloatRef(ImGui::GetID("play_hover"), 0.0f);
  const bool target = hovered && v.playable;
  const float before = t;
  t = animate_towards(t, target, ImGui::GetIO().DeltaTime, kHoverSeconds);
  // Animate is returned while t moves or sits between 0 and 1, so the caller keeps drawing frames
  // until the hover settles; a still 0 or 1 asks for nothing.
  if (t != before || (t != 0.0f && t != 1.0f)) action = play_act::Animate{};

  const float unit = px(1.0f);
  const ImVec2 b(a.x + size.x, a.y + size.y);
  const PlayButtonLook body = play_button_look(a, b, t, held, v.playable, unit);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float radius = px(16.0f);
  // The shadow is the body shifted 4 units down and right, painted first so the body covers all
  // but its offset edge.
  if (body.shadow)
    dl->AddRectFilled(ImVec2(body.min.x + 4.0f * unit, body.min.y + 4.0f * unit),
                      ImVec2(body.max.x + 4.0f * unit, body.max.y + 4.0f * unit), IM_COL32(0, 0, 0, 255), radius);
  // The body fill is painted first, then a 3-pixel black outline with the same 16-point rounding.
  fill_under_stroke(dl, body.min, body.max, colour(body.body), radius);
  dl->AddRect(body.min, body.max, IM_COL32(0, 0, 0, 255), radius, 0, px(3.0f));

  ImFont* font = ui_font(FontFamily::Bangers, 48.0f);
  const float fs = font->FontSize;
  const std::string& label = v.play_label;
  const ImVec2 ts = font->CalcTextSizeA(fs, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
  // The label is centred on the body as painted, so it follows the hover growth and the pressed
  // shift; a faint black copy 2 units down and right is painted under it.
  const ImVec2 at((body.min.x + body.max.x - ts.x) * 0.5f, (body.min.y + body.max.y - ts.y) * 0.5f);
  dl->AddText(font, fs, ImVec2(at.x + 2.0f * unit, at.y + 2.0f * unit), IM_COL32(0, 0, 0, 60), label.data(),
              label.data() + label.size());
  dl->AddText(font, fs, at, colour(body.text), label.data(), label.data() + label.size());

  if (hovered && v.playable) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // A Launch replaces any Animate set this frame, and the playable check means a click never
  // launches from a button that cannot play.
  if (clicked && v.playable) action = play_act::Launch{v.launch_slot};
  return action;
}

void status_text(const PlayStatus& s) {
  // Warning is red and Title is yellow; Weak pushes the style's disabled text colour and pops it
  // right after the one text call.
  switch (s.style) {
    case PlayTextStyle::Warning: ui::text_wrapped_colored(ui::kRed, s.text); break;
    case PlayTextStyle::Title: ui::text_wrapped_colored(ui::kYellow, s.text); break;
    case PlayTextStyle::Weak:
      ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
      ui::text_wrapped(s.text);
      ImGui::PopStyleColor();
      break;
  }
}


// A row of radio buttons for one value; true when it changed.
template <class T>
bool radio_row(std::initializer_list<std::pair<std::string, T>> choices, T& value) {
  bool changed = false;
  for (const auto& [text, choice] : choices) {
    // Each choice, the first one included, joins the current line when its width still fits.
    same_line_if_fits(choice_width(text));
    // A click on the radio already chosen reports no change; only a different choice is written
    // and flagged.
    if (ui::radio(text, value == choice) && value != choice) {
      value = choice;
      changed = true;
    }
  }
  return changed;
}

// A 0..100 slider with " %" after the number.
void volume_slider(std::string_view key, std::uint32_t& value) {
  // -FLT_MIN asks ImGui for the full remaining width; the format prints the number and then a
  // percent sign, as in "75 %".
  ImGui::SetNextItemWidth(-FLT_MIN);
  ui::slider_u32(key, &value, 0, 100, "%u %%");
}

// The four start options in a wrapping row, edited in `s`.
void start_options_row(std::uint8_t lang, StartOptions& s) {
  struct Option {
    std::string text;
    bool* value;
    std::string hover;
  };
  // Each option points into `s`, so the checkboxes edit the caller's copy directly; only resume
  // has a hover text.
  const Option options[] = {
      {tr(lang, "Son", "Sound"), &s.sound, {}},
      {tr(lang, "Passer l'intro", "Skip intro"), &s.skip_intro, {}},
      {tr(lang, "Reprendre ma partie", "Resume my game"), &s.resume,
       tr(lang, "Démarre directement sur une sauvegarde, sans l'intro ni le menu du jeu.",
          "Starts straight on a saved game, skipping the intro and the game menu.")},
      {tr(lang, "Journal détaillé", "Verbose log"), &s.verbose, {}},
  };
  bool first = true;
  for (const auto& o : options) {
    // The first option starts the row; each later one joins it if it fits and otherwise wraps to a
    // new line.
    if (!first) same_line_if_fits(choice_width(o.text));
    first = false;
    ui::checkbox(o.text, o.value);
    if (!o.hover.empty()) ui::tooltip(o.hover);
  }
}

// The resume row: the thumbnail of the save a start uses (when there is a
// picture) and the "resume_slot" chooser, which writes the choice into
// `resume_slot` while its pop-up is open.
void resume_slot_chooser(const std::optional<TextureRef>& thumbnail, std::uint32_t& resume_slot,
                         const ResumeEntries& entries, std::uint8_t lang, std::uint32_t last_played) {
  // A fixed 26-point gap indents the resume row under the start options.
  ImGui::Dummy(ImVec2(px(26.0f), 1.0f));
  ImGui::SameLine();
  float combo_offset = 0.0f;
  // Both the optional and the texture it holds must be set; otherwise there is no picture and no
  // vertical offset.
  if (thumbnail && *thumbnail) {
    const ImVec2 size(px(64.0f), px(34.0f));
    ImGui::Dummy(size);
    const ImVec2 a = ImGui::GetItemRectMin();
    const ImVec2 b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The whole picture, with UVs 0..1, goes into the 64 by 34 point box, which then gets a
    // 1.5-pixel black frame.
    paint_image_fit(dl, a, b, **thumbnail, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0.0f);
    dl->AddRect(a, b, IM_COL32(0, 0, 0, 255), 0.0f, 0, px(1.5f));
    ImGui::SameLine();
    // The combo is lowered by half the height difference so it sits centred against the picture;
    // for example, a 34-pixel picture and a 20-pixel frame give 7.
    combo_offset = std::max(0.0f, (size.y - ImGui::GetFrameHeight()) * 0.5f);
  }
  // A setting that names a slot no longer listed shows as choice 0 in the closed box.
  std::uint32_t choice = effective_resume_choice(resume_slot, entries);
  if (combo_offset > 0.0f) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + combo_offset);
  if (ui::begin_combo("resume_slot", resume_closed_text(choice, entries, lang), px(220.0f))) {
    // Writes the choice into the setting on every frame the pop-up is open.
    resume_slot_list(choice, entries, last_played, lang, resume_slot);
    ui::end_combo();
  }
}

// The display, game and volume groups, edited in `s`; dimmed and inert
// when not enabled.
void game_options(bool enabled, std::uint8_t lang, GameSettings& s, std::optional<ScreenSize> screen) {
  // The disabled state covers every group, and the ID scope keeps these widgets' IDs apart from
  // the rest of the card; both are undone at the end in reverse order.
  ImGui::BeginDisabled(!enabled);
  ImGui::PushID("game_options");
  // The right edge is read once, up front, and later sets the volume table's width.
  const float right = card_content_right();

  if (ui::collapsing(tr(lang, "Affichage", "Display"), true, "display")) {
    ui::checkbox(tr(lang, "Plein écran", "Fullscreen"), &s.fullscreen);
    ImGui::AlignTextToFramePadding();
    ui::text(tr(lang, "Filtre", "Filter"));
    // Giving the radio row its own ID scope keeps its labels from clashing with other widgets'
    // IDs.
    ImGui::PushID("filter");
    radio_row<DisplayFilter>({{tr(lang, "Net", "Sharp"), DisplayFilter::Nearest},
                              {tr(lang, "Lissé", "Smooth"), DisplayFilter::Smooth},
                              {tr(lang, "xBR", "xBR"), DisplayFilter::Xbr},
                              {tr(lang, "CRT", "CRT"), DisplayFilter::Crt}},
                             s.filter);
    ImGui::PopID();
    ui::checkbox(tr(lang, "Format 4:3 (comme un écran VGA)", "4:3 aspect (like a VGA screen)"), &s.aspect_43);
    ui::checkbox(tr(lang, "Synchronisation verticale", "Vertical sync"), &s.vsync);
    ui::checkbox(tr(lang, "Bords flous (écran large)", "Blurred edges (wide screen)"), &s.wide_fill);
    ui::tooltip(tr(lang,
                   "Sur un écran plus large que l'image, les bords sont remplis par l'image du jeu floutée et "
                   "assombrie au lieu de bandes noires.",
                   "On a screen wider than the picture, the edges are filled with the game picture, blurred and "
                   "darkened, instead of black bars."));
    ui::checkbox(tr(lang, "Zones cliquables (maintenir Espace)", "Clickable areas (hold Space)"), &s.hotspots);
    ui::tooltip(tr(lang,
                   "En jeu, maintenir Espace montre les zones cliquables : sorties en cyan, objets en vert, "
                   "personnages en rose, le reste en jaune.",
                   "In game, holding Space shows the clickable areas: exits in cyan, objects in green, characters "
                   "in pink, the rest in yellow."));
    ImGui::AlignTextToFramePadding();
    ui::text(tr(lang, "Résolution de la fenêtre", "Window resolution"));
    same_line_if_fits(px(200.0f));
    resolution_combo(s, screen, lang);
  }

  if (ui::collapsing(tr(lang, "Jeu", "Game"), false, "game")) {
    ui::checkbox(tr(lang, "Passer les dialogues au clic", "Skip dialogue lines with a click"), &s.skip_speech);
    ui::tooltip(tr(lang,
                   "Un clic gauche pendant une réplique coupe la voix et fait disparaître la bulle. Ce clic ne "
                   "lance pas d'action.",
                   "A left click during a line cuts the voice and removes the speech bubble. That click starts no "
                   "action."));
    // The group makes the label and the speed radios count as one item, so whatever follows
    // EndGroup treats them as a single item.
    ImGui::BeginGroup();
    ImGui::AlignTextToFramePadding();
    ui::text(tr(lang, "Vitesse de marche de Oss", "Oss's walking speed"));
    ImGui::PushID("walk_speed");
    radio_row<WalkSpeed>({{tr(lang, "Normale", "Normal"), WalkSpeed::Normal},
                          {tr(lang, "× 1,5", "× 1.5"), WalkSpeed::Fast},
                          {tr(lang, "× 2", "× 2"), WalkSpeed::Faster}},
                         s.walk_speed);
    ImGui::PopID();
    ImGui::EndGroup();
    ui::tooltip(tr(lang,
                   "Seulement quand Oss marche à votre demande : les scènes, la musique et les voix gardent leur "
                   "vitesse.",
                   "Only when Oss walks at your request: cutscenes, music and voices keep their speed."));
  }

  if (ui::collapsing(tr(lang, "Volumes", "Volume"), false, "volume")) {
    // The table spans from the cursor to the card's right edge and is at least 1 wide.
    const float width = std::max(right - ImGui::GetCursorScreenPos().x, 1.0f);
    if (ImGui::BeginTable("volumes", 2, ImGuiTableFlags_SizingFixedFit, ImVec2(width, 0.0f))) {
      ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
      ImGui::TableSetupColumn("slider", ImGuiTableColumnFlags_WidthStretch);
      const std::pair<std::string, std::uint32_t*> rows[] = {
          {tr(lang, "Général", "Master"), &s.master_volume},
          {tr(lang, "Musique", "Music"), &s.music_volume},
          {tr(lang, "Voix", "Voices"), &s.voice_volume},
          {tr(lang, "Bruitages", "Effects"), &s.sfx_volume},
      };
      // keys pairs with rows by index, and the loop bound of 4 must match both arrays.
      const char* keys[] = {"master_volume", "music_volume", "voice_volume", "sfx_volume"};
      for (std::size_t i = 0; i < 4; ++i) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::AlignTextToFramePadding();
        ui::text(rows[i].first);
        ImGui::TableSetColumnIndex(1);
        volume_slider(keys[i], *rows[i].second);
      }
      ImGui::EndTable();
    }
  }

  ImGui::PopID();
  ImGui::EndDisabled();
}

}  // namespace

std::optional<PlayAction> play_card(const PlayCardViews& views) {
  const PlayCardView& now = views.now;
  const std::uint8_t lang = now.lang;
  // The widgets edit copies; a change goes back as the card's action.
  std::optional<PlayAction> edit;
  ImGui::PushID("play_card");
  section_title(tr(lang, "Prêt à jouer", "Ready to play"));
  space(4.0f);
  // The start options are edited on a copy; any difference from the view becomes a SetStartOptions
  // edit.
  StartOptions start = now.start;
  start_options_row(lang, start);
  if (start != now.start) edit = play_act::SetStartOptions{start};

  // A tick of "resume" shows what it brings in its own frame.
  const PlayCardView& v = start.resume == now.start.resume ? now : views.resume_toggled;
  // From here on the row, the options, the button and the status all come from `v`, so a resume
  // tick this frame already shows its row and status.
  switch (v.resume_row) {
    case ResumeRowKind::Hidden: break;
    case ResumeRowKind::CannotLoad: ui::text_wrapped_colored(ui::kYellow, v.resume_note); break;
    case ResumeRowKind::NoSaves: status_text({v.resume_note, PlayTextStyle::Weak}); break;
    case ResumeRowKind::Chooser: {
      std::uint32_t slot = v.resume_slot;
      resume_slot_chooser(v.thumbnail, slot, v.entries, lang, v.last_played);
      // A later edit replaces an earlier one in `edit`: a slot change overrides a start-option
      // change made in the same frame, and a game-option change overrides both.
      if (slot != v.resume_slot) edit = play_act::SetResumeSlot{slot};
      break;
    }
  }

  space(4.0f);
  GameSettings game = v.game;
  game_options(v.options_enabled, lang, game, v.screen);
  if (game != v.game) edit = play_act::SetGameOptions{game};

  space(12.0f);
  std::optional<PlayAction> action = play_button(v);
  space(6.0f);
  status_text(v.status);
  // Only an exit-code line is handed on; any other status passes nullopt.
  reveal_when_changed("exit_line", v.status.result ? std::optional<std::string_view>(v.status.text) : std::nullopt);
  ImGui::PopID();
  // PLAY before an edit; an edit before the hover's animation (every action
  // asks for another frame).
  if (action && std::holds_alternative<play_act::Launch>(*action)) return action;
  return edit ? edit : action;
}

}  // namespace vxl
