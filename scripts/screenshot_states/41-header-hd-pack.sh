# The header with an HD pack replacing every backdrop: the first picture is
# its HD replacement, marked "HD".
. "$REPO/scripts/screenshot_states/art_lib.sh"
ROOT=$(make_root)
GAME=$(add_game)
art_game "$GAME"
art_hd_pack "$ROOT" "$GAME"
ini_set "$DATA/launcher.ini" game_path "$GAME"
READY="Jeu trouvé"
