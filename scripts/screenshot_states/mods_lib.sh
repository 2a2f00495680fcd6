# Helpers of the mods and HD card's states (sourced by them after lib.sh).

# A project root with the fixture game, a few of the game's pictures (made
# with ImageMagick) added to it, and the game folder set. Sets ROOT and GAME.
mods_root() {
  ROOT=$(make_root)
  GAME=$(add_game)
  /usr/bin/convert -size 320x200 gradient:navy-orange -colors 64 -type Palette "PCX:$GAME/LOC01.PCX"
  /usr/bin/convert -size 320x200 gradient:red-black -colors 32 -type Palette "PCX:$GAME/CLIO1.PCX"
  /usr/bin/convert -size 320x200 xc:gray40 -fill white -draw 'rectangle 10,150 100,190' -type Palette \
    -colors 8 "PCX:$GAME/PANEL1.PCX"
  ini_set "$DATA/launcher.ini" game_path "$GAME"
}

# make_mod FOLDER GAME MODEL HD_COUNT SPRITE_COUNT [DESCRIPTION]: a mod with
# that many pictures (one real 1280 x 800 LOC01.png, the others empty).
make_mod() {
  local dir="$ROOT/mods/$1" i
  mkdir -p "$dir/hd/SPRITES"
  {
    printf '[mod]\nname=%s\nauthor=Quelqu'"'"'un\ngame=%s\n' "$1" "$2"
    [ -n "$3" ] && printf 'model=%s\n' "$3"
    [ -n "${6:-}" ] && printf 'description=%s\n' "$6"
  } > "$dir/mod.ini"
  [ "$4" -gt 0 ] && /usr/bin/convert -size 1280x800 gradient:gold-purple "$dir/hd/LOC01.png"
  for i in $(seq 2 "$4"); do : > "$dir/hd/LOC$(printf %02d "$i").png"; done
  for i in $(seq 1 "$5"); do : > "$dir/hd/SPRITES/A$(printf %02d "$i")_01.png"; done
}

# The tests' stand-in Upscayl installed with two models; with "slow", each
# picture takes four seconds. Prints the program's path.
standin_upscayl() {
  local bin="$STATE_DIR/Upscayl/resources/bin"
  mkdir -p "$bin" "$STATE_DIR/Upscayl/resources/models"
  : > "$STATE_DIR/Upscayl/resources/models/digital-art-4x.param"
  : > "$STATE_DIR/Upscayl/resources/models/realesrgan-x4plus.param"
  if [ "${1:-}" = slow ]; then
    cp "$REPO/launcher/tests/fixtures/upscayl-bin" "$bin/upscayl-real"
    printf '#!/bin/sh\nsleep 4\nexec "$(dirname "$0")/upscayl-real" "$@"\n' > "$bin/upscayl-bin"
    chmod +x "$bin/upscayl-bin"
  else
    cp "$REPO/launcher/tests/fixtures/upscayl-bin" "$bin/upscayl-bin"
  fi
  printf '%s\n' "$bin/upscayl-bin"
}
