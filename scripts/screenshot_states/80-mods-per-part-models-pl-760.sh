# 80-mods-760 in Polish, one model per part: the groups with their choosers.
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
make_mod hd_upscayl fr digital-art-4x 12 40 "Images du jeu agrandies ×4 avec Upscayl"
ini_set "$DATA/launcher.ini" lang pl
ENV=(UPSCAYL_BIN="$(standin_upscayl)")
READY="Jeden model dla wszystkiego"
ACTIONS=("wait:Znaleziono grę" "click:Jeden model dla wszystkiego" "wait:part_model_3")
WIDTH=760
HEIGHT=1750
