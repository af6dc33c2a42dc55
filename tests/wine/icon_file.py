"""Reads an image out of a .ico file for the Wine tests: the directory entry of a given size, whose
image must be a PNG file of 8-bit RGBA, not interlaced, which is decoded here with zlib alone.

    width, height, rgba = png_image_of_size(path, 32)   # rgba: bytes, 4 per pixel, rows top to bottom
"""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
RGBA_COLOUR_TYPE = 6
BYTES_PER_PIXEL = 4


def directory(data):
    """(width, height, image bytes) of every entry; 0 in the directory stands for 256."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    entries = []
    for index in range(count):
        width, height, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        entries.append((width or 256, height or 256, data[offset:offset + size]))
    return entries


def _paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
    return (left, up, up_left)[distances.index(min(distances))]


def _unfilter(raw, width, height):
    """The scanlines of a PNG (RFC 2083 filters 0 to 4) without their filter bytes."""
    stride = width * BYTES_PER_PIXEL
    out = bytearray()
    previous = bytearray(stride)
    position = 0
    for _ in range(height):
        kind = raw[position]
        line = bytearray(raw[position + 1:position + 1 + stride])
        position += 1 + stride
        for i in range(stride):
            left = line[i - BYTES_PER_PIXEL] if i >= BYTES_PER_PIXEL else 0
            up = previous[i]
            up_left = previous[i - BYTES_PER_PIXEL] if i >= BYTES_PER_PIXEL else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, up_left)) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown PNG filter type {kind}")
        out += line
        previous = line
    if position != len(raw):
        raise ValueError("PNG image data longer than its scanlines")
    return bytes(out)


def decode_png(png):
    if not png.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG image")
    position = len(PNG_SIGNATURE)
    header = None
    compressed = bytearray()
    while position < len(png):
        length, kind = struct.unpack_from(">I4s", png, position)
        body = png[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("PNG without a header chunk")
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, RGBA_COLOUR_TYPE, 0):
        raise ValueError(f"PNG is not 8-bit RGBA without interlace (depth {depth}, colour type {colour}, "
                         f"interlace {interlace})")
    return width, height, _unfilter(zlib.decompress(bytes(compressed)), width, height)


def png_image_of_size(path, size):
    with open(path, "rb") as f:
        entries = directory(f.read())
    matching = [image for width, height, image in entries if (width, height) == (size, size)]
    if len(matching) != 1:
        raise ValueError(f"{path} has {len(matching)} images of {size} x {size} "
                         f"(sizes: {[(w, h) for w, h, _ in entries]})")
    width, height, rgba = decode_png(matching[0])
    if (width, height) != (size, size):
        raise ValueError(f"the {size} x {size} entry of {path} holds a {width} x {height} PNG")
    return width, height, rgba
