# Helpers of the game-picture states (sourced by them after lib.sh): the
# header's seven backdrops and the title animation made here with
# ImageMagick for the fixture game, and an HD pack replacing them.

ART_BACKDROPS="LOC01 LOC20 LOC10 LOC50 LOC24 LOC40A LOC43"

# art_game GAME: seven 320 x 200 palette pictures, each with its name on a
# dark band, and GRAPHICS/OSSTTLE2.FLC, one frame of a golden title.
art_game() {
  local game=$1 i=0 n
  for n in $ART_BACKDROPS; do
    i=$((i + 1))
    /usr/bin/convert -seed "$i" -size 320x200 plasma:fractal -blur 0x1 \
      -fill 'rgba(0,0,0,0.45)' -draw 'rectangle 20,40 300,110' \
      -fill white -font DejaVu-Sans-Bold -pointsize 28 -gravity northwest -annotate +30+55 "$n" \
      -colors 200 -type Palette "PCX:$game/$n.PCX"
  done
  mkdir -p "$game/GRAPHICS"
  /usr/bin/convert -size 300x90 xc:black -fill white -font DejaVu-Sans-Bold -pointsize 38 -gravity center \
    -annotate +0+0 'OSS PELLAM' -depth 8 "gray:$STATE_DIR/logo.gray"
  python3 - "$STATE_DIR/logo.gray" "$game/GRAPHICS/OSSTTLE2.FLC" <<'PY'
import struct, sys
w, h = 300, 90
pixels = open(sys.argv[1], 'rb').read()
palette = b''.join(bytes((i, i * 210 // 255, 0)) for i in range(256))
def sub(kind, data):
    return struct.pack('<IH', 6 + len(data), kind) + data
body = sub(4, struct.pack('<HBB', 1, 0, 0) + palette) + sub(16, pixels)
frame = struct.pack('<IHH', 16 + len(body), 0xF1FA, 2) + bytes(8) + body
head = bytearray(128)
struct.pack_into('<IHHHHH', head, 0, 128 + len(frame), 0xAF12, 1, w, h, 8)
struct.pack_into('<I', head, 80, 128)
open(sys.argv[2], 'wb').write(bytes(head) + frame)
PY
}

# art_bright_game GAME: art_game with bright, nearly white backdrops (the
# hardest ground for the header's labels), each with its name in grey.
art_bright_game() {
  local game=$1 n
  art_game "$game"
  for n in $ART_BACKDROPS; do
    /usr/bin/convert -size 320x200 gradient:'#ffffff-#f2e6c4' \
      -fill '#8a8a8a' -font DejaVu-Sans-Bold -pointsize 28 -gravity northwest -annotate +30+55 "$n" \
      -colors 200 -type Palette "PCX:$game/$n.PCX"
  done
}

# art_hd_pack ROOT GAME: a mod for the French game whose hd folder replaces
# every backdrop with a 1280 x 800 picture marked "HD".
art_hd_pack() {
  local dir="$1/mods/pack_hd" n
  mkdir -p "$dir/hd"
  printf '[mod]\nname=Pack HD\ngame=fr\n' > "$dir/mod.ini"
  for n in $ART_BACKDROPS; do
    /usr/bin/convert "$2/$n.PCX" -filter Lanczos -resize 400% -fill 'rgba(255,210,0,0.9)' \
      -font DejaVu-Sans-Bold -pointsize 90 -gravity southeast -annotate +40+300 'HD' "$dir/hd/$n.png"
  done
}

# art_ready_page: a built game with the pictures, on the normal page where
# the preview card shows. Sets ROOT, GAME, ENV, READY and the window height.
art_ready_page() {
  built_game_world art_game
  READY="preview_area"
  HEIGHT=1000
}

# art_filter NAME: the display filter of settings.ini (nearest, smooth, xbr, crt).
art_filter() {
  mkdir -p "$DATA"
  printf '[display]\nfilter=%s\n' "$1" > "$DATA/settings.ini"
}
