# A build job running with progress: a recompiler stand-in announces ten
# pictures, reports three done and keeps working.
ROOT=$(make_root)
GAME=$(add_game)
RECOMP="$STATE_DIR/slow-recomp"
cat > "$RECOMP" <<'SH'
#!/bin/sh
if [ "$1" = --version-jeu ]; then echo fr; exit 0; fi
echo "Upscayl (traduction) : 10 images -> /nonexistent"
echo "3/10"
sleep 120
SH
chmod +x "$RECOMP"
ini_set "$DATA/launcher.ini" game_path "$GAME"
ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$RECOMP")
READY="Générer et compiler"
HEIGHT=1100
ACTIONS=("click:Générer et compiler" "wait:Arrêter" "sleep:1")
