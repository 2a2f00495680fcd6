// The mods and HD card's texts and rules, apart from drawing.
#include <algorithm>

#include "languages.h"
#include "i18n.h"
#include "mods_card.h"
#include "mods.h"
#include "mods_hdpack.h"
#include "settings_game.h"

namespace vxl {

std::string_view mod_language_name(std::string_view code) { return vxr::language_name(vxr::language_index(code)); }

// Returns nothing when mod_ini_value_fault finds no fault, otherwise one message in the view's
// language for each kind of fault. mods_view attaches the result to every model chooser entry, so
// a refused model is shown with its reason.
std::optional<std::string> model_refusal(std::uint8_t lang, std::string_view model) {
  const auto fault = mod_ini_value_fault(model);
  if (!fault) return std::nullopt;
  switch (*fault) {
    case ModIniFault::Empty:
      return tr(lang, "Nom de modèle vide : le mod.ini du pack ne pourrait pas le garder.",
                "Empty model name: the pack's mod.ini could not keep it.");
    case ModIniFault::NotUtf8:
      return tr(lang,
                "Ce nom de modèle n'est pas du texte UTF-8 : le mod.ini du pack ne pourrait pas le garder. Renommez "
                "le fichier .param du modèle.",
                "This model name is not UTF-8 text: the pack's mod.ini could not keep it. Rename the model's .param "
                "file.");
    case ModIniFault::Control:
      return tr(lang,
                "Ce nom de modèle contient un saut de ligne ou un caractère de contrôle : le mod.ini du pack ne "
                "pourrait pas le garder. Renommez le fichier .param du modèle.",
                "This model name holds a line break or a control character: the pack's mod.ini could not keep it. "
                "Rename the model's .param file.");
    // OuterBlank leaves the switch, so its message comes from the function's last return. That
    // return also ends every path the switch does not cover, so the function always returns a
    // value.
    case ModIniFault::OuterBlank:
      break;
  }
  return tr(lang,
            "Ce nom de modèle commence ou finit par un blanc : le mod.ini du pack ne pourrait pas le garder. Renommez "
            "le fichier .param du modèle.",
            "This model name starts or ends with a blank: the pack's mod.ini could not keep it. Rename the model's "
            ".param file.");
}

// Uses the same checked_hd_parts and hd_pack_dir_name as the job, so the folder the card names is
// the one creation fills.
std::string card_pack_dir_name(const std::array<bool, 4>& hd_parts, bool same_model_for_all,
                               const std::string& upscayl_model, const std::array<std::string, 4>& part_models,
                               const std::string& game_code) {
  auto parts = checked_hd_parts(hd_parts, same_model_for_all, upscayl_model, part_models);
  // With nothing ticked, the kept list is empty and the name is worked out again as if all four
  // parts were ticked. For example, {false, false, false, false} is recomputed with {true, true,
  // true, true}, so the note under a disabled "Create pack" button still names a folder.
  if (parts.empty()) parts = checked_hd_parts({true, true, true, true}, same_model_for_all, upscayl_model, part_models);
  return hd_pack_dir_name(parts, game_code);
}

namespace {


// Builds one row from a scanned mod and the frame's inputs. A row for another game version stops
// early with only its identity, name and the other-version label, so it gets no badges, buttons or
// toggle state.
ModRowView mod_row(const ModInfo& mod, const ModsInputs& in) {
  const std::uint8_t lang = in.lang;
  const std::string& code = in.game_code;
  const bool can_work = in.can_work;
  ModRowView row;
  row.folder = mod.folder;
  row.path = mod.path;
  row.model = mod.model;
  row.name = mod.name;
  // A pack is tied to the game version whose code it records; any other code gives the disabled,
  // unticked row.
  if (mod.game != code) {
    row.other_version = subst(tr(lang, "autre version du jeu : {v}", "other game version: {v}"), "{v}",
                              mod_language_name(mod.game));
    row.other_hover = tr(lang,
                         "Les images du jeu diffèrent d'une version à l'autre (textes dessinés dans les décors, "
                         "journaux, cartes, barre d'actions) : un pack ne sert qu'à la version dont il vient. "
                         "Créez-en un avec le jeu choisi.",
                         "The game's pictures differ from one version to another (text drawn in backgrounds, "
                         "newspapers, maps, action bar): a pack only works with the version it comes from. Create "
                         "one with the chosen game.");
    return row;
  }
  const auto& disabled = in.game.disabled;
  // The settings list only the disabled folders, so a mod is ticked whenever its folder is absent
  // from that list.
  row.ticked = std::find(disabled.begin(), disabled.end(), mod.folder) == disabled.end();
  // Only a ticked row can be refused: unticking writes the folder name into the disabled list, and
  // disabled_name_error tells why that name cannot be held there. Ticking only removes the name,
  // so it is never refused.
  if (row.ticked) row.toggle_refusal = disabled_name_error(mod.folder);

  const bool hd = mod.hd_images > 0;
  const bool sprites = mod.sprite_images > 0;
  const bool upscayl = in.upscayl_found;
  if (hd)
    row.hd_badge =
        "HD · " + tr_count(lang, mod.hd_images, {"{n} image", "{n} images", "{n} picture", "{n} pictures"});
  if (sprites)
    row.sprite_badge = tr_count(lang, mod.sprite_images, {"{n} sprite", "{n} sprites", "{n} sprite", "{n} sprites"});
  // Row buttons need both a model recorded by the pack and the upscaler found. The card's
  // mod_button also ignores clicks on a row without a model, so the action's *r.model is always
  // set.
  if (mod.model && upscayl) {
    // Each of these buttons works with the pack's own model, which its hover text names.
    const auto model_button = [&](std::string label, std::string hover) {
      // The model's name is substituted into the hover text. Every row button is enabled exactly
      // when can_work is.
      return ModButtonView{std::move(label), subst(std::move(hover), "{model}", *mod.model), can_work};
    };
    // Offered only on an HD pack whose sprites are not complete. The label asks to complete them
    // when some sprites already exist, and to add them when there are none.
    if (hd && !mod.sprites_complete)
      row.sprites = model_button(
          sprites ? tr(lang, "Compléter les sprites HD", "Complete the HD sprites") : tr(lang, "+ sprites HD", "+ HD sprites"),
          tr(lang,
             "Crée les personnages, objets et curseur en HD avec le même modèle que les décors ({model}). "
             "Prend du temps.",
             "Creates the characters, objects and cursor in HD with the same model as the backgrounds "
             "({model}). Takes a while."));
    // has_panel1 missing on an HD pack offers the action bar step.
    if (hd && !mod.has_panel1)
      row.action_bar = model_button(
          tr(lang, "+ barre d'actions", "+ action bar"),
          tr(lang,
             "Ajoute la barre d'actions en HD (PANEL1, PANEL2) avec le même modèle que le pack ({model}). "
             "Quelques secondes.",
             "Adds the action bar in HD (PANEL1, PANEL2) with the same model as the pack ({model}). A few "
             "seconds."));
    // Repair is offered for any pack with HD pictures, sprite pictures or both.
    if (hd || sprites)
      row.repair = model_button(
          tr(lang, "Réparer", "Repair"),
          tr(lang,
             "Refait seulement les images vides du pack (après un plantage ou un export interrompu), avec son "
             "modèle ({model}). Fermez jeux et applis 3D pendant ce temps.",
             "Redoes only the empty pictures of the pack (after a crash or an interrupted export), with its "
             "model ({model}). Close games and 3D apps meanwhile."));
  }
  if (mod.files > 0) row.files_badge = tr_count(lang, mod.files, {"{n} fichier", "{n} fichiers", "{n} file", "{n} files"});
  // Description and author are joined with " · " when both are present; otherwise the note is
  // whichever one exists, or there is no note.
  if (!mod.description.empty() && !mod.author.empty())
    row.note = mod.description + " · " + mod.author;
  else if (!mod.author.empty())
    row.note = mod.author;
  else if (!mod.description.empty())
    row.note = mod.description;
  return row;
}

}  // namespace

// A name is accepted when mod_slug leaves a non-empty folder name. A name that slugs to nothing
// keeps "New mod" disabled.
bool can_create_mod(const std::string& name) { return !mod_slug(name).empty(); }

// Builds the whole card view from the frame's inputs and only reads them. Every text goes through
// tr with in.lang, and the rules above decide what is enabled.
ModsView mods_view(const ModsInputs& in) {
  const std::uint8_t lang = in.lang;
  const bool game_running = in.game_running;
  const bool can_work = in.can_work;
  const std::string& code = in.game_code;
  const GameSettings& gs = in.game;
  // A null in.mods means no mod is installed; the static empty list lets the code below use one
  // reference either way.
  static const std::vector<ModInfo> kNoMods;
  const std::vector<ModInfo>& mods = in.mods ? *in.mods : kNoMods;
  ModsView v;
  v.title = tr(lang, "Mods et décors HD", "Mods & HD backgrounds");
  // While the game runs the whole body is disabled, and the only way offered is the in-game hint.
  v.body_enabled = !game_running;
  if (game_running)
    v.in_game_hint = tr(lang, "En jeu : le pack HD se règle aussi avec F12.", "In game: the HD pack can also be set with F12.");

  v.enable_mods = tr(lang, "Activer les mods", "Enable mods");
  v.hd_pack = tr(lang, "Pack HD", "HD pack");
  // The switches mirror the game's settings as they stand. The card reports a change as an action
  // and does not write the settings here.
  v.mods_on = gs.enabled;
  v.hd_pack_on = gs.hd_pack;
  v.decors_on = gs.hd_decors;
  v.sprites_on = gs.hd_sprites;
  v.panel_on = gs.hd_panel;
  v.decors = tr(lang, "Décors", "Backgrounds");
  v.sprites = tr(lang, "Personnages et objets", "Characters and objects");
  v.sprites_hover = tr(lang,
                       "Expérimental, encore bogué (images coupées, personnages absents) : à décocher pour le moment.",
                       "Experimental, still buggy (cut-off pictures, missing characters): untick for now.");
  v.experimental = tr(lang, "(expérimental)", "(experimental)");
  v.panel = tr(lang, "Barre d'actions", "Action bar");
  v.panel_hover = tr(lang, "Verbes, fond de la barre et panneau d'options en HD (PANEL1, PANEL2 du pack).",
                     "Verbs, bar background and options panel in HD (the pack's PANEL1, PANEL2).");
  // The CRT note appears only when the CRT filter and the HD pack are both on.
  if (gs.filter == DisplayFilter::Crt && gs.hd_pack)
    v.crt_note = tr(lang, "Le filtre CRT affiche les décors d'origine.", "The CRT filter shows the original backgrounds.");
  if (mods.empty()) v.no_mods = tr(lang, "Aucun mod installé.", "No mod installed.");
  // Rows keep the order of in.mods, and each row's folder gives it its identity in the card.
  for (const auto& mod : mods) v.rows.push_back(mod_row(mod, in));
  v.open_folder = tr(lang, "Ouvrir le dossier des mods", "Open mods folder");
  v.refresh = tr(lang, "Actualiser", "Refresh");

  v.upscayl_found = in.upscayl_found;
  v.pack_title = tr(lang, "Créer un pack HD avec Upscayl", "Create an HD pack with Upscayl");
  v.same_model = tr(lang, "Même modèle pour tout", "One model for everything");
  v.same_model_hover =
      tr(lang,
         "Décoché : un modèle par partie (par exemple les décors avec un modèle, la barre d'actions avec un autre), "
         "dans mods\\hd_perso. Les modèles ne rendent pas les couleurs pareil : le mélange peut se voir.",
         "Unticked: one model per part (for instance backgrounds with one model, the action bar with another), in "
         "mods\\hd_perso. Models don't render colours the same way: the mix may show.");
  // The four parts keep a fixed order that matches hd_parts and part_models. The card draws the
  // experimental tag only on index 3, the part that is unticked by default.
  v.parts = {{
      {tr(lang, "Décors (122)", "Backgrounds (122)"), tr(lang, "Les 122 décors des pièces.", "The 122 room backgrounds.")},
      {tr(lang, "Cinématiques (24)", "Cutscenes (24)"),
       tr(lang, "Les 24 images fixes des cinématiques : pyramide, cartes, journaux, écrans de partie…",
          "The 24 still cutscene pictures: pyramid, maps, newspapers, part screens…")},
      {tr(lang, "Barre d'actions", "Action bar"),
       tr(lang, "Verbes, fond de la barre et panneau d'options (PANEL1, PANEL2).",
          "Verbs, bar background and options panel (PANEL1, PANEL2).")},
      {tr(lang, "Personnages et objets", "Characters and objects"),
       tr(lang, "Expérimental, encore bogué : plusieurs milliers d'images, nettement plus long.",
          "Experimental, still buggy: thousands of images, much longer.")},
  }};
  v.create = tr(lang, "Créer le pack", "Create pack");
  for (const auto& m : in.upscayl_models) v.models.push_back(ChooserEntry{m, model_refusal(lang, m)});
  v.same_model_for_all = in.same_model_for_all;
  v.upscayl_model = in.upscayl_model;
  v.hd_parts = in.hd_parts;
  v.part_models = in.part_models;
  // The ticked parts with their models, as the job would take them.
  const auto parts = checked_hd_parts(in.hd_parts, in.same_model_for_all, in.upscayl_model, in.part_models);
  // A model the chooser refuses may still be the choice from before.
  const bool models_ok =
      std::none_of(parts.begin(), parts.end(), [](const HdPart& p) { return mod_ini_value_fault(p.model); });
  // Creation needs can_work, at least one kept part, and a model with no mod.ini fault for every
  // kept part. A refused model chosen before still blocks the button, even though the chooser
  // shows it as refused.
  v.create_enabled = can_work && !parts.empty() && models_ok;
  v.hd_running = in.hd_running;
  v.export_running = in.export_running;
  v.stop = tr(lang, "Arrêter", "Stop");
  // Worked out by card_pack_dir_name, so the note's folder still reads sensibly when no part is
  // ticked.
  v.pack_folder = card_pack_dir_name(in.hd_parts, in.same_model_for_all, in.upscayl_model, in.part_models, code);
  v.pack_note = tr(lang,
                   "Décors, cinématiques et barre d'actions : 148 images, quelques minutes ; personnages et objets : "
                   "plusieurs milliers d'images, nettement plus long. Fermez les jeux et applis 3D pendant la "
                   "création. Dossier :",
                   "Backgrounds, cutscenes and action bar: 148 images, a few minutes; characters and objects: "
                   "thousands of images, much longer. Close games and 3D apps while it runs. Folder:") +
                " mods\\" + v.pack_folder;
  v.notice_title = tr(lang, "Upscayl n'est pas installé", "Upscayl is not installed");
  v.notice_text = tr(lang,
                     "Ce logiciel gratuit crée le pack HD (décors, cinématiques, barre d'actions) en un clic (il faut "
                     "une carte graphique compatible Vulkan). Installez-le, puis cliquez sur Actualiser.",
                     "This free program creates the HD pack (backgrounds, cutscenes, action bar) in one click (it "
                     "needs a Vulkan-capable graphics card). Install it, then click Refresh.");
  v.notice_download = tr(lang, "Télécharger Upscayl", "Download Upscayl");
  v.notice_guide = tr(lang, "Guide des textures HD", "HD textures guide");
  // Lang 0 picks the same guide language as tr's first text.
  v.guide_url = std::string(lang == 0 ? kHdGuideUrlFr : kHdGuideUrlEn);

  v.own_pack = tr(lang, "Faire son propre pack HD", "Make your own HD pack");
  v.tutorial = tr(lang, "(tutoriel)", "(tutorial)");
  v.export_button = tr(lang, "Exporter les images d'origine", "Export original images");
  // Export depends only on can_work; it does not depend on the pack's parts or models.
  v.export_enabled = can_work;
  // Shown only once the Python check has finished and found nothing. While the check is still
  // running, no notice appears.
  if (in.no_python)
    v.python_notice = tr(lang,
                         "Créer ou exporter des images demande encore Python 3, absent de ce PC. Le jeu et les packs "
                         "déjà faits n'en ont pas besoin.",
                         "Creating or exporting pictures still needs Python 3, which is not on this PC. The game and "
                         "ready-made packs don't need it.");
  v.export_note = tr(lang,
                     "Décors, cinématiques et barre d'actions (148 PNG 320×200), puis personnages et objets "
                     "(sous-dossiers SHEETS et SPRITES, 2 à 3 min), à agrandir avec l'outil de votre choix. Dossier :",
                     "Backgrounds, cutscenes and action bar (148 320×200 PNGs), then characters and objects (SHEETS "
                     "and SPRITES subfolders, 2-3 min), to upscale with any tool. Folder:") +
                  " mods\\" + export_dir_name(code);
  v.mod_name_label = tr(lang, "Nom du mod", "Mod name");
  v.new_mod = tr(lang, "Nouveau mod", "New mod");
  v.new_mod_name = in.new_mod_name;
  // The card re-runs can_create_mod on the field's edited text in the same frame, so the button
  // can follow a name typed just now.
  v.new_mod_enabled = can_create_mod(in.new_mod_name);
  v.new_mod_note = tr(lang,
                      "Crée mods\\<nom>\\hd : déposez-y les PNG agrandis sous le même nom et dans le même sous-dossier "
                      "(LOC01.png, CLIO1.png, PANEL2.png, SHEETS\\OSS_1.png, SPRITES\\A01_04.png), image entière "
                      "agrandie du même facteur (×4 : 1280×800 pour un décor).",
                      "Creates mods\\<name>\\hd: drop the upscaled PNGs there with the same name and subfolder "
                      "(LOC01.png, CLIO1.png, PANEL2.png, SHEETS\\OSS_1.png, SPRITES\\A01_04.png), whole image "
                      "upscaled by the same factor (×4: 1280×800 for a background).");
  // The status line is worded in the same language as the rest of the view.
  v.status = shown_line(in.status, in.lang);
  v.progress = in.progress;
  return v;
}

}  // namespace vxl
