# The bug reports card in German after "Zip" on a report whose disk is full:
# a real 64 KiB disk and the real zip (and Python after it); the line tells
# their reason in German, not zip's English.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
reports_world
ini_set "$DATA/launcher.ini" lang de
reports_full_disk
READY="Fehlerberichte"
ACTIONS=("click:Zip#1" "wait:ZIP nicht erstellt: zip: kein Speicherplatz mehr auf dem Datenträger · python3: kein Speicherplatz mehr auf dem Datenträger" "click:Fehlerberichte")
HEIGHT=1500
