# The same in German at the narrowest window: the refusal wraps inside
# the card.
. "$REPO/scripts/screenshot_states/setup_lib.sh"
pick_refused_world de
READY="Ordner…"
WIDTH=760
ACTIONS=("click:Ordner…" "sleep:1")
