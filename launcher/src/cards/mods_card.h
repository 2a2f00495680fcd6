// The mods and HD card: switches for mods and the HD pack, the installed
// mods with their counts and upkeep buttons, the HD pack creation with
// Upscayl, the export of the game's original pictures and a new empty mod;
// and the export confirmation window. Each painter returns what was clicked or
// chosen (a switch or a chooser's new value included) as an action that the
// application carries out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "card_actions.h"
#include "card_widgets.h"
#include "jobs.h"
#include "mods.h"
#include "settings_game.h"

namespace vxl {

// Link targets.
inline constexpr std::string_view kUpscaylUrl = "https://upscayl.org/";
inline constexpr std::string_view kHdGuideUrlFr = "https://github.com/vexwold/VexwoldRecomp/wiki/Textures-HD";
inline constexpr std::string_view kHdGuideUrlEn = "https://github.com/vexwold/VexwoldRecomp/wiki/HD-textures";
inline constexpr std::string_view kPythonUrl = "https://www.python.org/downloads/";
inline constexpr std::string_view kPythonLinkText = "python.org";

// ---- Rules -----------------------------------------------------------------

// The language name of a mod's game code ("Français" for any unknown code).
std::string_view mod_language_name(std::string_view code);
// "Pack HD" is usable while mods are on; the three HD display boxes while
// both are on.
inline bool hd_pack_box_enabled(bool mods_on) { return mods_on; }
inline bool hd_display_boxes_enabled(bool mods_on, bool hd_pack_on) { return mods_on && hd_pack_on; }
// Why a model cannot be chosen (its name would not read back from the
// pack's mod.ini), or nothing when it can.
std::optional<std::string> model_refusal(std::uint8_t lang, std::string_view model);
// The folder the "Créer le pack" button will fill, by the job's own rule
// (with nothing ticked: the folder all four groups would fill).
std::string card_pack_dir_name(const std::array<bool, 4>& hd_parts, bool same_model_for_all,
                               const std::string& upscayl_model, const std::array<std::string, 4>& part_models,
                               const std::string& game_code);

// ---- Inputs ------------------------------------------------------------------

// Everything the card shows, copied from the application at the start of
// the frame.
struct ModsInputs {
  std::uint8_t lang = 0;
  bool game_running = false;
  bool can_work = false;   // idle, a game folder and Python known
  bool no_python = false;  // the check is done and found no Python
  std::string game_code;   // the recognised version's code
  GameSettings game;
  const std::vector<ModInfo>* mods = nullptr;  // none: no mod installed
  bool upscayl_found = false;
  std::vector<std::string> upscayl_models;
  std::array<bool, 4> hd_parts = {true, true, true, false};
  bool same_model_for_all = true;
  std::string upscayl_model;
  std::array<std::string, 4> part_models;
  bool hd_running = false;      // the Hd job runs
  bool export_running = false;  // the HdExport job runs
  std::string new_mod_name;
  StatusLine status;
  // Drawn only: the running job's progress line.
  std::optional<ProgressView> progress;
};

// ---- View --------------------------------------------------------------------

struct ModButtonView {
  std::string label;
  std::string hover;
  bool enabled = false;
};

struct ModRowView {
  std::string folder;  // the row's identity
  std::filesystem::path path;          // the pack a row button works on
  std::optional<std::string> model;    // with this model
  std::string name;
  // Made for another game version: a disabled, unticked box and this label.
  std::optional<std::string> other_version;
  std::string other_hover;
  bool ticked = false;
  // Why the box cannot be unticked (a name the settings file cannot hold).
  std::optional<std::string> toggle_refusal;
  std::optional<std::string> hd_badge;      // "HD · 12 images"
  std::optional<std::string> sprite_badge;  // "40 sprites"
  std::optional<ModButtonView> sprites;     // "+ sprites HD" / "Compléter les sprites HD"
  std::optional<ModButtonView> action_bar;  // "+ barre d'actions"
  std::optional<ModButtonView> repair;      // "Réparer"
  std::optional<std::string> files_badge;   // "3 fichiers"
  std::optional<std::string> note;          // description · author
};

struct PartRowView {
  std::string label;
  std::string hover;
};

struct ModsView {
  std::string title;
  bool body_enabled = true;
  std::optional<std::string> in_game_hint;

