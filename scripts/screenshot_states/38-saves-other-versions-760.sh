# The saves card at the narrowest window: the other versions' rows, whose
# date goes under the label when it does not fit beside it, whole
# ("12/03/2024 21:30", never "12/03/" and then the year).
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
READY="Sauvegardes des autres versions (3)"
ACTIONS=("click:Sauvegardes des autres versions (3)")
WIDTH=760
HEIGHT=1500
