# The saves card in German at the narrowest window while another launcher
# holds the saves folder from before the window starts: the card says the
# folder is in use (nothing could be read, so no "no save yet"), and a copy
# asked meanwhile from another version is refused with that reason. The
# hold ends by itself.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
ini_set "$DATA/launcher.ini" lang de
flock "$DATA/saves" sleep 40 </dev/null >/dev/null 2>&1 &
READY="Spielstandordner wird von einem anderen Launcher benutzt… Die Liste wird aktualisiert, sobald er frei ist."
ACTIONS=("click:Spielstände anderer Versionen (3)" "click:Hierher kopieren"
  "wait:Spielstand nicht hierher kopiert: Spielstandordner wird von einem anderen Launcher benutzt: Es wurde nichts geändert, versuchen Sie es gleich noch einmal."
  "hover:Spielstände")
WIDTH=760
HEIGHT=1500
