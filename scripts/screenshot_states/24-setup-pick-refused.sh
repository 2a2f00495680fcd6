# A folder picked whose name is not text (Latin-1): step 1 refuses it, in
# red under the choosers, and keeps the game found before.
. "$REPO/scripts/screenshot_states/setup_lib.sh"
pick_refused_world fr
READY="Dossier…"
ACTIONS=("click:Dossier…" "sleep:1")
