#!/usr/bin/env bash
# The layer wall (launcher/cmake/layer_wall.cmake and its scripts in
# launcher/cmake/wall): what stops a lower layer from including a higher one.
#   bash layer_wall_test.sh SOURCE_DIR SCRATCH_DIR CXX BUILD_DIR GENERATOR
. "$1/scripts/tests/lib.sh" "$1" "$2"
CXX=$3
BUILD=$4
GENERATOR=$5
WALL=$SOURCE/launcher/cmake/wall

# A tree of two layers: core below app.
src=$SCRATCH/src
mkdir -p "$src/core" "$src/app"
echo '#pragma once' > "$src/app/app.h"
echo '#pragma once' > "$src/core/plain.h"
printf '#include "plain.h"\nint plain() { return 0; }\n' > "$src/core/plain.cpp"

compile() {  # SOURCE [FLAGS...]: sets out and status
  local file=$1
  shift
  out=$(cd "$SCRATCH" && sh "$WALL/compile_check.sh" vxl_core "$src" window,cards,cli,app -- \
    "$CXX" "$@" -MD -MT x.o -MF x.o.d -o x.o -c "$file" 2>&1)
  status=$?
}

begin_case "a source that includes only its own layer compiles"
compile "$src/core/plain.cpp"
expect_eq "$status" 0 "exit status"
expect_eq "$([ -f "$SCRATCH/x.o" ] && echo yes)" yes "object written"

begin_case "each route to a higher header stops the compile, naming the line"
# source | include folder added | the line named
cases=(
  'climb.cpp|#include "../app/app.h"||core/climb.cpp:1:#include "../app/app.h"'
  'private.cpp|#include "app.h"|-I'"$src"'/app|core/private.cpp:1:#include "app.h"'
  'by_header.cpp|#include "relay.h"||core/relay.h:2:#include "../app/app.h"'
)
printf '#pragma once\n#include "../app/app.h"\n' > "$src/core/relay.h"
for c in "${cases[@]}"; do
  IFS='|' read -r file text flag line <<<"$c"
  begin_case "$file"
  printf '%s\nint f() { return 0; }\n' "$text" > "$src/core/$file"
  rm -f "$SCRATCH/x.o"
  # shellcheck disable=SC2086
  compile "$src/core/$file" $flag
  expect_eq "$status" 1 "exit status"
  expect_contains "$out" "layer wall: core/$file (vxl_core) reaches app/app.h, a header of the app layer above it" "what was reached"
  expect_contains "$out" "$line" "by whom"
  expect_eq "$([ -f "$SCRATCH/x.o" ] && echo yes)" "" "no object left behind"
done

begin_case "a compile error stays the compiler's own"
printf 'int broken( {\n' > "$src/core/broken.cpp"
compile "$src/core/broken.cpp"
expect_eq "$status" 1 "exit status"
expect_lacks "$out" "layer wall" "no wall message"

begin_case "an include spelled with ../ stops the build, wherever it is"
stamp=$SCRATCH/no_parent_paths.stamp
out=$(sh "$WALL/no_parent_paths.sh" "$src" "$stamp" 2>&1)
expect_eq "$?" 1 "exit status"
expect_contains "$out" 'core/climb.cpp:1:#include "../app/app.h"' "source"
expect_contains "$out" 'core/relay.h:2:#include "../app/app.h"' "header"
expect_eq "$([ -f "$stamp" ] && echo yes)" "" "no stamp"
out=$(sh "$WALL/no_parent_paths.sh" "$SOURCE/launcher/src" "$stamp" 2>&1)
expect_eq "$?" 0 "the launcher's own sources: exit status [$out]"

if [ "$GENERATOR" = Ninja ]; then
  begin_case "building VexwoldLauncher alone runs every check"
  commands=$(ninja -C "$BUILD" -t commands VexwoldLauncher)
  has() { grep -qF -- "$1" <<<"$commands" && echo yes; }
  expect_eq "$(has no_parent_paths.sh)" yes "the spelling check"
  for layer in vxl_core vxl_window vxl_cards vxl_cli; do
    expect_eq "$(has "layer_wall/$layer.cpp")" yes "the include folders check of $layer"
  done
  unchecked=''
  for dir in core window cards cli; do
    for file in "$SOURCE"/launcher/src/$dir/*.cpp; do
      grep -F -- "-c $file" <<<"$commands" | grep -qF compile_check.sh || unchecked="$unchecked ${file#"$SOURCE/"}"
    done
  done
  expect_eq "$unchecked" "" "layer sources compiled without the check"
fi

finish
