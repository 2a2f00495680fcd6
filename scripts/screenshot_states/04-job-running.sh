# A build job running with progress: a recompiler stand-in announces ten
# pictures, reports three done and keeps working.
ROOT=$(make_root)
GAME=$(add_game)
RECOMP=$(slow_recomp)
ini_set "$DATA/launcher.ini" game_path "$GAME"
ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$RECOMP")
READY="Générer et compiler"
HEIGHT=1100
# The pointer then rests on a status text, so no hover text covers the card.
ACTIONS=("click:Générer et compiler" "wait:Arrêter" "hover:Jeu trouvé" "sleep:1")
