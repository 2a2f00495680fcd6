# The confirmation before exporting the game's original pictures: its box over
# the whole window dimmed (black at alpha 100), header and bars included.
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
ENV=(UPSCAYL_BIN="$(standin_upscayl)")
HEIGHT=1750
READY="Exporter les images d'origine"
ACTIONS=("wait:Jeu trouvé" "sleep:1" "click:Exporter les images d'origine" "wait:Lancer l'export")
