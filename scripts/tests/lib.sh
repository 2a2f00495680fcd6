# What the tests of the project scripts share: a scratch folder of their
# own, a project tree to run copies of the scripts in, stand-in programs put
# first on PATH, and checks that count failures instead of stopping at the
# first. Sourced by each *_test.sh, which ctest runs as
#   bash NAME_test.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail

SOURCE=$(cd "$1" && pwd)
SCRATCH=$2
rm -rf -- "$SCRATCH"
mkdir -p -- "$SCRATCH"
SCRATCH=$(cd "$SCRATCH" && pwd)
failures=0
current_case=""

# Names the case the next failures belong to.
begin_case() {
  current_case=$1
  echo "-- $1"
}

fail() {
  echo "FAIL [$current_case]: $*" >&2
  failures=$((failures + 1))
}

expect_eq() {  # ACTUAL EXPECTED WHAT
  [ "$1" = "$2" ] || fail "$3: expected [$2], got [$1]"
}

expect_contains() {  # TEXT PART WHAT
  case $1 in *"$2"*) ;; *) fail "$3: [$2] not found in:"$'\n'"$1" ;; esac
}

expect_lacks() {  # TEXT PART WHAT
  case $1 in *"$2"*) fail "$3: [$2] found in:"$'\n'"$1" ;; esac
}

# A project tree of the test's own under the scratch folder, holding copies
# of the named scripts: they find their project root from their own place.
make_project() {  # NAME SCRIPT...
  local root=$SCRATCH/$1
  shift
  rm -rf -- "$root"
  mkdir -p -- "$root/scripts"
  local s
  for s in "$@"; do cp -- "$SOURCE/scripts/$s" "$root/scripts/$s"; done
  echo "$root"
}

# Writes an executable stand-in program.
stand_in() {  # PATH CONTENT
  mkdir -p -- "$(dirname -- "$1")"
  printf '%s\n' "$2" > "$1"
  chmod +x -- "$1"
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
