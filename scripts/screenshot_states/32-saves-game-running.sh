# The game running, started on the third save: the saves card's body greyed,
# its "Jouer" buttons still shown, and the closing message under it.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
READY="Sauvegardes des autres versions (3)"
# (The PLAY button is disabled then: the card's closing message is waited for.)
ACTIONS=("click:Sauvegardes des autres versions (3)" "click:Jouer#3" "wait:Fermez le jeu pour gérer les sauvegardes."
  "hover:Sauvegardes")
HEIGHT=1400
