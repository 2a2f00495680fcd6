# Step 2 in the Polish window at 760 px with neither zig nor the translator
# found: the command that builds the translator wraps, whole, in its column.
ROOT=$(make_root)
ini_set "$DATA/launcher.ini" lang pl
# A PATH without zig; no tool named by the environment.
path=""
IFS=: read -ra dirs <<< "$PATH"
for d in "${dirs[@]}"; do
  [ -n "$d" ] && [ ! -e "$d/zig" ] && path="${path:+$path:}$d"
done
ENV=(PATH="$path" VXR_ZIG= VXR_RECOMP=)
# The translator's row itself, drawn once the check has ended.
READY="brak (w folderze recomp: cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/release)"
WIDTH=760
HEIGHT=1100
