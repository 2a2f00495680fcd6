# A build running in Polish at the narrowest window: the status row gives
# way (its job part on a row of its own) and Stop stays inside the window.
ROOT=$(make_root)
GAME=$(add_game)
RECOMP=$(slow_recomp)
ini_set "$DATA/launcher.ini" game_path "$GAME"
ini_set "$DATA/launcher.ini" lang pl
ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$RECOMP")
READY="Wygeneruj i skompiluj"
WIDTH=760
HEIGHT=1100
# The pointer then rests on a status text, so no hover text covers the card.
ACTIONS=("click:Wygeneruj i skompiluj" "wait:Zatrzymaj" "hover:Znaleziono grę" "sleep:1")
