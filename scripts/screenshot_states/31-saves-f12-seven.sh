# The F12-menu saves card with seven saves: six listed with their pictures,
# "Tout afficher (7)" under them.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
rm -rf "$DATA/saves" "$ROOT/saves_de" "$ROOT/saves_pl"
for i in 1 2 3 4 5 6 7; do
  saves_f12 "$DATA/parties" "$i" $((i * 11)) $((1714000000 + i * 86400 + i * 3600)) "$i"
done
READY="Tout afficher (7)"
HEIGHT=1200
