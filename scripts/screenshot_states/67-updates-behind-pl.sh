# 65-updates-behind in Polish.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
updates_behind_world
ini_set "$DATA/launcher.ini" lang pl
READY="Dostępna aktualizacja: 2 zmian(y) na main."
HEIGHT=1000
