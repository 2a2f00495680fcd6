# The preview card in compare mode: the original left of the divider, xBR
# on its right, badges "Original" and "xBR".
. "$REPO/scripts/screenshot_states/art_lib.sh"
art_ready_page
art_filter xbr
ini_set "$DATA/launcher.ini" preview_compare 1
