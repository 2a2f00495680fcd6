# The preview card with the nearest filter (zoom ×4, 4:3), no HD pack.
. "$REPO/scripts/screenshot_states/art_lib.sh"
art_ready_page
art_filter nearest
