#!/bin/sh
# The layer wall as each layer source compiles: the compiler launcher of the
# launcher's layer libraries. Runs the compile command given after "--",
# then reads the dependency file the compiler wrote and fails the compile
# when the source reached a header of a layer above its own, whatever the
# spelling ("../app/app.h") or the include folder (public or private) that
# led there.
#   sh compile_check.sh LAYER SRC_DIR ABOVE,DIRS -- COMPILE COMMAND...
layer=$1
src=$(realpath -- "$2") || exit 1
above=$3
shift 3
[ "$1" = -- ] && shift

depfile='' object='' source='' prev=''
for arg in "$@"; do
  case $prev in
    -MF) depfile=$arg ;;
    -o) object=$arg ;;
    -c) source=$arg ;;
  esac
  prev=$arg
done
if [ -z "$depfile" ]; then
  depfile=$object.wall.d
  set -- "$@" -MD -MF "$depfile"
fi

# The source as a person knows it: a header the wall compiles alone is
# named by the header, not by the generated source that includes it.
from=$(realpath -m -- "$source")
case $from in
  "$src/"*) ;;
  *)
    header=$(sed -n '2s/^#include "\(.*\)"$/\1/p' -- "$source" 2>/dev/null)
    [ -n "$header" ] && from=$(realpath -m -- "$header")
    ;;
esac

# The compiler's messages pass through as they are; they are kept too, to
# tell a header of a higher layer that the layer's include folders do not
# hold from any other missing header.
messages=${object:-compile}.wall.err
"$@" 2>"$messages"
status=$?
cat -- "$messages" >&2
if [ "$status" -ne 0 ]; then
  # "FILE:LINE:COL: fatal error: NAME: No such file or directory" (gcc) or
  # "... fatal error: 'NAME' file not found" (clang).
  sed -n -e "s/^\(.*\):\([0-9]*\):[0-9]*: fatal error: \(.*\): No such file or directory$/\1|\2|\3/p" \
    -e "s/^\(.*\):\([0-9]*\):[0-9]*: fatal error: '\(.*\)' file not found$/\1|\2|\3/p" -- "$messages" |
    while IFS='|' read -r file line name; do
      bare=${name#launcher/}
      bare=${bare#src/}
      for dir in $(printf '%s' "$above" | tr ',' ' '); do
        case $bare in "$dir/"*) found=$bare ;; *) found=$dir/$bare ;; esac
        [ -f "$src/$found" ] || continue
        where=$(realpath -m -- "$file")
        echo "layer wall: ${from#"$src/"} ($layer) includes \"$name\", which is $found, a header of the $dir layer above it:"
        echo "  ${where#"$src/"}:$line:$(sed -n "${line}p" -- "$where" 2>/dev/null)"
        echo "  Each layer includes only its own headers and those of the layers below it (launcher/cmake/layer_wall.cmake)."
        break
      done
    done >&2
  rm -f -- "$messages"
  exit "$status"
fi
rm -f -- "$messages"

# The file's dependencies, one a line: the target before the first colon
# goes, as do the line continuations.
deps=$(sed -e '1s/^[^:]*://' -e 's/\\$//' -- "$depfile" | tr -s ' \t' '\n\n' | sed '/^$/d' | xargs -r realpath -m --)
found=''
for path in $deps; do
  for dir in $(printf '%s' "$above" | tr ',' ' '); do
    case $path in "$src/$dir/"*) found="$found ${path#"$src/"}" ;; esac
  done
done
[ -z "$found" ] && exit 0

above_pattern=$(printf '%s' "$above" | sed 's/,/\/|/g')
report=$(
  for header in $found; do
    # By whom: the lines of the source and of the lower layers' headers it
    # reached that include a file of that name (a higher header reached
    # only through another higher one is not repeated).
    name=$(basename -- "$header")
    lines=$(for path in $deps; do
      case $path in "$src/"*) ;; *) continue ;; esac
      printf '%s\n' "${path#"$src/"}" | grep -qE "^($above_pattern/)" && continue
      grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]([^>\"]*/)?$name[>\"]" -- "$path" 2>/dev/null |
        sed "s|^|  ${path#"$src/"}:|"
    done | sort -u)
    [ -z "$lines" ] && continue
    echo "layer wall: ${from#"$src/"} ($layer) reaches $header, a header of the ${header%%/*} layer above it, through:"
    printf '%s\n' "$lines"
  done)
{
  if [ -n "$report" ]; then
    printf '%s\n' "$report"
  else
    echo "layer wall: ${from#"$src/"} ($layer) reaches headers of a layer above it:$found"
  fi
  echo "  Each layer includes only its own headers and those of the layers below it (launcher/cmake/layer_wall.cmake)."
} >&2
# No object is left behind, so the next build compiles the source again.
[ -n "$object" ] && rm -f -- "$object"
exit 1
