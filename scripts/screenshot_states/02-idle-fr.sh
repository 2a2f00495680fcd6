# Idle with a project root and the fixture game built: the normal view, French.
ROOT=$(make_root)
GAME=$(add_game)
build_game "$ROOT" "$GAME"
ini_set "$DATA/launcher.ini" game_path "$GAME"
ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture")
READY="Build prêt"
