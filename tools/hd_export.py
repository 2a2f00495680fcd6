#!/usr/bin/env python3
"""Exports the game's PCX pictures as PNG files and, with --upscayl, enlarges
them four times with Upscayl's command-line program.

    python3 -I tools/hd_export.py GAME TARGET [options]

GAME is the game folder, TARGET the folder to fill (a pack's `hd` folder or
the export folder). Layout written, as the launcher's mods reader reads it:
    TARGET/<NAME>.png           the full pictures (PCX files of GAME itself)
    TARGET/SHEETS/<NAME>.png    the sprite sheets (PCX files in GAME's sub-folders)
    TARGET/SPRITES/<NAME>_<nn>.png  the sprites: the 32 x 32 cells of each
                                sheet that are not wholly transparent
Options:
    --motif P1,P2   only the full pictures whose names match these patterns
    --upscayl MODEL enlarge with Upscayl, using this model
    --upscayl-bin P the Upscayl program (else UPSCAYL_BIN, PATH, /opt/Upscayl)
    --sans-decors   leave the full pictures out
    --planches      include the sprite sheets
    --sprites       include the sprites
    --reparer       redo only the pictures of TARGET that are empty or broken
  A value that may start with "-" is given as --upscayl=MODEL (the
  launcher does so for every value it passes).
Sheets and sprites already in TARGET as valid PNG files are kept, so a run
that was stopped, or a pack that lacks some sprites, is completed.

Progress: while enlarging, a line "Upscayl (MODEL) : N images -> FOLDER",
then one "done/N" line per picture; every line is flushed at once.
Exit status 0 on success, 1 on any failure.
"""

import argparse
import fnmatch
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import zlib

CELL = 32  # sprite cell size on a sheet


def say(text):
    # File names come from the system with each byte that is not UTF-8 as a
    # lone surrogate, which no output encodes: show U+FFFD in its place.
    try:
        text = text.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
    except UnicodeEncodeError:
        pass  # another lone surrogate: the output's own replacement
    print(text, flush=True)


def fail(text):
    say("erreur / error : " + text)
    sys.exit(1)


# ---- PCX -------------------------------------------------------------------

def decode_pcx(data):
    """(width, height, indices, palette) of an 8-bit PCX, or None."""
    if len(data) <= 896 or data[0] != 10 or data[3] != 8:
        return None
    xmin, ymin, xmax, ymax = struct.unpack_from("<HHHH", data, 4)
    if xmax < xmin or ymax < ymin:
        return None
    width, height = xmax - xmin + 1, ymax - ymin + 1
    bpl = struct.unpack_from("<H", data, 66)[0] or width
    if bpl < width:
        return None
    size = bpl * height
    buf = bytearray(size)
    out, pos, end = 0, 128, len(data) - 769
    while out < size and pos < end:
        b = data[pos]
        if b < 192:
            buf[out] = b
            out += 1
            pos += 1
        else:
            count = min(b - 192, size - out)
            value = data[pos + 1] if pos + 1 < len(data) else 0
            buf[out:out + count] = bytes([value]) * count
            out += count
            pos += 2
    if bpl == width:
        indices = bytes(buf)
    else:
        indices = b"".join(bytes(buf[y * bpl:y * bpl + width]) for y in range(height))
    raw = data[-768:]
    palette = [((c >> 2) * 255 + 31) // 63 for c in raw]
    return width, height, indices, palette


def to_rgba_rows(width, height, indices, palette, transparent_zero):
    rows = []
    for y in range(height):
        row = bytearray()
        for i in indices[y * width:(y + 1) * width]:
            row += bytes((palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]))
            row.append(0 if (transparent_zero and i == 0) else 255)
        rows.append(bytes(row))
    return rows


# ---- PNG -------------------------------------------------------------------

def png_bytes(width, height, rows):
    def chunk(kind, payload):
        body = kind + payload
        return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def write_png(path, width, height, rows):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    part = path + ".part"
    with open(part, "wb") as f:
        f.write(png_bytes(width, height, rows))
    os.replace(part, path)  # never a half-written picture under its real name


def png_is_valid(path):
    """A PNG file with its signature and its end chunk (an interrupted or
    failed write leaves neither)."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return False
    return len(data) > 8 and data.startswith(b"\x89PNG\r\n\x1a\n") and b"IEND" in data[-16:]


# ---- What to export ------------------------------------------------------------

def pcx_files(folder, recursive):
    found = []
    for base, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            if name.lower().endswith(".pcx"):
                found.append(os.path.join(base, name))
        if not recursive:
            break
    return found


def matches(name, patterns):
    return any(fnmatch.fnmatchcase(name.upper(), p.strip().upper()) for p in patterns if p.strip())


class Item:
    """One PNG to write: where it goes (relative to TARGET) and its pixels."""

    def __init__(self, rel, make):
        self.rel = rel
        self.make = make  # () -> (width, height, rows)


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def load(path):
    try:
        with open(path, "rb") as f:
            return decode_pcx(f.read())
    except OSError:
        return None


def whole_picture(path, transparent_zero):
    """An Item's maker: the whole PCX file as RGBA rows, read when asked (None if unreadable)."""
    def make():
        pic = load(path)
        if pic is None:
            return None
        w, h, idx, pal = pic
        return w, h, to_rgba_rows(w, h, idx, pal, transparent_zero)
    return make