  std::string enable_mods, hd_pack;
  // The switches as they stand (the game's settings).
  bool mods_on = true, hd_pack_on = true, decors_on = true, sprites_on = true, panel_on = true;
  std::string decors, sprites, sprites_hover, experimental, panel, panel_hover;
  std::optional<std::string> crt_note;
  std::optional<std::string> no_mods;
  std::vector<ModRowView> rows;
  std::string open_folder, refresh;

  bool upscayl_found = false;
  // Pack creation (Upscayl found).
  std::string pack_title, same_model, same_model_hover;
  std::vector<ChooserEntry> models;  // for every model chooser
  // The pack choices as they stand.
  bool same_model_for_all = true;
  std::string upscayl_model;
  std::array<bool, 4> hd_parts = {true, true, true, false};
  std::array<std::string, 4> part_models;
  std::array<PartRowView, 4> parts;
  std::string create;
  bool create_enabled = false;
  bool hd_running = false;
  std::string stop;
  std::string pack_folder;  // the folder name creation fills
  std::string pack_note;
  // The notice while Upscayl is missing.
  std::string notice_title, notice_text, notice_download, notice_guide;
  std::string guide_url;

  std::string own_pack, tutorial;
  std::string export_button;
  bool export_enabled = false;
  bool export_running = false;
  std::optional<std::string> python_notice;  // shown under each picture job's buttons
  std::string export_note;
  std::string mod_name_label, new_mod;
  std::string new_mod_name;  // the field's text as it stands
  bool new_mod_enabled = false;
  std::string new_mod_note;
  ShownLine status;  // worded in the view's language
  std::optional<ProgressView> progress;
};

ModsView mods_view(const ModsInputs& in);

// "Nouveau mod" is enabled for a name that gives a folder name.
bool can_create_mod(const std::string& name);

// ---- Painters ------------------------------------------------------------------

// What a click or a choice on the card asks for.
namespace mods_act {
struct OpenModsFolder {};
struct Rescan {};
struct CreatePack {};
struct AddSprites { std::filesystem::path pack; std::string model; };
struct AddActionBar { std::filesystem::path pack; std::string model; };
struct Stop {};
struct Repair { std::filesystem::path pack; std::string model; };
struct AskExport {};
struct CreateMod {};
struct OpenLink { std::string url; };
// The switches, each with its new state.
struct SetModsOn { bool on = false; };
struct SetHdPack { bool on = false; };
struct SetHdDecors { bool on = false; };
struct SetHdSprites { bool on = false; };
struct SetHdPanel { bool on = false; };
struct SetModOn { std::string folder; bool on = false; };  // a mod's own box
// The pack choices, each with its new value.
struct SetSameModel { bool on = false; };
struct SetUpscaylModel { std::string model; };
struct SetHdPart { std::size_t part = 0; bool on = false; };
struct SetPartModel { std::size_t part = 0; std::string model; };
struct SetNewModName { std::string name; };
}  // namespace mods_act
using ModsAction =
    std::variant<mods_act::OpenModsFolder, mods_act::Rescan, mods_act::CreatePack, mods_act::AddSprites,
                 mods_act::AddActionBar, mods_act::Stop, mods_act::Repair, mods_act::AskExport, mods_act::CreateMod,
                 mods_act::OpenLink, mods_act::SetModsOn, mods_act::SetHdPack, mods_act::SetHdDecors,
                 mods_act::SetHdSprites, mods_act::SetHdPanel, mods_act::SetModOn, mods_act::SetSameModel,
                 mods_act::SetUpscaylModel, mods_act::SetHdPart, mods_act::SetPartModel, mods_act::SetNewModName>;

// Draws the card for one frame inside the caller's card frame.
std::optional<ModsAction> mods_card(const ModsView& v);

}  // namespace vxl
