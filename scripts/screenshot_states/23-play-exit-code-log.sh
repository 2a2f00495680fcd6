# The game stopped with code 7, at 1000 x 840 with the log open: the exit
# line comes into view under the PLAY button like a card's result line.
. "$REPO/scripts/screenshot_states/play_lib.sh"
play_ready
ini_set "$DATA/launcher.ini" resume 0
printf '#!/bin/sh\necho "pellam : erreur" >&2\nexit 7\n# --charger\0\n' > "$ROOT/build/pellam"
chmod +x "$ROOT/build/pellam"
READY="JOUER"
ACTIONS=("click:Journal" "click:JOUER" "wait:Le jeu s'est arrêté avec le code 7" "sleep:1")
HEIGHT=840
