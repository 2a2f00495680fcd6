# The bug reports card after deleting a report that no bin can take (gio
# refuses and the home trash cannot be made): the line says so in red, with
# the folder that refused it and the system's reason.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
reports_world
reports_refusing_trash
READY="+ 3 autres"
ACTIONS=("click:Supprimer#1" "click:Mettre à la corbeille" "click:Rapports de bug")
HEIGHT=1700
