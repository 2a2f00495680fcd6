# Compare mode with an HD pack: the right part is the HD replacement and its
# badge reads "HD".
. "$REPO/scripts/screenshot_states/art_lib.sh"
art_ready_page
art_hd_pack "$ROOT" "$GAME"
art_filter xbr
ini_set "$DATA/launcher.ini" preview_compare 1
