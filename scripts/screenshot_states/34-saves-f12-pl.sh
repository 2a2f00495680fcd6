# Both saves cards in Polish at the window's smallest width: a few saves,
# seven F12-menu saves, one of them awaiting confirmation, all shown.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
saves_world
for i in 1 2 3 4 5 6 7; do
  saves_f12 "$DATA/parties" "$i" $((i * 11)) $((1714000000 + i * 86400 + i * 3600)) "$i"
done
ini_set "$DATA/launcher.ini" lang pl
READY="Pokaż wszystko (7)"
ACTIONS=("click:Pokaż wszystko (7)" "click:Zapisy z innych wersji (3)" "click:Usuń#8")
WIDTH=760
HEIGHT=2300
