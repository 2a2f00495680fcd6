# The reports of 60-reports-eight in Polish, the second row awaiting the
# confirmation of its deletion.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
reports_world
ini_set "$DATA/launcher.ini" lang pl
READY="+ 3 więcej"
ACTIONS=("click:Usuń#1")
HEIGHT=1700
