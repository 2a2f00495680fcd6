# The header at 1000 px in German, over bright backdrops, with the title
# logo of the title animation.
. "$REPO/scripts/screenshot_states/art_lib.sh"
ROOT=$(make_root)
GAME=$(add_game)
art_bright_game "$GAME"
ini_set "$DATA/launcher.ini" game_path "$GAME"
ini_set "$DATA/launcher.ini" lang de
READY="Spiel gefunden"
