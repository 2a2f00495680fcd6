# The PLAY button under the pointer: lighter and grown. A click on the
# card's title first gives the window the input focus (there is no window
# manager), without which the pointer's position is not followed.
. "$REPO/scripts/screenshot_states/play_lib.sh"
play_ready
ACTIONS=("click:Prêt à jouer" "hover:JOUER" "sleep:0.5")
