# A chooser stand-in answering a folder named in Latin-1 ("Pellam café" as
# older discs and archives write it): the answer is refused, step 1 says why
# and keeps the game found before. Sourced by the states that show it.
# pick_refused_world LANG: sets ROOT, GAME, ENV; the window opens on the
# set-up view (the game is found but not built).
pick_refused_world() {
  local lang=$1 bin="$STATE_DIR/bin"
  ROOT=$(make_root)
  GAME=$(add_game)
  ini_set "$DATA/launcher.ini" game_path "$GAME"
  ini_set "$DATA/launcher.ini" lang "$lang"
  mkdir -p "$bin"
  # The octal escape is the Latin-1 byte itself in the stand-in's text.
  printf '#!/bin/sh\nprintf "%%s\\n" "%s/Pellam caf\351"\n' "$STATE_DIR" > "$bin/zenity"
  chmod +x "$bin/zenity"
  ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture" PATH="$bin:$PATH")
  HEIGHT=1100
}
