// HD packs made with Upscayl: the four picture groups, the parts a player
// ticks, the picture script's commands and the job that builds a pack.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vxl {

struct HdGroup {
  std::string_view fr_label;
  std::string_view patterns;  // comma-separated, for the script's --motif
  std::string_view tag;       // the word of the composite pack's description
  std::string_view en_label;
};

inline constexpr std::array<HdGroup, 4> HD_GROUPS = {{
    {"Décors (122)", "LOC*", "décors", "Backgrounds (122)"},
    {"Cinématiques (24)",
     "CLIO1,CLIO2,DICKDIGS,MAP1,MAP2,MEANW01,MEANW02,MEANW03,SOME01,SOME02,SOME03,NEWS1,NEWS2,PAPER_3,PHOTO,"
     "MEMO,POSTIT,PROFNOTE,PARTSCR,PT1BAK,PT2BAK,PT3BAK,CONGRAT,CONGRATS",
     "cinématiques", "Cutscenes (24)"},
    {"Barre d'actions", "PANEL1,PANEL2", "barre", "Action bar"},
    // Made by the sprite options, not by patterns.
    {"Personnages et objets", "", "sprites", "Characters and objects"},
}};

// The group of the characters and objects (sheets and sprites).
inline constexpr std::size_t kSpritesGroup = 3;

struct HdPart {
  std::size_t group = 0;  // a row of HD_GROUPS
  std::string model;      // an Upscayl model name
  bool operator==(const HdPart&) const = default;
};

// One part per ticked group, in group order, with the shared model or the
// group's own.
std::vector<HdPart> checked_hd_parts(const std::array<bool, 4>& ticked, bool same_model,
                                     const std::string& shared_model, const std::array<std::string, 4>& group_models);
// The models of the parts of groups 0 to 2, in part order (repeats kept).
std::vector<std::string> motif_models(const std::vector<HdPart>& parts);
// The patterns of the parts of groups 0 to 2 that use `model`, in part order.
std::vector<std::string> motif_patterns(const std::vector<HdPart>& parts, const std::string& model);
// "tag model" per part.
std::vector<std::string> part_descriptions(const std::vector<HdPart>& parts);

// The one model every part uses, or nothing when they differ (or no part).
std::optional<std::string> single_model(const std::vector<HdPart>& parts);
// The folder name a new pack of these parts gets: hd_upscayl… for a pack
// made with one model, hd_perso… otherwise. The card shows this very name.
std::string hd_pack_dir_name(const std::vector<HdPart>& parts, const std::string& game_code);

// The picture script's commands. Every value is shell-quoted, and none can
// pass for one of the script's options: a value that may start with "-"
// comes as "--option=value", a relative folder as "./folder".

// The base form: python3 -I tools/hd_export.py <game> <target>.
std::string hd_script_base(const std::filesystem::path& game_dir, const std::filesystem::path& target);
// " --<name>=<value>" (the value quoted).
std::string script_option(std::string_view name, std::string_view value);
// " --upscayl-bin=<path>", or nothing without a program.
std::string upscayl_bin_option(const std::optional<std::filesystem::path>& bin);
// The pack repair: the base form on <pack>/hd, " --reparer", the model, the program.
std::string repair_command(const std::filesystem::path& game_dir, const std::filesystem::path& pack,
                           std::string_view model, const std::optional<std::filesystem::path>& upscayl_bin);
// The picture export: the base form, then the same with the sheets and sprites.
std::pair<std::string, std::string> export_commands(const std::filesystem::path& game_dir,
                                                    const std::filesystem::path& target);

// What building a pack will do.
struct HdPackPlan {
  std::filesystem::path pack;
  std::optional<std::string> model;  // one model for the whole pack
  std::string descriptions;          // "tag model, tag model…" for a composite pack
  std::vector<std::string> commands;
};
// The plan for these parts; the pack folder is `pack` when given, else a
// new one under the mods folder. Nothing for an empty part list.
std::optional<HdPackPlan> plan_hd_pack(const std::filesystem::path& game_dir, const std::filesystem::path& mods_folder,
                                       const std::string& game_code, const std::optional<std::filesystem::path>& pack,
                                       const std::vector<HdPart>& parts,
                                       const std::optional<std::filesystem::path>& upscayl_bin);

// A pack is listed as a mod only once whole. A new pack is made under a
// hidden name beside its place (temp_name_beside: the mods listing passes
// over hidden folders) and moved there when its job succeeds; one killed
// half way stays hidden, and the next pack's start removes it
// (remove_dead_temporaries). A pack that exists already is worked on in
// place. Either way its mod.ini is written once the job has succeeded, so
// it never describes parts still to make.
struct HdPackFinish {
  std::filesystem::path pack;     // the pack's place in the mods folder
  std::filesystem::path staging;  // where the job makes it: a hidden name, or `pack`
  std::optional<std::string> model;
  std::string descriptions;
  std::string game_code;
  bool operator==(const HdPackFinish&) const = default;
};

// Where a pack of this place is made: in place when something exists there,
// else a fresh hidden name beside it.
std::filesystem::path hd_pack_staging(const std::filesystem::path& pack);

// After a successful job: mod.ini written (with one model only when
// missing, a composite pack's every time), then the pack moved into place,
// never over a folder that appeared there meanwhile. None, else why not.
std::optional<std::string> finish_hd_pack(const HdPackFinish& finish);

// After a job that failed or was stopped: a hidden half pack is removed; a
// pack worked on in place stays as the job left it.
void drop_hd_pack(const HdPackFinish& finish);

}  // namespace vxl
