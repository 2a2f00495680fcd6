# The game running: "EN JEU…", the options greyed, no start text.
. "$REPO/scripts/screenshot_states/play_lib.sh"
play_ready
play_endless_engine "$ROOT"
ACTIONS=("click:JOUER" "wait:En jeu : F12 réglages · F11 plein écran." "sleep:1")
