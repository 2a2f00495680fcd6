# No project root: only the red message under the header and bars. The
# program runs from a copy outside this tree, which would otherwise be found
# as its project.
ROOT=""
mkdir -p "$STATE_DIR/bin"
cp "$BUILD/launcher/VexwoldLauncher-fixture" "$STATE_DIR/bin/"
PROGRAM="$STATE_DIR/bin/VexwoldLauncher-fixture"
