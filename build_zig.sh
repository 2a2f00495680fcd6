#!/bin/sh
# Builds the engine `pellam` of one version of the game: translates the copy's
# PELLAM.EXE and INTRO.EXE to C with vxr-recomp, then compiles that C with the
# runtime (zig when it is there, else the system's C compiler).
#
#   sh build_zig.sh GAME_FOLDER   translate the copy in GAME_FOLDER, then compile
#   sh build_zig.sh nogen CODE    compile the C already generated for CODE
#                                 (fr, en, de, es, pl)
#
# The engine lands in build/pellam (French) or build_CODE/pellam, the C beside
# it in gen_pellam and gen_intro of the same folder (where the launcher looks
# before offering to compile without translating). Exit status 0 exactly
# when the engine was built.
#
# Tools: the recompiler is $VXR_RECOMP, else bin/vxr-recomp, else
# recomp/build/release/vxr-recomp; zig is $VXR_ZIG, else
# third_party/zig-linux/zig; without zig, $CC or cc.
set -eu

die() {
    echo "build_zig.sh : $*" >&2
    exit 1
}

[ $# -ge 1 ] || die "usage : sh build_zig.sh DOSSIER_DU_JEU | sh build_zig.sh nogen CODE"

# The game folder may be relative to where we were started.
if [ "$1" != nogen ]; then
    [ -d "$1" ] || die "dossier du jeu introuvable : $1"
    game=$(cd -- "$1" && pwd)
fi

root=$(cd -- "$(dirname -- "$0")" && pwd)
cd -- "$root"
[ -d runtime ] || die "dossier runtime introuvable dans $root"

is_file() { [ -n "$1" ] && [ -f "$1" ]; }

recomp=
if is_file "${VXR_RECOMP:-}"; then
    recomp=$VXR_RECOMP
elif is_file bin/vxr-recomp; then
    recomp=$root/bin/vxr-recomp
elif is_file recomp/build/release/vxr-recomp; then
    recomp=$root/recomp/build/release/vxr-recomp
fi

zig=
if is_file "${VXR_ZIG:-}"; then
    zig=$VXR_ZIG
elif is_file third_party/zig-linux/zig; then
    zig=$root/third_party/zig-linux/zig
fi

# `name` in folder $1, letter case ignored, the exact name first.
find_nocase() {
    if [ -f "$1/$2" ]; then
        printf '%s\n' "$1/$2"
        return 0
    fi
    want=$(printf '%s' "$2" | tr '[:lower:]' '[:upper:]')
    for f in "$1"/* "$1"/.[!.]*; do
        [ -f "$f" ] || continue
        name=${f##*/}
        if [ "$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')" = "$want" ]; then
            printf '%s\n' "$f"
            return 0
        fi
    done
    return 1
}

if [ "$1" = nogen ]; then
    [ $# -ge 2 ] || die "usage : sh build_zig.sh nogen CODE"
    code=$2
else
    [ -n "$recomp" ] || die "vxr-recomp introuvable (VXR_RECOMP, bin/vxr-recomp, recomp/build/release/vxr-recomp)"
    code=$("$recomp" --version-jeu "$game") || die "version du jeu non reconnue"
fi

case $code in
    fr) build=build ;;
    en | de | es | pl) build=build_$code ;;
    *) die "code de version inconnu : $code" ;;
esac
gen_pellam=$build/gen_pellam
gen_intro=$build/gen_intro

if [ "$1" != nogen ]; then
    pellam=$(find_nocase "$game" PELLAM.EXE) || die "PELLAM.EXE introuvable dans $game"
    echo "Traduction de $pellam ($code)"
    # A fresh folder: numbered C files of an earlier, larger run would
    # otherwise be compiled too.
    rm -rf -- "$gen_pellam"
    "$recomp" "$pellam" "$gen_pellam" pellam F "$code" --runtime runtime
    rm -rf -- "$gen_intro"
    if intro=$(find_nocase "$game" INTRO.EXE); then
        echo "Traduction de $intro ($code)"
        "$recomp" "$intro" "$gen_intro" intro I "$code" --runtime runtime
    fi
fi

[ -f "$gen_pellam/pellam_fntable.c" ] || die "pas de C généré dans $gen_pellam : lancez d'abord une traduction"

mkdir -p build/zig-cache-linux "$build"
if [ -n "$zig" ]; then
    # zig prepares its C library once, in this cache.
    export ZIG_GLOBAL_CACHE_DIR="$root/build/zig-cache-linux"
    export ZIG_LOCAL_CACHE_DIR="$root/build/zig-cache-linux"
    set -- "$zig" cc
    echo "Compilation avec zig ($build/pellam)"
else
    set -- "${CC:-cc}"
    echo "Compilation avec $1 ($build/pellam)"
fi

set -- "$@" -std=gnu11 -O1 -fno-strict-aliasing -fwrapv -w -Iruntime -Iruntime/engine \
    -o "$build/pellam.tmp" "$gen_pellam"/*.c runtime/*.c runtime/engine/*.c
if [ -f "$gen_intro/intro_fntable.c" ]; then
    set -- "$@" -DVXR_WITH_INTRO "$gen_intro"/*.c
fi
"$@" -lm
mv -f -- "$build/pellam.tmp" "$build/pellam"
echo "Moteur prêt : $build/pellam"
