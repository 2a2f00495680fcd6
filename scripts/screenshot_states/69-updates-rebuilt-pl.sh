# 68-updates-rebuilt in Polish.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
updates_rebuild_world
ini_set "$DATA/launcher.ini" lang pl
READY="Skompiluj launcher ponownie"
ACTIONS=("click:Skompiluj launcher ponownie" "wait:Uruchom launcher ponownie" "click:Aktualizacje")
HEIGHT=1000
