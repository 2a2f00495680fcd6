#!/bin/sh
# The layer wall's rule on spelling: no include in the launcher's sources
# climbs with "../", since an include path relative to the including file is
# the one route no include folder can close. Lines continued with a
# backslash are joined first, as the preprocessor joins them, so an include
# split over several lines is read whole (named by its first line).
#   sh no_parent_paths.sh SRC_DIR STAMP
src=$1
stamp=$2
found=$(cd -- "$src" && find . -type f -exec awk '
  FNR == 1 { joined = ""; start = 0 }
  {
    if (start == 0) start = FNR
    line = $0
    if (sub(/\\$/, "", line)) { joined = joined line; next }
    joined = joined line
    if (joined ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]*\.\.[\/\\]/)
      print FILENAME ":" start ":" joined
    joined = ""
    start = 0
  }' {} + | sort | sed 's|^\./|  |')
if [ -n "$found" ]; then
  {
    echo "layer wall: an include in launcher/src climbs with \"../\"; name the header by its include path instead:"
    printf '%s\n' "$found"
  } >&2
  rm -f -- "$stamp"
  exit 1
fi
: > "$stamp"
