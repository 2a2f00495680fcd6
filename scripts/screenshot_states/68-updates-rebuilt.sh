# The updates card after a launcher rebuild: the project's own release
# build of the launcher, outdated, rebuilds itself ("Recompiler le
# launcher", a stand-in build) and offers to restart.
. "$REPO/scripts/screenshot_states/saves_lib.sh"
. "$REPO/scripts/screenshot_states/reports_lib.sh"
updates_rebuild_world
READY="Recompiler le launcher"
ACTIONS=("click:Recompiler le launcher" "wait:Redémarrer le launcher" "click:Mises à jour")
HEIGHT=1000
