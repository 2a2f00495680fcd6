# The set-up view opened from the summary, with the fixture game found and
# built: step 1 found, step 2's grid green, step 3's buttons enabled.
ROOT=$(make_root)
GAME=$(add_game)
build_game "$ROOT" "$GAME"
ini_set "$DATA/launcher.ini" game_path "$GAME"
ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture")
READY="Configurer / recompiler…"
HEIGHT=1100
ACTIONS=("click:Configurer / recompiler…" "wait:3. Compilation")
