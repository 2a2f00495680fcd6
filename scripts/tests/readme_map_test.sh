#!/usr/bin/env bash
# scripts/readme_map: the README's map of the sources against the files, in a
# copy of the map's folders so that files can be added and removed.
. "$(dirname "$0")/lib.sh" "$@"

# A copy of what the map describes, and the build files naming its targets.
map_tree() {  # NAME
  local root
  root=$(make_project "$1" readme_map)
  cp -- "$SOURCE/README.md" "$SOURCE/CMakeLists.txt" "$root/"
  mkdir -p -- "$root/recomp" "$root/launcher"
  cp -r -- "$SOURCE/common" "$root/common"
  cp -r -- "$SOURCE/recomp/src" "$root/recomp/src"
  cp -- "$SOURCE/recomp/CMakeLists.txt" "$root/recomp/"
  cp -r -- "$SOURCE/launcher/src" "$root/launcher/src"
  cp -- "$SOURCE/launcher/CMakeLists.txt" "$root/launcher/"
  cp -r -- "$SOURCE/launcher/cmake" "$root/launcher/cmake"
  echo "$root"
}

run_map() {  # ROOT: sets out and status
  out=$("$1/scripts/readme_map" 2>&1)
  status=$?
}

begin_case "the project's own map names every source file"
root=$(map_tree same)
run_map "$root"
expect_eq "$status" 0 "exit status"
expect_contains "$out" "every source file" "closing line"

begin_case "a file added without the map, in each kind of folder"
root=$(map_tree added)
: > "$root/launcher/src/core/plat_clock.cpp"
: > "$root/recomp/src/recomp_stack.h"
: > "$root/common/paths.cpp"
run_map "$root"
expect_eq "$status" 1 "exit status"
expect_contains "$out" "launcher/src/core/plat_clock.cpp is not in the map (name \`plat_clock\` in the launcher/src/core part" "layer file"
expect_contains "$out" "recomp/src/recomp_stack.h is not in the map" "recompiler header"
expect_contains "$out" "common/paths.cpp is not in the map" "common file"

begin_case "a file removed without the map"
root=$(map_tree removed)
rm -- "$root/recomp/src/le.cpp" "$root/recomp/src/le.h" "$root/launcher/src/window/press_gate."*
run_map "$root"
expect_eq "$status" 1 "exit status"
expect_contains "$out" "the recomp/src part names \`le\`, which is no source file of recomp/src" "recompiler module"
expect_contains "$out" "the launcher/src/window part names \`press_gate\`" "layer file"

begin_case "a header of the same stem as a named source needs no name of its own"
root=$(map_tree pair)
: > "$root/launcher/src/cards/play_card_rows.h"
: > "$root/launcher/src/cards/play_card_rows.cpp"
run_map "$root"
expect_eq "$(grep -c 'play_card_rows' <<<"$out")" 1 "one line for the pair"

begin_case "a new layer folder needs a part of the map"
root=$(map_tree layer)
mkdir -p -- "$root/launcher/src/tools"
: > "$root/launcher/src/tools/probe.cpp"
run_map "$root"
expect_eq "$status" 1 "exit status"
expect_contains "$out" "no part of the map for launcher/src/tools" "missing part"

finish
