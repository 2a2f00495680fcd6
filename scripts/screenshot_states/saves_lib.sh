# Helpers of the saves states (sourced by them after lib.sh): location
# pictures for the fixture game, engine saves with their index and backups,
# other versions' saves, F12-menu saves with a picture, and a stand-in engine
# that can load a save and stays running while the launcher does.

# saves_loc_pictures GAME N…: LOC<NN>.PCX for each location, a coloured
# plasma with the location's number on a dark band.
saves_loc_pictures() {
  local game=$1 n
  shift
  for n in "$@"; do
    /usr/bin/convert -seed "$n" -size 320x200 plasma:fractal -blur 0x1 \
      -fill 'rgba(0,0,0,0.45)' -draw 'rectangle 0,70 320,130' \
      -fill white -font DejaVu-Sans-Bold -pointsize 40 -gravity center -annotate +0+0 "LIEU $n" \
      -colors 200 -type Palette "PCX:$game/$(printf 'LOC%02d.PCX' "$n")"
  done
}

# saves_engine_save DIR SLOT LOCATION DATE: SAVEGM.<NN> holding the location
# at byte 1840, modified at DATE (as touch -d reads it).
saves_engine_save() {
  local dir=$1 slot=$2 location=$3 date=$4 file
  mkdir -p "$dir"
  file="$dir/$(printf 'SAVEGM.%02d' "$slot")"
  python3 - "$file" "$location" <<'PY'
import struct, sys
open(sys.argv[1], 'wb').write(bytes(1840) + struct.pack('<I', int(sys.argv[2])) + bytes(200))
PY
  touch -d "$date" "$file"
}

# saves_index DIR HIGHEST CURRENT: NOFILES.DTA with the highest slot and the
# last played one.
saves_index() {
  python3 - "$1/NOFILES.DTA" "$2" "$3" <<'PY'
import sys
open(sys.argv[1], 'wb').write(bytes((int(sys.argv[2]), 0, 0, 0, int(sys.argv[3]), 0, 0, 0, 1, 0)))
PY
}

# saves_backup DIR NAME: a backup folder holding one save.
saves_backup() {
  mkdir -p "$1/backups/$2"
  saves_engine_save "$1/backups/$2" 1 1 "2024-01-01 10:00"
}

# saves_f12 DIR NAME LOCATION STAMP SEED: an F12-menu save file
# (partie-NAME.sav) whose picture is a plasma of its own.
saves_f12() {
  local dir=$1 name=$2 location=$3 stamp=$4 seed=$5
  mkdir -p "$dir"
  /usr/bin/convert -seed "$seed" -size 320x200 plasma:fractal -blur 0x2 -depth 8 "rgb:$STATE_DIR/f12.rgb"
  python3 - "$STATE_DIR/f12.rgb" "$dir/partie-$name.sav" "$location" "$stamp" <<'PY'
import struct, sys
rgb = open(sys.argv[1], 'rb').read()
# A 6 x 6 x 6 colour cube as the palette.
palette = bytearray(768)
for i in range(216):
    palette[3 * i:3 * i + 3] = bytes(((i // 36) * 51, (i // 6 % 6) * 51, (i % 6) * 51))
picture = bytes((rgb[3 * p] * 6 // 256) * 36 + (rgb[3 * p + 1] * 6 // 256) * 6 + rgb[3 * p + 2] * 6 // 256
                for p in range(320 * 200))
head = bytearray(64)
head[0:8] = b'VXRSAVE1'
struct.pack_into('<IIqIII', head, 8, 64, int(sys.argv[3]), int(sys.argv[4]), 2000, 320, 200)
open(sys.argv[2], 'wb').write(bytes(head) + bytes(2000) + bytes(palette) + picture)
PY
}

# saves_engine ROOT: build/pellam, a stand-in engine that the requirements
# check takes as built and able to load a save ("--charger" then a NUL
# byte, after the script's end), and that runs until the launcher is gone.
saves_engine() {
  mkdir -p "$1/build"
  {
    printf '#!/bin/sh\n'
    printf 'i=0; while [ $i -lt 600 ] && kill -0 $PPID 2>/dev/null; do sleep 0.2; i=$((i + 1)); done\n'
    printf 'exit 0\n--charger\0\n'
  } > "$1/build/pellam"
  chmod +x "$1/build/pellam"
}

# saves_world: a project root with the stand-in engine, the fixture game with
# its location pictures, seven saves (the third last played), the automatic
# save, other versions' saves and two backups. Sets ROOT, GAME and ENV.
saves_world() {
  ROOT=$(make_root)
  GAME=$(add_game)
  saves_engine "$ROOT"
  saves_loc_pictures "$GAME" 2 3 5 7 12 15 21 33
  local s="$DATA/saves" i
  local locs=(0 12 5 33 7 21 2 15)
  for i in 1 2 3 4 5 6 7; do saves_engine_save "$s" "$i" "${locs[$i]}" "2024-05-0$i 1$i:2$i"; done
  saves_engine_save "$s" 99 3 "2024-05-08 09:41"
  saves_index "$s" 7 3
  saves_backup "$s" "2024-05-02_18-40-12"
  saves_backup "$s" "2024-04-30_09-12-55 avant-suppression-04"
  saves_engine_save "$ROOT/saves_de" 2 21 "2024-03-11 20:05"
  saves_engine_save "$ROOT/saves_de" 99 5 "2024-03-12 21:30"
  saves_engine_save "$ROOT/saves_pl" 1 99 "2024-02-01 08:00"
  ini_set "$DATA/launcher.ini" game_path "$GAME"
  ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture")
}
