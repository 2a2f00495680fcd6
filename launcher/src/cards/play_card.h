// The play card: the start options, the save PLAY resumes on, the game's own
// options (display, game, volumes) and the big PLAY button with the line
// under it. The texts, colours and the button's geometry are worked out
// apart from the drawing so tables test them.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "textures.h"
#include "saves.h"
#include "settings.h"
#include "settings_game.h"

namespace vxl {

using ScreenSize = std::pair<std::uint32_t, std::uint32_t>;

// The four start options: "son", "passer l'intro", "reprendre", "journal".
struct StartOptions {
  bool sound = false;
  bool skip_intro = false;
  bool resume = false;
  bool verbose = false;
  bool operator==(const StartOptions&) const = default;
};

// The report's fields the card looks at, copied at the start of the frame.
struct PlayReport {
  bool done = false;
  bool built = false;
  bool engine_can_load_save = false;
  std::optional<std::filesystem::path> game_dir;
};

// The card's inputs apart from the drawing.
struct PlayCardInputs {
  std::uint8_t lang = 0;
  bool busy = false;  // a job or the requirements check runs
  bool game_running = false;
  std::optional<std::int32_t> last_exit_code;
  bool resume = false;
  std::uint32_t resume_slot = 0;
  const SaveFolderInfo* saves = nullptr;
  PlayReport report;
  // Shown by the painter only: the other start options, the game's own
  // options, the pictures of the resume entries' locations (location,
  // picture) and the display's size.
  bool sound = false;
  bool skip_intro = false;
  bool verbose = false;
  GameSettings game;
  std::vector<std::pair<std::uint32_t, TextureRef>> thumbnails;
  std::optional<ScreenSize> screen;
};

// (slot, location): the automatic save first when there is one, then the
// saves by ascending slot.
using ResumeEntries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
ResumeEntries resume_entries(const SaveFolderInfo& saves);

// `resume_slot` when it is one of the entries' slots and not 0, else 0.
std::uint32_t effective_resume_choice(std::uint32_t resume_slot, const ResumeEntries& entries);
// The chooser's closed text (no last-played mark).
std::string resume_closed_text(std::uint32_t choice, const ResumeEntries& entries, std::uint8_t lang);

// What stands under the start options.
enum class ResumeRowKind : std::uint8_t {
  Hidden,         // resume is off
  CannotLoad,     // the built engine cannot start on a save: a note instead
  NoSaves,        // nothing to resume: the game starts from the beginning
  Chooser,        // the thumbnail and the "resume_slot" chooser
};

enum class PlayTextStyle : std::uint8_t { Warning, Title, Weak };

struct PlayStatus {
  std::string text;
  PlayTextStyle style = PlayTextStyle::Weak;
  // What the last game came to (its exit code): like a card's result line,
  // it comes into view when it appears or changes.
  bool result = false;
};

// Everything the card shows that depends on the inputs.
struct PlayCardView {
  bool playable = false;  // PLAY reacts to clicks
  std::string play_label;  // "JOUER" or "EN JEU…"
  ResumeRowKind resume_row = ResumeRowKind::Hidden;
  std::string resume_note;  // the text of CannotLoad or NoSaves
  std::optional<std::uint32_t> resume_pick;  // the save a start would resume on
  PlayStatus status;
  bool options_enabled = true;  // the game options are editable
  // The save handed to the engine by a click on PLAY.
  std::optional<std::uint32_t> launch_slot;

  // What the widgets show.
  std::uint8_t lang = 0;
  StartOptions start;
  ResumeEntries entries;           // the chooser's entries (Chooser only)
  std::uint32_t resume_slot = 0;   // the setting as it stands
  std::uint32_t last_played = 0;   // the save folder's current slot
  std::optional<TextureRef> thumbnail;  // the location picture of `resume_pick`
  GameSettings game;
  std::optional<ScreenSize> screen;
};

// The card as painted: the view as things stand and the view with "resume"
// toggled, so that a tick shows what it brings (or takes away) in the frame
// of the tick.
struct PlayCardViews {
  PlayCardView now;
  PlayCardView resume_toggled;
};

// Not busy, no game running, built, and a game folder known.
bool game_playable(bool busy, bool game_running, bool built, bool has_game_dir);

PlayCardView play_card_view(const PlayCardInputs& in);
PlayCardViews play_card_views(const PlayCardInputs& in);

// The line under PLAY, the first rule that applies: build first; the save a
// start resumes on; a non-zero exit code; the in-game key hint.
PlayStatus play_status(const PlayCardInputs& in, std::optional<std::uint32_t> pick);

// ---- The PLAY button's look --------------------------------------------------

struct PlayRgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const PlayRgb&) const = default;
};
// Each channel (1 - t)·a + t·b, plus 0.5, truncated.
PlayRgb blend_rgb(PlayRgb a, PlayRgb b, float t);

struct PlayButtonLook {
  ImVec2 min, max;  // the painted body
  bool shadow = false;  // the body moved by (4, 4), black, under it
  PlayRgb body;
  PlayRgb text;
};
// From the allocated rectangle, the hover factor t (0..1), whether the
// pointer is held down on it and whether the game can be played. `unit` is
// one point in pixels.
PlayButtonLook play_button_look(ImVec2 min, ImVec2 max, float t, bool held, bool playable, float unit);

// One step of the hover animation towards `target`, over `duration` seconds.
float animate_towards(float value, bool target, float dt, float duration);

// ---- Painters ---------------------------------------------------------------------

namespace play_act {
struct Launch { std::optional<std::uint32_t> slot; };  // the save handed to the engine
struct Animate {};  // PLAY's hover is moving: another frame soon
struct SetStartOptions { StartOptions options; };
struct SetResumeSlot { std::uint32_t slot = 0; };  // 0: the last one played
struct SetGameOptions { GameSettings settings; };  // the game's own options, edited
}  // namespace play_act
using PlayAction = std::variant<play_act::Launch, play_act::Animate, play_act::SetStartOptions,
                                play_act::SetResumeSlot, play_act::SetGameOptions>;

// The whole card, inside the caller's card frame. A widget's new value comes
// back as an action (one a frame: PLAY first, then the last edit); the rest
// of the card follows a "resume" tick in the same frame.
std::optional<PlayAction> play_card(const PlayCardViews& v);

}  // namespace vxl
