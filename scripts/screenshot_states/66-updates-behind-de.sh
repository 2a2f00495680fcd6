# 65-updates-behind in German.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
updates_behind_world
ini_set "$DATA/launcher.ini" lang de
READY="Update verfügbar: 2 Änderung(en) auf main."
HEIGHT=1000
