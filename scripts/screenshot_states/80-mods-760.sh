# The mods and HD card at the narrowest window: "(expérimental)" stays
# beside "Personnages et objets", in the display boxes and in the pack's
# groups, never beside "Barre d'actions".
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
make_mod hd_upscayl fr digital-art-4x 12 40 "Images du jeu agrandies ×4 avec Upscayl"
ENV=(UPSCAYL_BIN="$(standin_upscayl)")
READY="Même modèle pour tout"
ACTIONS=("wait:Jeu trouvé")
WIDTH=760
HEIGHT=1750
