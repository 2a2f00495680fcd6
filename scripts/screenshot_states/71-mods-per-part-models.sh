# Upscayl found, one model per part: the four part rows with their choosers,
# the action bar on another model, and the composite pack's folder.
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
ENV=(UPSCAYL_BIN="$(standin_upscayl)")
HEIGHT=1750
READY="Même modèle pour tout"
ACTIONS=("wait:Jeu trouvé" "click:Même modèle pour tout" "wait:part_model_3" "click:part_model_2" "sleep:1"
         "click:realesrgan-x4plus" "hover:Nom du mod")
