# The bug reports card with eight reports: five rows with their location
# pictures (one without a location, one without a save), a comment cut
# after 60 characters, one holding "##" and "%", the count of the three
# others, and the result line of a zip.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
reports_world
READY="+ 3 autres"
ACTIONS=("click:Zip#1" "click:Rapports de bug")
HEIGHT=1700
