# The saves card's result line after a backup in the French window and a
# switch to German: the line reads in German, as every text around it.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
READY="Copie de sécurité"
ACTIONS=("click:Copie de sécurité" "wait:Copies de sécurité (3)" "click:lang" "click:Deutsch" "wait:Sicherungen (3)")
HEIGHT=1500
