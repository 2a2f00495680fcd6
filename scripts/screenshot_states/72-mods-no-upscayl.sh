# Upscayl missing: the notice with its two links in place of pack creation.
. "$REPO/scripts/screenshot_states/mods_lib.sh"
mods_root
ENV=(UPSCAYL_BIN=)
HEIGHT=1750
READY="Télécharger Upscayl"
ACTIONS=("wait:Jeu trouvé")
