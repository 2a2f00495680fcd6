# The mods and HD card with two mods, one made for another game version,
# and Upscayl found (one model for everything).
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
make_mod hd_upscayl fr digital-art-4x 12 40 "Images du jeu agrandies ×4 avec Upscayl"
make_mod vieux_pack_de de digital-art-4x 30 0
ENV=(UPSCAYL_BIN="$(standin_upscayl)")
HEIGHT=1750
READY="Réparer"
ACTIONS=("wait:Jeu trouvé")
