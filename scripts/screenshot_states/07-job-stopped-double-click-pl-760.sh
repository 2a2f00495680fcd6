# A build running in Polish at the narrowest window, stopped by a double
# click on Stop: the job's row leaves the status bar and the support link
# moves up under the pointer. The second click of the gesture opens
# nothing; the pointer rests on the link, which shows its hover.
ROOT=$(make_root)
GAME=$(add_game)
RECOMP=$(slow_recomp)
ini_set "$DATA/launcher.ini" game_path "$GAME"
ini_set "$DATA/launcher.ini" lang pl
ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$RECOMP" PATH="$(xdg_open_stand_in):$PATH")
READY="Wygeneruj i skompiluj"
WIDTH=760
HEIGHT=1100
ACTIONS=("click:Wygeneruj i skompiluj" "wait:Zatrzymaj" "dblclick:Zatrzymaj" "wait:Wygeneruj i skompiluj" "unopened")
