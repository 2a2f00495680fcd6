# 64-reports-trash-refused in Polish, at 760 px.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
reports_world
reports_refusing_trash
ini_set "$DATA/launcher.ini" lang pl
READY="+ 3 więcej"
ACTIONS=("click:Usuń#1" "click:Przenieś do kosza" "click:Raporty błędów")
WIDTH=760
HEIGHT=2000
