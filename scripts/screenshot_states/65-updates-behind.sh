# The updates card two commits behind main, the launcher and the engine
# changed upstream: it comes right under the summary.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
updates_behind_world
READY="Mise à jour disponible : 2 changement(s) sur main."
HEIGHT=1000
