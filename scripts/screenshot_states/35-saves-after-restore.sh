# The saves card after a delete and the restore of the copy it made: the
# seven saves are back with their own dates (01/05 to 07/05/2024, not the
# time of the copy), the result line in green and the new backups listed.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
READY="Copies de sécurité (2)"
ACTIONS=("click:Supprimer#3" "click:Confirmer" "click:Copies de sécurité (3)" "click:Restaurer"
  "click:Remplacer mes sauvegardes")
HEIGHT=1500
