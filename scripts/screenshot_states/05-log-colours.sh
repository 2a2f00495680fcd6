# The log open after a failed build: yellow command lines, red error lines,
# plain lines.
ROOT=$(make_root)
GAME=$(add_game)
RECOMP="$STATE_DIR/failing-recomp"
cat > "$RECOMP" <<'SH'
#!/bin/sh
if [ "$1" = --version-jeu ]; then echo fr; exit 0; fi
echo "Lecture de PELLAM.EXE"
echo "erreur : objets trop grands (démonstration)"
echo "Error with a capital stays plain"
exit 1
SH
chmod +x "$RECOMP"
ini_set "$DATA/launcher.ini" game_path "$GAME"
ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$RECOMP")
READY="Générer et compiler"
HEIGHT=1100
ACTIONS=("click:Générer et compiler" "wait:Masquer le journal" "sleep:2")
