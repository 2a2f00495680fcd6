# 77-mods-pack-done in Polish, in the narrowest window.
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
ini_set "$DATA/launcher.ini" lang pl
ENV=(UPSCAYL_BIN="$(standin_upscayl)")
READY="Znaleziono grę"
ACTIONS=("sleep:1" "hover:Gotowe do gry" "wheel:9" "click:Utwórz pakiet" "wait:Utworzono pakiet HD: $ROOT/mods/hd_upscayl/hd")
WIDTH=760
