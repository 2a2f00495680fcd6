# The play card idle: a built game, "Resume my game" on save 5, whose
# location picture shows beside the chooser.
. "$REPO/scripts/screenshot_states/play_lib.sh"
play_ready
