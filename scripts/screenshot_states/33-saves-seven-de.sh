# The saves card of 30-saves-seven in German, with a result line: long
# labels wrap or move under their row, none is cut.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
ini_set "$DATA/launcher.ini" lang de
READY="Spielstände anderer Versionen (3)"
ACTIONS=("click:Spielstände anderer Versionen (3)" "click:Sicherungen (2)" "click:Sichern" "click:Wiederherstellen#1")
HEIGHT=1500
