# The preview card with the crt filter, the whole picture (4:3), no HD pack.
. "$REPO/scripts/screenshot_states/art_lib.sh"
art_ready_page
art_filter crt
# The whole picture, so the tube's curved edges show.
ini_set "$DATA/launcher.ini" preview_zoom 0
