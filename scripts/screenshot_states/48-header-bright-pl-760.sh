# The header at the window's least width in Polish, over bright backdrops,
# with the title logo of the title animation: the logo keeps left of the
# choosers, their labels read on their plates.
. "$REPO/scripts/screenshot_states/art_lib.sh"
ROOT=$(make_root)
GAME=$(add_game)
art_bright_game "$GAME"
ini_set "$DATA/launcher.ini" game_path "$GAME"
ini_set "$DATA/launcher.ini" lang pl
WIDTH=760
READY="Znaleziono grę"
