# The same in Polish.
. "$REPO/scripts/screenshot_states/setup_lib.sh"
pick_refused_world pl
READY="Folder…"
ACTIONS=("click:Folder…" "sleep:1")
