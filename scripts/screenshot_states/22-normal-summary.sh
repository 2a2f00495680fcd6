# The normal view of a built game: the set-up summary on top, then the saves,
# F12-menu saves and reports cards, the updates card last.
ROOT=$(make_root)
GAME=$(add_game)
build_game "$ROOT" "$GAME"
ini_set "$DATA/launcher.ini" game_path "$GAME"
ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture")
READY="Configurer / recompiler…"
HEIGHT=1100
