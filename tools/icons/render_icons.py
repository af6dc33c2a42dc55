#!/usr/bin/env python3
"""Renders the application emblem into the icon files kept in shell/icons/.

Run by hand after changing a drawing; the build uses the committed results and never renders.
Needs rsvg-convert (Debian package librsvg2-bin). Each image is re-encoded here so that every PNG
is 8-bit RGBA, not interlaced, and holds only the IHDR, IDAT and IEND chunks.

    tools/icons/render_icons.py [--out DIR]
"""

import argparse
import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = pathlib.Path(__file__).resolve().parent
DEFAULT_OUT = HERE.parent.parent / "shell" / "icons"

# Which drawing (and optional style sheet) each size is rendered from. Below 32 pixels the strands
# of the full knot run together, so the small sizes use the simplified drawing of the same design.
DRAWINGS = {
    16: ("emblem-small.svg", "tiny.css"),
    24: ("emblem-small.svg", None),
    32: ("emblem.svg", None),
    48: ("emblem.svg", None),
    64: ("emblem.svg", None),
    128: ("emblem.svg", None),
    256: ("emblem.svg", None),
}

# The Windows icon group: six images, smallest first.
ICO_SIZES = (16, 24, 32, 48, 64, 256)

# The files the application's packaging settings name.
PNG_OUTPUTS = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256}

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
COLOUR_TYPE_RGBA = 6


def read_chunks(data):
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG file")
    pos = len(PNG_SIGNATURE)
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter_row(kind, row, prior, bpp):
    out = bytearray(row)
    for i in range(len(out)):
        left = out[i - bpp] if i >= bpp else 0
        up = prior[i]
        upper_left = prior[i - bpp] if i >= bpp else 0
        if kind == 1:
            out[i] = (out[i] + left) & 0xFF
        elif kind == 2:
            out[i] = (out[i] + up) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + ((left + up) >> 1)) & 0xFF
        elif kind == 4:
            out[i] = (out[i] + paeth(left, up, upper_left)) & 0xFF
        elif kind != 0:
            raise ValueError(f"unknown PNG filter type {kind}")
    return out


def decode_rgba(data):
    """Returns (width, height, rows) of an 8-bit RGBA, non-interlaced PNG."""
    header = None
    idat = bytearray()
    for kind, body in read_chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, COLOUR_TYPE_RGBA, 0):
        raise ValueError(f"renderer wrote depth {depth}, colour type {colour}, interlace {interlace}")
    raw = zlib.decompress(bytes(idat))
    stride = width * 4
    rows, prior = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        prior = unfilter_row(raw[start], raw[start + 1:start + 1 + stride], prior, 4)
        rows.append(bytes(prior))
    return width, height, rows


def filter_row(kind, row, prior, bpp):
    out = bytearray(len(row))
    for i in range(len(row)):
        left = row[i - bpp] if i >= bpp else 0
        up = prior[i]
        upper_left = prior[i - bpp] if i >= bpp else 0
        predictor = (0, left, up, (left + up) >> 1, paeth(left, up, upper_left))[kind]
        out[i] = (row[i] - predictor) & 0xFF
    return bytes([kind]) + bytes(out)


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def encode_rgba(width, height, rows):
    """An 8-bit RGBA PNG with nothing but IHDR, IDAT and IEND."""
    stream = bytearray()
    prior = bytes(width * 4)
    for row in rows:
        # The usual heuristic: the filter whose output has the smallest sum of signed magnitudes.
        candidates = [filter_row(kind, row, prior, 4) for kind in range(5)]
        stream += min(candidates, key=lambda f: sum(b if b < 128 else 256 - b for b in f[1:]))
        prior = row
    header = struct.pack(">IIBBBBB", width, height, 8, COLOUR_TYPE_RGBA, 0, 0, 0)
    return (PNG_SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(stream), 9))
            + chunk(b"IEND", b""))


def render(size):
    drawing, stylesheet = DRAWINGS[size]
    with tempfile.TemporaryDirectory() as scratch:
        target = pathlib.Path(scratch) / "out.png"
        command = ["rsvg-convert", "--width", str(size), "--height", str(size), "--format", "png"]
        if stylesheet:
            command += ["--stylesheet", str(HERE / stylesheet)]
        command += ["--output", str(target), str(HERE / drawing)]
        subprocess.run(command, check=True)
        width, height, rows = decode_rgba(target.read_bytes())
    if (width, height) != (size, size):
        raise ValueError(f"renderer wrote {width}x{height} for {size}")
    return encode_rgba(width, height, rows), rows


def build_ico(images):
    """An icon file whose directory entries declare 1 plane, 32 bits and no palette; 256 is written as 0."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    body = b""
    for size, png in images:
        edge = 0 if size == 256 else size
        directory += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
        body += png
    return directory + body


def transparent_share(rows):
    alphas = [row[i] for row in rows for i in range(3, len(row), 4)]
    return sum(1 for a in alphas if a == 0) / len(alphas)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=pathlib.Path, default=DEFAULT_OUT, help="output folder")
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    rendered = {size: render(size) for size in DRAWINGS}
    for size, (png, rows) in rendered.items():
        print(f"{size:4d} px: {len(png):6d} bytes, {transparent_share(rows):.1%} fully transparent")

    for name, size in PNG_OUTPUTS.items():
        (args.out / name).write_bytes(rendered[size][0])
    ico = build_ico([(size, rendered[size][0]) for size in ICO_SIZES])
    (args.out / "icon.ico").write_bytes(ico)
    print(f"icon.ico: {len(ico)} bytes; wrote {', '.join(PNG_OUTPUTS)} and icon.ico to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
