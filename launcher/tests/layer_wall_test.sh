#!/usr/bin/env bash
# The layer wall (launcher/cmake/layer_wall.cmake and its check in
# launcher/cmake/wall): what stops a lower layer from including a higher one.
#   bash layer_wall_test.sh SOURCE_DIR SCRATCH_DIR CXX BUILD_DIR GENERATOR
. "$1/scripts/tests/lib.sh" "$1" "$2"
CXX=$3
BUILD=$4
GENERATOR=$5
WALL=$SOURCE/launcher/cmake/wall
CHECK=$SCRATCH/vxl_wall_check
"$CXX" -O1 -o "$CHECK" "$WALL/check.cpp" || { echo "cannot build the check" >&2; exit 1; }

# A tree of two layers: core below app.
src=$SCRATCH/src
mkdir -p "$src/core" "$src/app"
echo '#pragma once' > "$src/app/app.h"
echo '#pragma once' > "$src/core/plain.h"
printf '#include "plain.h"\nint plain() { return 0; }\n' > "$src/core/plain.cpp"

compile() {  # [--preprocess] SOURCE [FLAGS...]: sets out and status
  local mode=()
  if [ "$1" = --preprocess ]; then
    mode=(--preprocess)
    shift
  fi
  local file=$1
  shift
  out=$(cd "$SCRATCH" && "$CHECK" "${mode[@]}" --layer vxl_core --src "$src" --above window,cards,cli,app \
    --reach "$src/app" -- "$CXX" "$@" -MD -MT x.o -MF x.o.d -o x.o -c "$file" 2>&1)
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

begin_case "a header run alone through the preprocessor leaves a stamp, not an object"
printf '// compiled alone\n#include "%s"\n' "$src/core/plain.h" > "$SCRATCH/plain_h.cpp"
rm -f "$SCRATCH/x.o"
compile --preprocess "$SCRATCH/plain_h.cpp"
expect_eq "$status" 0 "exit status [$out]"
expect_eq "$([ -f "$SCRATCH/x.o" ] && wc -c < "$SCRATCH/x.o")" 0 "an empty stamp"

begin_case "a header run alone that names a higher header its folders lack"
# What a header only a higher layer includes meets when the wall runs it
# alone with its own layer's include folders: the folders above, searched
# last, find the header, and the wall names it.
printf '#pragma once\n\n#include "app.h"\n' > "$src/core/only_app.h"
printf '// compiled alone\n#include "%s"\n' "$src/core/only_app.h" > "$SCRATCH/only_app_h.cpp"
rm -f "$SCRATCH/x.o"
compile --preprocess "$SCRATCH/only_app_h.cpp"
expect_eq "$status" 1 "exit status"
expect_contains "$out" 'layer wall: core/only_app.h (vxl_core) reaches app/app.h, a header of the app layer above it, through:' "what was reached"
expect_contains "$out" 'core/only_app.h:3:#include "app.h"' "by whom"
expect_eq "$([ -f "$SCRATCH/x.o" ] && echo yes)" "" "no stamp left behind"
rm -f "$src/core/only_app.h"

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
printf 'int a;\n#include \\\n  "../app/app.h"\n' > "$src/core/continued.cpp"
printf '#inc\\\nlude "../app/app.h"\n' > "$src/core/split.h"
out=$(sh "$WALL/no_parent_paths.sh" "$src" "$stamp" 2>&1)
expect_contains "$out" 'core/continued.cpp:2:#include   "../app/app.h"' "an include continued on the next line"
expect_contains "$out" 'core/split.h:1:#include "../app/app.h"' "a directive split by a continuation"
rm -f "$src/core/continued.cpp" "$src/core/split.h"
expect_eq "$([ -f "$stamp" ] && echo yes)" "" "no stamp"
out=$(sh "$WALL/no_parent_paths.sh" "$SOURCE/launcher/src" "$stamp" 2>&1)
expect_eq "$?" 0 "the launcher's own sources: exit status [$out]"

# A project of the five layers, one small header and source each, walled by
# the launcher's own layer_wall.cmake: what stops building VexwoldLauncher.
# Its build folder stays from one tree to the next: what changed is built
# again, the compiler is not looked for again.
wall_project() {  # FOLDER
  local root=$1 layer
  rm -rf -- "$root/src" "$root/CMakeLists.txt"
  for layer in core window cards cli app; do
    mkdir -p "$root/src/$layer"
    printf '#pragma once\nint %s_value();\n' "$layer" > "$root/src/$layer/$layer.h"
    printf '#include "%s.h"\nint %s_value() { return 1; }\n' "$layer" "$layer" > "$root/src/$layer/$layer.cpp"
  done
  # Headers of the other kinds a layer may hold: a .hpp, and in a subfolder.
  mkdir -p "$root/src/app/detail" "$root/src/core/detail"
  printf '#pragma once\n' > "$root/src/app/extra.hpp"
  printf '#pragma once\n' > "$root/src/app/detail/deep.h"
  printf '#pragma once\n#include "core.h"\n' > "$root/src/core/inner.hpp"
  printf '#pragma once\n#include "inner.hpp"\n' > "$root/src/core/detail/inner.h"
  printf '#include "app.h"\nint main() { return app_value() - 1; }\n' > "$root/src/main.cpp"
  cat > "$root/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(wall_probe CXX)
set(VXL_SRC \${CMAKE_CURRENT_SOURCE_DIR}/src)
foreach(layer core window cards cli app)
  add_library(vxl_\${layer} STATIC)
  file(GLOB sources CONFIGURE_DEPENDS \${VXL_SRC}/\${layer}/*.cpp)
  target_sources(vxl_\${layer} PRIVATE \${sources})
  target_include_directories(vxl_\${layer} PUBLIC \${VXL_SRC}/\${layer})
endforeach()
target_link_libraries(vxl_window PUBLIC vxl_core)
target_link_libraries(vxl_cards PUBLIC vxl_window)
target_link_libraries(vxl_cli PUBLIC vxl_core)
target_link_libraries(vxl_app PUBLIC vxl_cards vxl_cli)
add_executable(VexwoldLauncher \${VXL_SRC}/main.cpp)
target_link_libraries(VexwoldLauncher PRIVATE vxl_app)
include($SOURCE/launcher/cmake/layer_wall.cmake)
CMAKE
}
build_project() {  # FOLDER [CMAKE OPTIONS...]: sets out and status
  rm -f -- "$1/build/VexwoldLauncher"
  out=$(cmake -S "$1" -B "$1/build" -G "$GENERATOR" -DCMAKE_CXX_COMPILER="$CXX" "${@:2}" 2>&1 &&
    cmake --build "$1/build" --target VexwoldLauncher 2>&1)
  status=$?
}

begin_case "the five layers, each including its own and lower headers, build"
project=$SCRATCH/project
wall_project "$project"
printf '#pragma once\n#include "core.h"\n' > "$project/src/core/for_app.h"
printf '#include "for_app.h"\n#include "cards.h"\n#include "cli.h"\nint app_value() { return 1; }\n' > "$project/src/app/app.cpp"
build_project "$project"
expect_eq "$status" 0 "exit status [$out]"

begin_case "an upward include stops building VexwoldLauncher"
# name | file | its text | what the build says | by whom | what app.cpp includes
cases=(
  "bare name in a header only app includes|core/for_app.h|#pragma once\n#include \"app.h\"\n|core/for_app.h (vxl_core) reaches app/app.h|core/for_app.h:2:#include \"app.h\"|for_app.h"
  "full path in a header only app includes|core/for_app.h|#pragma once\n#include \"$project/src/app/app.h\"\n|core/for_app.h (vxl_core) reaches app/app.h|core/for_app.h:2:#include \"$project/src/app/app.h\"|for_app.h"
  "cards header only app includes, by the cli name|cards/for_app.h|#pragma once\n#include \"cli.h\"\n|cards/for_app.h (vxl_cards) reaches cli/cli.h|cards/for_app.h:2:#include \"cli.h\"|for_app.h"
  "a continued line in a source|core/continued.cpp|#include \\\\\n  \"../app/app.h\"\n|core/continued.cpp:1:#include   \"../app/app.h\"|core/continued.cpp:1:#include   \"../app/app.h\"|for_app.h"
  "an include asked by __has_include, in a header only app includes|core/for_app.h|#pragma once\n#if __has_include(\"app.h\")\n#include \"app.h\"\n#endif\n|core/for_app.h (vxl_core) reaches app/app.h|core/for_app.h:3:#include \"app.h\"|for_app.h"
  "an include asked by __has_include, by its path, in a source|core/asks.cpp|#if __has_include(\"src/app/app.h\")\n#include \"src/app/app.h\"\n#endif\nint asks;\n|core/asks.cpp (vxl_core) reaches app/app.h|core/asks.cpp:2:#include \"src/app/app.h\"|for_app.h"
  "a .hpp header of app, in a header only app includes|core/for_app.h|#pragma once\n#include \"extra.hpp\"\n|core/for_app.h (vxl_core) reaches app/extra.hpp|core/for_app.h:2:#include \"extra.hpp\"|for_app.h"
  "a .hpp header of core only app includes|core/for_app.hpp|#pragma once\n#include \"app.h\"\n|core/for_app.hpp (vxl_core) reaches app/app.h|core/for_app.hpp:2:#include \"app.h\"|for_app.hpp"
  "a header in a subfolder of app, in a header only app includes|core/for_app.h|#pragma once\n#include \"detail/deep.h\"\n|core/for_app.h (vxl_core) reaches app/detail/deep.h, a header of the app layer|core/for_app.h:2:#include \"detail/deep.h\"|for_app.h"
  "a header in a subfolder of core only app includes|core/detail/for_app.h|#pragma once\n#include \"app.h\"\n|core/detail/for_app.h (vxl_core) reaches app/app.h|core/detail/for_app.h:2:#include \"app.h\"|detail/for_app.h"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name file text said by included <<<"$c"
  begin_case "$name"
  wall_project "$project"
  printf '#include "%s"\nint app_value() { return 1; }\n' "$included" > "$project/src/app/app.cpp"
  printf '#pragma once\n' > "$project/src/core/for_app.h"
  # shellcheck disable=SC2059
  printf "$text" > "$project/src/$file"
  build_project "$project"
  expect_eq "$status" 1 "exit status"
  expect_contains "$out" "layer wall" "a wall message"
  expect_contains "$out" "$said" "what it names"
  expect_contains "$out" "$by" "by whom"
  expect_eq "$([ -x "$project/build/VexwoldLauncher" ] && echo yes)" "" "no program built"
done

begin_case "without the wall (what make bench measures against), the same tree builds"
build_project "$project" -DVXL_LAYER_WALL=OFF
expect_eq "$status" 0 "exit status [$out]"
expect_contains "$out" "vxl_core.dir" "the layers built again"
expect_lacks "$out" "_headers.dir" "no header run alone"
expect_lacks "$out" "Layer wall" "no spelling check"

begin_case "the benchmark builds the tree with and without the wall, side by side"
wall_project "$project"
out=$(ROUNDS=1 JOBS=2 bash "$SOURCE/launcher/tests/layer_wall_bench.sh" "$project" "$SCRATCH/bench" 2>&1)
expect_eq "$?" 0 "exit status [$out]"
expect_eq "$(grep -c '^bench-summary: clean Release build, .* with the layer wall .* x without the wall | <= 1.1 x without the wall | ' <<<"$out")" 2 "a processor time and an elapsed time, each against the build without the wall"
expect_contains "$out" "1      with" "the build with the wall"
expect_contains "$out" "1      without" "the build without it"
printf 'int broken( {\n' > "$project/src/core/broken.cpp"
out=$(ROUNDS=1 JOBS=2 bash "$SOURCE/launcher/tests/layer_wall_bench.sh" "$project" "$SCRATCH/bench" 2>&1)
expect_eq "$?" 1 "a build that fails: exit status"
expect_contains "$out" "could not measure: the build with VXL_LAYER_WALL=ON failed" "why"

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
      grep -F -- "-c $file" <<<"$commands" | grep -qF vxl_wall_check || unchecked="$unchecked ${file#"$SOURCE/"}"
    done
  done
  expect_eq "$unchecked" "" "layer sources compiled without the check"
  alone=''
  for dir in core window cards cli; do
    for file in "$SOURCE"/launcher/src/$dir/*.h; do
      name=$(basename -- "$file")
      grep -F -- "layer_wall/headers/$dir/${name%.h}_h.cpp" <<<"$commands" | grep -F -- "vxl_wall_check --preprocess" >/dev/null || alone="$alone ${file#"$SOURCE/"}"
    done
  done
  expect_eq "$alone" "" "layer headers not compiled alone through the check"
fi

finish
