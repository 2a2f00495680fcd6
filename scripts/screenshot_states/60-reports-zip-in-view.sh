# The window at its first size after "Zip" on the first of five reports:
# the player scrolled just far enough to see that report's buttons, and the
# card's line, below them, has come into view by itself.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
reports_world
rm -rf "$DATA/rapports/2025-03-13_101010" "$DATA/rapports/2025-03-12_101010" "$DATA/rapports/2025-03-11_101010"
# The zip's folder "opens" without a desktop.
mkdir -p "$STATE_DIR/bin"
printf '#!/bin/sh\nexit 0\n' > "$STATE_DIR/bin/xdg-open"
chmod +x "$STATE_DIR/bin/xdg-open"
ENV+=(PATH="$STATE_DIR/bin:$PATH")
READY="Rapports de bug"
ACTIONS=("hover:Sauvegardes" "wheel:4" "click:Zip" "sleep:2")
