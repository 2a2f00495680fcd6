# Upscayl models whose names a pack's mod.ini cannot hold (a line break, a
# byte that is not UTF-8, a leading blank): listed greyed in the chooser
# (the hover text of a greyed entry is checked by the card's tests: the
# actions here only reach enabled controls).
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
ENV=(UPSCAYL_BIN="$(standin_upscayl)")
models="$STATE_DIR/Upscayl/resources/models"
: > "$models/ lead.param"
: > "$models/$(printf 'evil\ngame=de').param"
: > "$models/$(printf 'caf\351').param"
: > "$models/-x.param"
HEIGHT=1400
READY="Même modèle pour tout"
ACTIONS=("wait:Jeu trouvé" "click:upscayl_model" "sleep:1" "hover:-x")
