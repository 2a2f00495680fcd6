# The saves card after "Sichern" in the German window when the backups
# folder is on a read-only disk: the reason reads in German. The launcher
# runs in a mount namespace of its own (root only) where that folder is
# bound read-only; the binding ends with it.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
ini_set "$DATA/launcher.ini" lang de
backups="$DATA/saves/backups"
mkdir -p "$backups"
printf '#!/bin/sh\nexec unshare -m --propagation private sh -c '"'"'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$1"'"'"' "%s" "%s"\n' \
  "$backups" "$PROGRAM" > "$STATE_DIR/read-only-backups"
chmod +x "$STATE_DIR/read-only-backups"
PROGRAM="$STATE_DIR/read-only-backups"
READY="Sichern"
ACTIONS=("click:Sichern" "sleep:1")
HEIGHT=1500
