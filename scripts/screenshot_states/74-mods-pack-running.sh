# An HD pack being made: Stop beside the create button and the job's
# progress under it (a slow stand-in Upscayl keeps it going).
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
ENV=(UPSCAYL_BIN="$(standin_upscayl slow)")
HEIGHT=1750
READY="Créer le pack"
ACTIONS=("wait:Jeu trouvé" "sleep:1" "click:Créer le pack" "wait:Arrêter" "sleep:2" "click:Mods et décors HD" "sleep:4")
