# The window at its first size once an HD pack is made: the player scrolled
# to "Créer le pack", and the card's line telling the pack's folder has come
# into view by itself.
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
ENV=(UPSCAYL_BIN="$(standin_upscayl)")
READY="Jeu trouvé"
ACTIONS=("sleep:1" "hover:Prêt à jouer" "wheel:7" "click:Créer le pack" "wait:Pack HD créé : $ROOT/mods/hd_upscayl/hd")
