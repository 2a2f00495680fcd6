# Helpers for scripts/screenshots and its states (sourced, bash).
# Given: REPO (the repository), BUILD (the test build folder), STATE_DIR (the
# state's own empty scratch folder); during the shot also DISPLAY.

# Sets key=value in a launcher.ini-like file (added when missing).
ini_set() {
  local file=$1 key=$2 value=$3
  touch "$file"
  if grep -q "^$key=" "$file"; then
    sed -i "s|^$key=.*|$key=$value|" "$file"
  else
    printf '%s=%s\n' "$key" "$value" >> "$file"
  fi
}

# A project root of the state's own: the runtime and the build script of
# this repository, the picture script and the markers a root needs.
make_root() {
  local root="$STATE_DIR/VexwoldRecomp"
  mkdir -p "$root"
  ln -sfn "$REPO/runtime" "$root/runtime"
  cp "$REPO/build_zig.sh" "$root/build_zig.sh"
  [ -d "$REPO/tools" ] && ln -sfn "$REPO/tools" "$root/tools"
  printf '%s\n' "$root"
}

# A copy of the fixture game (recognised as the French CD by the test build),
# in a PELLAM folder like on the CD.
add_game() {
  local dest="${1:-$STATE_DIR/cd}"
  mkdir -p "$dest/PELLAM"
  cp -r "$BUILD/fixtures/game/." "$dest/PELLAM/"
  printf '%s\n' "$dest/PELLAM"
}

# Builds the engine of a game into the root with the fixture recompiler.
build_game() {
  local root=$1 game=$2
  (cd "$root" && VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture" VXR_ZIG= sh build_zig.sh "$game") \
    > "$STATE_DIR/build.log" 2>&1
  printf '%s\n' "$(cd "$root" && git rev-parse HEAD 2>/dev/null || echo 0000000000000000000000000000000000000000)" \
    > "$root/build/commit.txt"
}

# built_game_world [PREPARE...]: a project root with the fixture game built
# into it and chosen in launcher.ini; PREPARE, when given, runs with the game
# folder added as its last word before the build. Sets ROOT, GAME and ENV (a
# zig the requirements check finds, the fixture recompiler).
built_game_world() {
  ROOT=$(make_root)
  GAME=$(add_game)
  [ $# -eq 0 ] || "$@" "$GAME"
  build_game "$ROOT" "$GAME"
  ini_set "$DATA/launcher.ini" game_path "$GAME"
  ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture")
}

# A zig the requirements check finds (never run: the engine is already
# built). Prints its path.
fake_zig() {
  local zig="$STATE_DIR/zig"
  printf '#!/bin/sh\nexit 1\n' > "$zig"
  chmod +x "$zig"
  printf '%s\n' "$zig"
}

# A recompiler stand-in that announces ten pictures, reports three done and
# keeps working for two minutes: a build caught while it runs. Prints its path.
slow_recomp() {
  local recomp="$STATE_DIR/slow-recomp"
  cat > "$recomp" <<'SH'
#!/bin/sh
if [ "$1" = --version-jeu ]; then echo fr; exit 0; fi
echo "Upscayl (traduction) : 10 images -> /nonexistent"
echo "3/10"
sleep 120
SH
  chmod +x "$recomp"
  echo "$recomp"
}

# A folder holding an xdg-open stand-in that notes what the window asked to
# open (a web page, a folder) in $STATE_DIR/opened.txt instead of opening
# it; put it first on the launcher's PATH. Prints the folder.
xdg_open_stand_in() {
  local bin="$STATE_DIR/bin"
  mkdir -p "$bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' "$STATE_DIR/opened.txt" > "$bin/xdg-open"
  chmod +x "$bin/xdg-open"
  printf '%s\n' "$bin"
}

# The frame number of the last trace written.
trace_frame() { head -n1 "$STATE_DIR/trace.txt" 2>/dev/null | cut -f2; }

# The centre of the N-th enabled control (0 first) labelled LABEL, in window
# pixels (a disabled one is waited for, not clicked).
control_centre() {
  local label=$1 index=${2:-0}
  awk -F '\t' -v want="$label" -v n="$index" \
    'NF == 8 && $2 == want && $7 == 1 { if (n-- == 0) { printf "%d %d\n", ($3 + $5) / 2, ($4 + $6) / 2; exit } }' \
    "$STATE_DIR/trace.txt" 2>/dev/null
}

# Waits until a control (or text) labelled LABEL shows; false after SECONDS.
wait_label() {
  local label=$1 seconds=${2:-60} i
  for i in $(seq $((seconds * 10))); do
    [ -n "$(control_centre "$label")" ] && return 0
    sleep 0.1
  done
  return 1
}

# The window's top-left corner on the screen: "left top".
window_origin() {
  xwininfo -name "VexwoldRecomp  —  launcher v0.3.1" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}

# Points at (and with click, clicks) LABEL or LABEL#N, then waits for a new frame.
pointer_to() {
  local spec=$1 label index centre
  label=${spec%#*}
  index=0
  [ "$label" != "$spec" ] && index=${spec##*#}
  centre=$(control_centre "$label" "$index")
  [ -n "$centre" ] || return 1
  read -r cx cy <<< "$centre"
  read -r left top < <(window_origin)
  xdotool mousemove $((left + cx)) $((top + cy))
  # Bare Xvfb: SDL takes a lone warp for no motion; a one-pixel move is seen.
  xdotool mousemove_relative -- 1 0
}

wait_new_frame() {
  local before=$1 i
  for i in $(seq 100); do
    [ "$(trace_frame)" != "$before" ] && return 0
    sleep 0.1
  done
  return 1
}

# One action of a state: click:LABEL[#N], dblclick:LABEL[#N] (two clicks
# 120 ms apart, the pointer still), hover:LABEL[#N], wait:LABEL, type:TEXT
# (typed into the focused field), key:KEYSYM, wheel:N (N notches of the
# mouse wheel where the pointer is: down, or up when N is negative),
# sleep:SECONDS, unopened (fails when the window asked the xdg-open stand-in
# to open anything).
run_action() {
  local action=$1 verb arg before
  verb=${action%%:*}
  arg=${action#*:}
  before=$(trace_frame)
  case $verb in
    click) pointer_to "$arg" || return 1; sleep 0.3; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1 ;;
    dblclick) pointer_to "$arg" || return 1; sleep 0.3; xdotool click --repeat 2 --delay 120 1 ;;
    unopened) sleep 1; [ ! -e "$STATE_DIR/opened.txt" ] || { cat "$STATE_DIR/opened.txt" >&2; return 1; }; return 0 ;;
    hover) pointer_to "$arg" || return 1 ;;
    wait) wait_label "$arg" 60 || return 1; return 0 ;;
    type) xdotool type --delay 20 "$arg" ;;
    key) xdotool key "$arg" ;;
    wheel)
      case $arg in
        -[0-9]*) xdotool click --repeat "${arg#-}" --delay 50 4 ;;
        [0-9]*) xdotool click --repeat "$arg" --delay 50 5 ;;
        *) return 1 ;;
      esac ;;
    sleep) sleep "$arg"; return 0 ;;
    *) return 1 ;;
  esac
  wait_new_frame "$before"
  sleep 0.3
}
