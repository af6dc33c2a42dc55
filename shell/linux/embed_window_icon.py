#!/usr/bin/env python3
"""Writes a C++ source that defines shell_icons::window_icon() with the pixels of a PNG file.

Accepts what the icon renderer writes: 8-bit RGBA, not interlaced.

    embed_window_icon.py <image.png> <output.cpp>
"""

import pathlib
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
BYTES_PER_PIXEL = 4
VALUES_PER_LINE = 16


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(data):
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG file")
    pos, header, idat = len(PNG_SIGNATURE), None, bytearray()
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError("expected an 8-bit RGBA, non-interlaced PNG")
    raw = zlib.decompress(bytes(idat))
    stride = width * BYTES_PER_PIXEL
    pixels, prior = bytearray(), bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - BYTES_PER_PIXEL] if i >= BYTES_PER_PIXEL else 0
            upper_left = prior[i - BYTES_PER_PIXEL] if i >= BYTES_PER_PIXEL else 0
            predictor = (0, left, prior[i], (left + prior[i]) >> 1, paeth(left, prior[i], upper_left))
            if kind > 4:
                raise ValueError(f"unknown PNG filter type {kind}")
            row[i] = (row[i] + predictor[kind]) & 0xFF
        pixels += row
        prior = row
    return width, height, bytes(pixels)


def main(source, output):
    width, height, pixels = decode(pathlib.Path(source).read_bytes())
    lines = [", ".join(str(b) for b in pixels[i:i + VALUES_PER_LINE])
             for i in range(0, len(pixels), VALUES_PER_LINE)]
    text = (
        f"// Generated from {pathlib.Path(source).name} by embed_window_icon.py; do not edit.\n"
        '#include "window_icon.hpp"\n\n'
        "namespace shell_icons {\n"
        "namespace {\n"
        f"constexpr std::uint8_t kPixels[{len(pixels)}] = {{\n  " + ",\n  ".join(lines) + "\n};\n"
        "}  // namespace\n\n"
        f"EmbeddedImage window_icon() {{ return {{{width}, {height}, kPixels}}; }}\n\n"
        "}  // namespace shell_icons\n")
    out = pathlib.Path(output)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(text)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.splitlines()[-1].strip())
    sys.exit(main(sys.argv[1], sys.argv[2]))
