# The set-up view of a project laid out as after `make run`: zig where
# scripts/setup puts it (the real one), the translator where the
# recompiler's release build leaves it, no tool named by the environment.
# Step 2 shows both found, under their paths in the project.
[ -x "$REPO/third_party/zig-linux/zig" ] || { echo "run scripts/setup first: no zig in $REPO/third_party" >&2; return 1; }
ROOT=$(make_root)
GAME=$(add_game)
mkdir -p "$ROOT/third_party" "$ROOT/recomp/build/release"
ln -s "$REPO/third_party/zig-linux" "$ROOT/third_party/zig-linux"
ln -s "$BUILD/recomp/vxr-recomp-fixture" "$ROOT/recomp/build/release/vxr-recomp"
ini_set "$DATA/launcher.ini" game_path "$GAME"
ENV=(VXR_ZIG= VXR_RECOMP=)
# Not built yet: the window opens on the set-up view. The route's note shows
# once the check has found both tools (step 3's title shows before it ends).
READY="Compilation par zig (build_zig.sh)."
HEIGHT=1100
