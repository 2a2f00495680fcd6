# scripts/setup (run by `make run` and `make test` each time): it asks dpkg
# about every package in one call, so a set-up with nothing to install
# costs one process instead of one per package, and it installs exactly
# the packages that are not installed. Stand-ins for dpkg-query, apt-get
# and sudo record what they are asked; zig counts as installed.
. "$(dirname "$0")/lib.sh"

root=$(make_project setup setup install_zig)
mkdir -p "$root/third_party/zig-linux"
stand_in "$root/third_party/zig-linux/zig" "#!/bin/sh"
bin=$SCRATCH/bin
calls=$SCRATCH/calls
# name|status lines, as dpkg's database would answer ${Package} and ${Status}.
known=$SCRATCH/known
stand_in "$bin/dpkg-query" "#!/usr/bin/env bash
echo \"dpkg-query \$*\" >> '$calls'
format='' rc=0
for a in \"\$@\"; do
  case \$a in
    -f=*) format=\${a#-f=} ;;
    --showformat=*) format=\${a#--showformat=} ;;
    -*) ;;
    *)
      found=0
      while IFS='|' read -r name status; do
        [ \"\$name\" = \"\$a\" ] || continue
        out=\${format//'\${Package}'/\$name}
        out=\${out//'\${binary:Package}'/\$name}
        printf '%b' \"\${out//'\${Status}'/\$status}\"
        found=1
      done < '$known'
      [ \$found = 1 ] || { echo \"dpkg-query: no packages found matching \$a\" >&2; rc=1; }
      ;;
  esac
done
exit \$rc"
stand_in "$bin/apt-get" "#!/bin/sh
echo \"apt-get \$*\" >> '$calls'"
stand_in "$bin/sudo" "#!/bin/sh
\"\$@\""
stand_in "$bin/npm" "#!/bin/sh
echo \"npm \$*\" >> '$calls'"
export PATH="$bin:$PATH"

cat > "$root/scripts/packages.txt" <<'LIST'
# Build
cmake
ninja-build   # trailing comment
  g++

libgtest-dev
libc6-dev
LIST

begin_case "nothing to install: one dpkg-query for all, nothing else, no output"
cat > "$known" <<'DB'
cmake|install ok installed
ninja-build|install ok installed
g++|install ok installed
libgtest-dev|install ok installed
libc6-dev|install ok installed
DB
rm -f "$calls"
out=$("$root/scripts/setup" 2>&1)
expect_eq "$?" 0 "exit status"
expect_eq "$out" "" "output"
expect_eq "$(grep -c '^dpkg-query' "$calls")" 1 "dpkg-query calls"
for p in cmake ninja-build g++ libgtest-dev libc6-dev; do
  expect_contains "$(grep '^dpkg-query' "$calls")" " $p" "the one query names $p"
done
expect_lacks "$(cat "$calls")" "apt-get" "apt-get called"

begin_case "only the packages not installed are installed, still with one query"
# Unknown to dpkg, removed with its configuration kept, half-installed, and
# a package of two architectures of which one is installed.
cat > "$known" <<'DB'
cmake|install ok installed
ninja-build|deinstall ok config-files
g++|install ok half-installed
libc6-dev|deinstall ok config-files
libc6-dev|install ok installed
DB
rm -f "$calls"
out=$("$root/scripts/setup" 2>&1)
expect_eq "$?" 0 "exit status"
expect_eq "$(grep -c '^dpkg-query' "$calls")" 1 "dpkg-query calls"
expect_contains "$out" "setup: installing ninja-build g++ libgtest-dev" "the packages named"
expect_contains "$(grep 'apt-get.* install ' "$calls")" "ninja-build g++ libgtest-dev" "apt-get's packages"
expect_lacks "$(grep 'apt-get.* install ' "$calls")" "cmake" "an installed package reinstalled"
expect_lacks "$(grep 'apt-get.* install ' "$calls")" "libc6-dev" "a package installed for one architecture"

finish
