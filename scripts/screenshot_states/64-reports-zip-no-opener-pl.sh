# The bug reports card after "Zip" in the Polish window on a machine
# without xdg-open: the zip made in green, and apart from it, in red, the
# folder that could not be opened and why, in Polish.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
reports_world
ini_set "$DATA/launcher.ini" lang pl
# The launcher's PATH without any folder that holds an xdg-open.
path=""
IFS=: read -ra dirs <<< "$PATH"
for d in "${dirs[@]}"; do
  [ -n "$d" ] && [ ! -e "$d/xdg-open" ] && path="${path:+$path:}$d"
done
ENV+=(PATH="$path")
READY="+ 3 więcej"
ACTIONS=("click:Zip#1" "sleep:2")
HEIGHT=1700
