# Python 3 missing: the notice stands twice and every job button is greyed.
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
mkdir -p "$STATE_DIR/nopython"
printf '#!/bin/sh\nexit 127\n' > "$STATE_DIR/nopython/python3"
chmod +x "$STATE_DIR/nopython/python3"
ENV=(UPSCAYL_BIN="$(standin_upscayl)" PATH="$STATE_DIR/nopython:$PATH")
HEIGHT=1750
READY="python.org"
ACTIONS=("wait:Jeu trouvé")
