#!/bin/sh
# The layer wall's rule on spelling: no include in the launcher's sources
# climbs with "../", since an include path relative to the including file is
# the one route no include folder can close.
#   sh no_parent_paths.sh SRC_DIR STAMP
src=$1
stamp=$2
found=$(cd -- "$src" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]*\.\.[/\\]' -- . | sed 's|^\./|  |')
if [ -n "$found" ]; then
  {
    echo "layer wall: an include in launcher/src climbs with \"../\"; name the header by its include path instead:"
    printf '%s\n' "$found"
  } >&2
  rm -f -- "$stamp"
  exit 1
fi
: > "$stamp"
