# The header with the fixture game's seven backdrops (made here) and the
# title logo cut from its title animation; no mods.
. "$REPO/scripts/screenshot_states/art_lib.sh"
ROOT=$(make_root)
GAME=$(add_game)
art_game "$GAME"
ini_set "$DATA/launcher.ini" game_path "$GAME"
READY="Jeu trouvé"
