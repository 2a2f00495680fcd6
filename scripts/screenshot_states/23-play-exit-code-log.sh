# The game stopped with code 7, at 1000 x 840 with the log open: the exit
# line comes into view under the PLAY button like a card's result line.
# The log opens while the game runs (PLAY is then out of view): the line
# that appears when it ends still comes into view.
. "$REPO/scripts/screenshot_states/play_lib.sh"
play_ready
ini_set "$DATA/launcher.ini" resume 0
printf '#!/bin/sh\necho "pellam : erreur" >&2\nsleep 3\nexit 7\n# --charger\0\n' > "$ROOT/build/pellam"
chmod +x "$ROOT/build/pellam"
READY="JOUER"
ACTIONS=("click:JOUER" "click:Journal" "wait:Le jeu s'est arrêté avec le code 7" "sleep:1")
HEIGHT=840
