# The bug reports card after "Zip" on a report whose zip cannot be made
# (neither zip nor Python can write it): the line says so in red, with the
# programs' own reasons.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
reports_world
reports_failing_zip
READY="+ 3 autres"
ACTIONS=("click:Zip#1" "sleep:2" "click:Rapports de bug")
HEIGHT=1700
