# 38-saves-other-versions-760 in Polish.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
ini_set "$DATA/launcher.ini" lang pl
READY="Zapisy z innych wersji (3)"
ACTIONS=("click:Zapisy z innych wersji (3)")
WIDTH=760
HEIGHT=1500
