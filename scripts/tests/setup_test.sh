# scripts/setup (run by `make run` and `make test` each time): it asks dpkg
# about every package in one call, so a set-up with nothing to install
# costs one process instead of one per package, and it installs exactly
# the packages that are not installed. While another package run holds the
# package manager's lock it waits, saying so once, up to a limit; a real
# failure stops it at once. Stand-ins for dpkg-query, apt-get and sudo
# record what they are asked; zig counts as installed.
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
# apt-get meets a lock held by another package run while the file $lock is
# locked (by a background flock here; apt's own locks are those of
# /var/lib/dpkg and /var/lib/apt/lists) at the step LOCKED_STEP (update or
# install), and then says what apt says, in English or, like apt, in the
# session's language. FAILS_AT names a step that fails for a real reason,
# FAILS_WITH the reason.
lock=$SCRATCH/lock
stand_in "$bin/apt-get" "#!/usr/bin/env bash
step=''
for a in \"\$@\"; do case \$a in update|install) step=\$a; break ;; esac; done
lang=\${LC_ALL:-\${LC_MESSAGES:-\${LANG:-C}}}
case \$lang in C|C.*|POSIX) ;; *) lang=\${LANGUAGE:-\$lang} ;; esac
if [ \"\$step\" = \"\${LOCKED_STEP:-install}\" ] && ! flock -n '$lock' true; then
  echo \"apt-get \$* (locked)\" >> '$calls'
  case \$step in
    update) file=/var/lib/apt/lists/lock ;;
    *) file=/var/lib/dpkg/lock-frontend ;;
  esac
  case \$lang in
    de*) echo \"E: Sperre \$file konnte nicht erlangt werden. Sie wird von Prozess 4242 (apt-get) gehalten.\" >&2 ;;
    *) echo \"E: Could not get lock \$file. It is held by process 4242 (apt-get)\" >&2 ;;
  esac
  echo 'N: Be aware that removing the lock file is not a solution and may break your system.' >&2
  case \$step in
    update) echo 'E: Unable to lock directory /var/lib/apt/lists/' >&2 ;;
    *) echo \"E: Unable to acquire the dpkg frontend lock (\$file), is another process using it?\" >&2 ;;
  esac
  exit 100
fi
if [ \"\$step\" = \"\${FAILS_AT:-}\" ]; then
  echo \"apt-get \$* (failed)\" >> '$calls'
  printf '%s\\n' \"\$FAILS_WITH\" >&2
  exit 100
fi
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

# From here libgtest-dev is missing. Another package run (a new machine's
# own updates) holds the lock: hold_lock SECONDS keeps $lock locked in the
# background until apt-get has met it, then SECONDS more, so that the
# set-up meets it however slowly it starts; hold_lock 0 keeps it until
# $holder is killed.
cat > "$known" <<'DB'
cmake|install ok installed
ninja-build|install ok installed
g++|install ok installed
libc6-dev|install ok installed
DB
hold_lock() {  # SECONDS
  rm -f "$SCRATCH/held"
  if [ "$1" -eq 0 ]; then
    (flock 9 && touch "$SCRATCH/held" && exec sleep 600) 9> "$lock" &
  else
    (flock 9 && touch "$SCRATCH/held" &&
      for _ in $(seq 1200); do grep -q '(locked)' "$calls" 2> /dev/null && break; sleep 0.05; done &&
      exec sleep "$1") 9> "$lock" &
  fi
  holder=$!
  for _ in $(seq 200); do [ -e "$SCRATCH/held" ] && return 0; sleep 0.05; done
  fail "the lock was not taken"
}
waiting='setup: waiting for another package installation to finish'

# Lock held at: the step | the session's language
for row in "install|" "update|" "install|de_DE.UTF-8"; do
  IFS='|' read -r step session <<<"$row"
  begin_case "the lock held for a few seconds at apt-get $step${session:+ in a $session session}: the set-up waits, says so once, and installs"
  rm -f "$calls"
  hold_lock 3
  out=$(LOCKED_STEP=$step LANG=${session:-C.UTF-8} LANGUAGE=${session%%_*} "$root/scripts/setup" 2>&1)
  status=$?
  flock -n "$lock" true || fail "the set-up ended while the lock was still held"
  wait "$holder"
  expect_eq "$status" 0 "exit status"
  expect_eq "$(grep -c "^$waiting" <<<"$out")" 1 "waiting lines in:"$'\n'"$out"
  expect_lacks "$out" "lock" "apt's lock messages shown"
  expect_contains "$(grep -v '(locked)' "$calls")" "apt-get update" "the list update, once free"
  expect_contains "$(grep -v '(locked)' "$calls" | grep 'apt-get.* install ')" "libgtest-dev" "the install, once free"
  [ "$(grep -c '(locked)' "$calls")" -ge 1 ] || fail "apt-get never met the lock"
  expect_eq "$(grep '(locked)' "$calls" | grep -vc "^apt-get.* $step ")" 0 "locked calls of another step than $step"
done

begin_case "the lock held beyond the limit: the set-up gives up with apt's reason and its own"
rm -f "$calls"
hold_lock 0
out=$(VXR_SETUP_LOCK_WAIT=2 "$root/scripts/setup" 2>&1)
status=$?
flock -n "$lock" true && fail "the set-up waited until the lock was free, past its limit"
kill "$holder"
wait "$holder" 2> /dev/null
[ "$status" -ne 0 ] || fail "the set-up succeeded although it could not install"
expect_eq "$(grep -c "^$waiting" <<<"$out")" 1 "waiting lines in:"$'\n'"$out"
expect_contains "$out" "E: Could not get lock /var/lib/dpkg/lock-frontend" "apt's reason"
expect_contains "$out" "setup: another package installation still holds the lock" "the set-up's own line"
expect_lacks "$(grep -v '(locked)' "$calls")" " install " "an install that succeeded"

# The step that fails | apt's reason
for row in \
  "update|E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving 'deb.debian.org'" \
  "install|E: Unable to locate package libgtest-dev" \
  "install|E: Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)"; do
  IFS='|' read -r step reason <<<"$row"
  begin_case "a real failure of apt-get $step stops the set-up at once: $reason"
  rm -f "$calls"
  out=$(FAILS_AT=$step FAILS_WITH=$reason "$root/scripts/setup" 2>&1)
  status=$?
  [ "$status" -ne 0 ] || fail "the set-up succeeded"
  expect_contains "$out" "$reason" "apt's reason"
  expect_lacks "$out" "$waiting" "a waiting line"
  expect_eq "$(grep -c '(failed)' "$calls")" 1 "attempts"
  expect_lacks "$(grep -v '(failed)' "$calls")" " install " "an install after the failure"
done

finish
