# The reports of 60-reports-eight in German: the row buttons go under the
# texts where they do not fit beside them; nothing is cut.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
reports_world
ini_set "$DATA/launcher.ini" lang de
READY="+ 3 weitere"
ACTIONS=("click:Zip#1" "click:Fehlerberichte")
HEIGHT=1700