def picture_items(game, patterns):
    items = []
    for path in pcx_files(game, recursive=False):
        name = stem(path)
        if patterns is not None and not matches(name, patterns):
            continue
        items.append(Item(name + ".png", whole_picture(path, False)))
    return items


def sheet_paths(game):
    top = os.path.abspath(game)
    return [p for p in pcx_files(game, recursive=True) if os.path.dirname(os.path.abspath(p)) != top]


def sheet_items(game):
    items = []
    for path in sheet_paths(game):
        items.append(Item(os.path.join("SHEETS", stem(path) + ".png"), whole_picture(path, True)))
    return items


def sprite_items(game):
    items = []
    for path in sheet_paths(game):
        pic = load(path)
        if pic is None:
            continue
        w, h, idx, pal = pic
        number = 0
        for cy in range(0, h, CELL):
            for cx in range(0, w, CELL):
                cw, ch = min(CELL, w - cx), min(CELL, h - cy)
                cell = b"".join(idx[(cy + y) * w + cx:(cy + y) * w + cx + cw] for y in range(ch))
                if not any(cell):
                    continue
                number += 1

                def make(cell=cell, cw=cw, ch=ch, pal=pal):
                    return cw, ch, to_rgba_rows(cw, ch, cell, pal, True)
                items.append(Item(os.path.join("SPRITES", "%s_%02d.png" % (stem(path), number)), make))
    return items


# ---- Upscayl ---------------------------------------------------------------------

def find_upscayl(given):
    if given:
        if not os.path.isfile(given):
            fail("Upscayl introuvable / not found : " + given)
        return given
    env = os.environ.get("UPSCAYL_BIN")
    if env and os.path.isfile(env):
        return env
    opt = "/opt/Upscayl/resources/bin/upscayl-bin"
    if os.path.isfile(opt):
        return opt
    found = shutil.which("upscayl-bin")
    if found:
        return found
    fail("Upscayl introuvable / not found (--upscayl-bin)")


def upscale(bin_path, model, source, dest):
    cmd = [bin_path, "-i", source, "-o", dest, "-s", "4", "-n", model, "-f", "png"]
    models = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(bin_path))), "models")
    if os.path.isdir(models):
        cmd += ["-m", models]
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    result = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0 or not png_is_valid(dest):
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            if line.strip():
                say(line.rstrip())
        return False
    return True


# ---- Running ---------------------------------------------------------------------

def run(args):
    game, target = args.game, args.target
    if not os.path.isdir(game) or not pcx_files(game, recursive=True):
        fail("pas d'images PCX dans le dossier du jeu / no PCX pictures in the game folder : " + game)
    patterns = args.motif.split(",") if args.motif is not None else None

    items = []
    if args.reparer:
        items = picture_items(game, patterns) + sheet_items(game) + sprite_items(game)
        items = [i for i in items if os.path.exists(os.path.join(target, i.rel))
                 and not png_is_valid(os.path.join(target, i.rel))]
        say("%d image(s) à refaire / to redo" % len(items))
    else:
        if not args.sans_decors:
            items += picture_items(game, patterns)
        kept = []
        if args.planches:
            kept += sheet_items(game)
        if args.sprites:
            kept += sprite_items(game)
        items += [i for i in kept if not png_is_valid(os.path.join(target, i.rel))]
    os.makedirs(target, exist_ok=True)

    upscayl = find_upscayl(args.upscayl_bin) if args.upscayl else None
    # One step per output folder, so the launcher can count the new files in it.
    groups = {}
    for item in items:
        groups.setdefault(os.path.dirname(item.rel), []).append(item)
    with tempfile.TemporaryDirectory(prefix="hd_export_") as tmp:
        for folder, group in sorted(groups.items()):
            out_dir = os.path.join(target, folder) if folder else target
            total = len(group)
            if upscayl:
                # The launcher reads the total after the first ") : ": a model name must not hold one.
                shown = args.upscayl.replace(") : ", "): ")
                say("Upscayl (%s) : %d images -> %s" % (shown, total, os.path.abspath(out_dir)))
            else:
                say("PCX -> PNG : %d images -> %s" % (total, os.path.abspath(out_dir)))
            for done, item in enumerate(group, 1):
                pixels = item.make()
                if pixels is None:
                    say("illisible / unreadable : " + item.rel)
                    continue
                dest = os.path.join(target, item.rel)
                if upscayl:
                    source = os.path.join(tmp, "in.png")
                    write_png(source, *pixels)
                    if not upscale(upscayl, args.upscayl, source, dest):
                        fail("Upscayl a échoué / failed : " + item.rel)
                else:
                    write_png(dest, *pixels)
                say("%d/%d" % (done, total))
    say("terminé / done : %d image(s) -> %s" % (len(items), os.path.abspath(target)))


def main():
    # Stop ends the job with SIGTERM: leave through the normal exit so the
    # temporary folder is removed.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    # The launcher reads UTF-8 whatever the locale (-I ignores the job's
    # PYTHONIOENCODING); a character the output cannot take is replaced.
    sys.stdout.reconfigure(encoding="utf-8", errors="replace")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("game")
    parser.add_argument("target")
    parser.add_argument("--motif")
    parser.add_argument("--upscayl")
    parser.add_argument("--upscayl-bin")
    parser.add_argument("--sans-decors", action="store_true")
    parser.add_argument("--planches", action="store_true")
    parser.add_argument("--sprites", action="store_true")
    parser.add_argument("--reparer", action="store_true")
    run(parser.parse_args())


if __name__ == "__main__":
    main()
