#!/usr/bin/env bash
# What the layer wall costs: clean Release builds of VexwoldLauncher (its
# CMake project configured and built from nothing, no compiler cache) with
# the wall and without it (-DVXL_LAYER_WALL=OFF), side by side, interleaved
# so that what else the machine runs weighs on both alike. Each figure is
# the median of the rounds; the processor time (all compiles together) is
# the steadier one on a busy machine, the elapsed time is what a user waits.
#   bash layer_wall_bench.sh PROJECT_DIR SCRATCH_DIR
# ROUNDS (2) builds of each, JOBS (nproc) compiles at a time, under nice.
set -uo pipefail
project=$1
scratch=$2
rounds=${ROUNDS:-2}
jobs=${JOBS:-$(nproc)}
mkdir -p -- "$scratch" || exit 1

# The cache would turn the second build of a source into a copy.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

build() {  # ON|OFF FOLDER
  rm -rf -- "$2"
  nice -n 10 cmake -S "$project" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVXL_LAYER_WALL="$1" &&
    nice -n 10 cmake --build "$2" -j "$jobs" --target VexwoldLauncher
}

median() {  # NUMBERS...: their median
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

declare -A elapsed cpu
echo "clean Release builds of VexwoldLauncher from $project, -j $jobs, $rounds round(s)"
printf '%-6s %-12s %12s %12s\n' round wall elapsed "processor"
for ((round = 1; round <= rounds; ++round)); do
  # Which goes first alternates from round to round.
  order=(ON OFF)
  ((round % 2 == 0)) && order=(OFF ON)
  for wall in "${order[@]}"; do
    log=$scratch/build_$wall.log
    TIMEFORMAT='%R %U %S'
    if ! { time build "$wall" "$scratch/build_$wall" > "$log" 2>&1; } 2> "$scratch/time"; then
      tail -n 20 -- "$log"
      echo "could not measure: the build with VXL_LAYER_WALL=$wall failed (its log: $log)" >&2
      exit 1
    fi
    read -r real user sys < "$scratch/time"
    elapsed[$wall]+=" $real"
    cpu[$wall]+=" $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"
    printf '%-6s %-12s %11ss %11ss\n' "$round" "$([ "$wall" = ON ] && echo with || echo without)" \
      "$real" "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"
  done
done
rm -rf -- "$scratch/build_ON" "$scratch/build_OFF"

# bench-summary: FIGURE | RATIO | TARGET | VERDICT (fixtures/bench/bench_report.h)
summary() {  # WHAT WITH WITHOUT
  awk -v what="$1" -v with="$2" -v without="$3" 'BEGIN {
    ratio = with / without
    printf "%s: %.1f s with the wall, %.1f s without, the wall %.1f %% of it\n", what, with, without, 100 * (with - without) / with
    printf "bench-summary: %s with the layer wall %.1f s | %.3f x without the wall | <= 1.1 x without the wall | %s\n",
      what, with, ratio, ratio <= 1.1 ? "met" : "above target"
  }'
}
# shellcheck disable=SC2086
summary "clean Release build, processor time" "$(median ${cpu[ON]})" "$(median ${cpu[OFF]})"
# shellcheck disable=SC2086
summary "clean Release build, elapsed" "$(median ${elapsed[ON]})" "$(median ${elapsed[OFF]})"
