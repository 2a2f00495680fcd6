# The preview card with the xbr filter (zoom ×4, 4:3), no HD pack.
. "$REPO/scripts/screenshot_states/art_lib.sh"
art_ready_page
art_filter xbr
