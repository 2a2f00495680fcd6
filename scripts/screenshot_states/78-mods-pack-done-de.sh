# 77-mods-pack-done in German.
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
ini_set "$DATA/launcher.ini" lang de
ENV=(UPSCAYL_BIN="$(standin_upscayl)")
READY="Spiel gefunden"
ACTIONS=("sleep:1" "hover:Spielbereit" "wheel:7" "click:Paket erstellen" "wait:HD-Paket erstellt: $ROOT/mods/hd_upscayl/hd")
