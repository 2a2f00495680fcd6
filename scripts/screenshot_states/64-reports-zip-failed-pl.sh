# 63-reports-zip-failed in Polish.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
reports_world
reports_failing_zip
ini_set "$DATA/launcher.ini" lang pl
READY="+ 3 więcej"
ACTIONS=("click:Zip#1" "click:Raporty błędów")
WIDTH=760
HEIGHT=2000
