# scripts/bench (what `make bench` runs after building): every benchmark
# runs whatever the others did, a figure above its target never fails the
# run, and the closing table has a row for each figure and for each
# benchmark that could not measure, whose reason it gives.
. "$(dirname "$0")/lib.sh"

# A build tree of stand-in benchmarks; each notes that it ran.
build=$SCRATCH/build
ran=$SCRATCH/ran
mkdir -p "$build/launcher" "$build/recomp/CMakeFiles/md5_bench.dir" "$ran"
stand_in "$build/launcher/a_window_bench" "#!/bin/sh
touch '$ran/a_window_bench'
echo 'frames under a private Xvfb'
echo 'bench-summary: page frame, median 8.70 ms | 2.17 x bare frame | <= 4 ms | above target'
echo 'bench-summary: idle launcher 0.40 % | - | <= 1 % | met'"
stand_in "$build/launcher/b_import_bench" "#!/bin/sh
touch '$ran/b_import_bench'
echo 'making a 200 MB copy'
echo 'bench-summary: import from a folder 1.20 s | 0.95 x cp -r | <= 1.11 x cp -r | met'
echo 'could not measure: xorriso is missing' >&2
echo 'removing the scratch folder'
exit 1"
stand_in "$build/recomp/c_md5_bench" "#!/bin/sh
touch '$ran/c_md5_bench'
echo 'bench-summary: vxr-recomp --version-jeu 31.0 ms | 1.04 x md5sum | <= 1.10 x md5sum | met'"
stand_in "$build/recomp/d_crash_bench" "#!/bin/sh
touch '$ran/d_crash_bench'
kill -SEGV \$\$"
stand_in "$build/recomp/e_silent_bench" "#!/bin/sh
touch '$ran/e_silent_bench'
echo 'measured, but said nothing of it'"
# Not benchmarks: a helper beside them, a CMake folder, a file not executable.
stand_in "$build/recomp/bench_helper" "#!/bin/sh
touch '$ran/bench_helper'"
printf 'x\n' > "$build/recomp/f_data_bench"

row() {  # TABLE BENCHMARK: that benchmark's rows of the closing table
  printf '%s\n' "$1" | sed -n "/^== Summary/,\$p" | grep "^$2 " || true
}

begin_case "a benchmark that cannot measure stops nothing; the run says it failed"
out=$("$SOURCE/scripts/bench" "$build" 2>&1)
status=$?
for b in a_window_bench b_import_bench c_md5_bench d_crash_bench e_silent_bench; do
  [ -e "$ran/$b" ] || fail "$b did not run"
done
[ ! -e "$ran/bench_helper" ] || fail "a program not named *_bench ran"
[ "$status" -ne 0 ] || fail "the run succeeded although three benchmarks could not measure"
expect_contains "$out" "frames under a private Xvfb" "a benchmark's own output is shown"
expect_contains "$out" "== Summary" "the closing table"
a=$(row "$out" a_window_bench)
expect_eq "$(printf '%s\n' "$a" | wc -l)" 2 "one row per figure of a_window_bench"
expect_contains "$a" "page frame, median 8.70 ms" "the figure"
expect_contains "$a" "2.17 x bare frame" "the ratio"
expect_contains "$a" "<= 4 ms" "the target"
expect_contains "$a" "above target" "the verdict"
expect_contains "$(row "$out" c_md5_bench)" "met" "c_md5_bench's verdict"
b=$(row "$out" b_import_bench)
expect_contains "$b" "import from a folder 1.20 s" "a figure measured before giving up"
expect_contains "$b" "could not run: xorriso is missing" "the reason given"
expect_contains "$(row "$out" d_crash_bench)" "could not run" "a benchmark killed by a signal"
expect_contains "$(row "$out" e_silent_bench)" "no figures" "a benchmark that printed none"

begin_case "figures above their targets leave the run successful"
rm -f "$build/launcher/b_import_bench" "$build/recomp/d_crash_bench" "$build/recomp/e_silent_bench"
out=$("$SOURCE/scripts/bench" "$build" 2>&1)
expect_eq "$?" 0 "exit status"
expect_contains "$(row "$out" a_window_bench)" "above target" "a figure above its target"
expect_contains "$(row "$out" c_md5_bench)" "met" "a figure within its target"

begin_case "a build tree without benchmarks"
mkdir -p "$SCRATCH/empty"
out=$("$SOURCE/scripts/bench" "$SCRATCH/empty" 2>&1)
[ "$?" -ne 0 ] || fail "no benchmark found, yet the run succeeded"
expect_contains "$out" "no benchmark" "the message"

finish
