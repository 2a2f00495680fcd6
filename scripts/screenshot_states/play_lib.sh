# Helpers of the play-card states (sourced by them after lib.sh).

# play_ready: the fixture game built, with a picture for location 12 and
# save 5 at that location chosen to resume on. Sets ROOT, GAME, ENV, READY
# and a window tall enough for the whole play card.
play_ready() {
  ROOT=$(make_root)
  GAME=$(add_game)
  /usr/bin/convert -seed 12 -size 320x200 plasma:fractal -blur 0x1 -colors 200 -type Palette "PCX:$GAME/LOC12.PCX"
  build_game "$ROOT" "$GAME"
  mkdir -p "$DATA/saves"
  head -c 2000 /dev/zero > "$DATA/saves/SAVEGM.05"
  printf '\014' | dd of="$DATA/saves/SAVEGM.05" bs=1 seek=1840 conv=notrunc status=none
  ini_set "$DATA/launcher.ini" game_path "$GAME"
  ini_set "$DATA/launcher.ini" resume 1
  ini_set "$DATA/launcher.ini" resume_slot 5
  ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture")
  READY="Démarre sur la partie 5 (lieu 12)."
  HEIGHT=1000
}

# play_endless_engine ROOT: replaces the built engine with one that runs
# until the launcher is gone (and still says it can load a save).
play_endless_engine() {
  local engine="$1/build/pellam"
  printf '#!/bin/sh\necho "pellam : partie 5" >&2\nwhile kill -0 "$PPID" 2>/dev/null; do sleep 1; done\nexit 0\n# --charger\0\n' \
    > "$engine"
  chmod +x "$engine"
}
