# The saves card: the automatic save and seven saves with their location
# pictures (the third last played), the other versions' saves and the
# backups open, and the fourth save awaiting confirmation of its deletion.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
READY="Sauvegardes des autres versions (3)"
ACTIONS=("click:Sauvegardes des autres versions (3)" "click:Copies de sécurité (2)" "click:Supprimer#3")
HEIGHT=1500
