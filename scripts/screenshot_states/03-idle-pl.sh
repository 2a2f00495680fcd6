# The same in Polish.
ROOT=$(make_root)
GAME=$(add_game)
build_game "$ROOT" "$GAME"
ini_set "$DATA/launcher.ini" game_path "$GAME"
ini_set "$DATA/launcher.ini" lang pl
ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture")
READY="Dziennik"
