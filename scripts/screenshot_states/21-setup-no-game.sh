# The set-up view with no game chosen yet: step 1 red with its two pickers.
ROOT=$(make_root)
ENV=(VXR_ZIG="$(fake_zig)" VXR_RECOMP="$BUILD/recomp/vxr-recomp-fixture")
READY="Choisissez le jeu"
HEIGHT=1100
